#include "reminder/SettingsHandlers.h"

#include "kit/ChoiceboxEx.h"
#include "kit/FileDialog.h"
#include "kit/FormWindow.h"
#include "kit/LabelEx.h"
#include "kit/ListCommands.h"
#include "kit/SliderbarEx.h"
#include "kit/TrayIcon.h"
#include "kit/WindowEx.h"
#include "reminder/AppState.h"
#include "reminder/Gbk.h"
#include "reminder/MainWindowDesign.h"
#include "reminder/Pictures.h"
#include "runtime/Files.h"
#include "runtime/Ini.h"
#include "runtime/Numbers.h"
#include "runtime/Paths.h"
#include "util/DesktopWindows.h"
#include "util/IniKeyRemoval.h"
#include "util/SettingsFile.h"
#include "util/SystemCalls.h"

namespace reminder {

namespace {

constexpr std::uint8_t kDesignAlpha = 160;
constexpr std::uint32_t kColourKey = 0x3E517;
// The slider's range; a stored opacity outside it is unreadable, and 0 would hide the window for good.
constexpr int kLowestAlpha = 5;
constexpr int kHighestAlpha = 250;
// A skin picture is a few hundred kilobytes; anything much larger is no skin.
constexpr std::size_t kMaxSkinBytes = 64 * 1024 * 1024;

struct ListColumn
{
    const char* title;
    int width;
    int alignment; // header and cells alike
};

constexpr ListColumn kColumns[] = {
    {"序号", 50, 1}, {"名字", 75, 0}, {"时间", 175, 0}, {"事件", 260, 0}, {"状态", 75, 0},
};

// Each setting is a section holding one key of the same name; a rewrite drops the old key line, in the same
// write as the new value, so that a failure keeps the old one.
void StoreSetting(const char* name, const runtime::Text& value)
{
    const runtime::Text key = Gbk(name);
    util::IniRewriteKey(util::SettingsFilePath(), key, key, value);
}

runtime::Text ReadSetting(const char* name)
{
    const runtime::Text key = Gbk(name);
    return runtime::IniRead(util::SettingsFilePath(), key, key);
}

// The picture's bytes; empty, as for a missing file, for anything but a regular file of a sane size (a
// device or a FIFO would block or never end).
runtime::ByteBuffer ReadSkinPicture(const runtime::Path& path)
{
    return runtime::ReadFile(path, kMaxSkinBytes);
}

std::uint8_t StoredAlpha(const runtime::Text& stored)
{
    const std::uint8_t alpha = runtime::TextToByte(stored);
    return alpha < kLowestAlpha || alpha > kHighestAlpha ? kDesignAlpha : alpha;
}

} // namespace

void OnMainWindowCreated()
{
    kit::FormWindow* window = MainWindow();
    if (!window)
        return;
    mainWindowHandle = window->Handle();
    util::SetWindowTransparency(mainWindowHandle, kDesignAlpha, kColourKey, false);
    scanPosition = 0;
    workerRunning = 1;

    kit::SuperlistboxEx* list = ReminderList();
    for (const ListColumn& column : kColumns)
        kit::exui_charulie_SuperlistboxEx(list, 0, column.width, Gbk(column.title), column.alignment,
                                          column.alignment);
    kit::exui_shuaxin_SuperlistboxEx(list);

    const runtime::Text skin = ReadSetting("皮肤");
    if (!skin.empty())
        MainSkinWindow()->SetSkinPicture(ReadSkinPicture(runtime::PathFromText(skin)));

    const runtime::Text transparency = ReadSetting("透明度");
    if (!transparency.empty())
        util::SetWindowTransparency(mainWindowHandle, StoredAlpha(transparency), 0, false);

    const runtime::Text popup = ReadSetting("弹窗提示");
    if (!popup.empty())
        PopupBox()->SetChecked(util::TextToBool(popup));

    auto* tray = new kit::TrayIcon(window, ProgramIconBytes(), "Velmora");
    tray->setObjectName(QString::fromUtf8("托盘图标"));

    StatusLabel()->SetCaption(Gbk("启动成功"));
}

void OnCustomSkinClicked()
{
    kit::FileDialog* dialog = SkinPictureDialog();
    if (!dialog || !dialog->Open(MainWindow()))
        return;
    MainSkinWindow()->SetSkinPicture(ReadSkinPicture(dialog->FileName()));
}

void OnSaveSkinToggled()
{
    if (!SaveSkinBox()->Checked()) {
        StoreSetting("皮肤", runtime::Text());
        return;
    }
    // The settings file is GBK text: a path it cannot hold would name another file at the next start.
    const std::optional<runtime::Text> skin = runtime::TextFromPath(SkinPictureDialog()->FileName());
    if (!skin) {
        SaveSkinBox()->SetChecked(false);
        util::MessageBoxAutoClose(Gbk("皮肤图片的路径中有配置文件无法保存的字符，未保存"));
        return;
    }
    StoreSetting("皮肤", *skin);
}

void OnTransparencyChanged()
{
    const int position = TransparencySlider()->Position();
    util::SetWindowTransparency(mainWindowHandle, runtime::IntToByte(position), 0, false);
    StoreSetting("透明度", runtime::IntToText(TransparencySlider()->Position()));
}

void OnTopmostToggled()
{
    kit::FormWindow* window = MainWindow();
    window->SetAlwaysOnTop(!window->AlwaysOnTop());
}

void OnPopupToggled()
{
    StoreSetting("弹窗提示", PopupBox()->Checked() ? runtime::BoolToText(true) : runtime::Text());
}

} // namespace reminder
