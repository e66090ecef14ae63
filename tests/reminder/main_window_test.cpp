/*
 * Checks the main and countdown windows against their design, the state the created event sets up,
 * the embedded pictures, the clock in the title, the tray icon's handling and how the program
 * ends. Most tests use the program the fixture starts. BuiltWindowTest turns that start off, so
 * windows can be built without the created event running. ExpectDesign finds each control by
 * object name and compares its class name, geometry, visibility, enabled state and caption. The
 * ending tests need the window to be destroyed later from the event loop, so they pump events with
 * ProcessUntil before they check.
 */
#include "MainWindowFixture.h"

#include "kit/ButtonEx.h"
#include "kit/ChoiceboxEx.h"
#include "kit/ComboboxEx.h"
#include "kit/EditboxEx.h"
#include "kit/FileDialog.h"
#include "kit/LabelEx.h"
#include "kit/PictureEx.h"
#include "kit/SliderbarEx.h"
#include "kit/Timer.h"
#include "runtime/Files.h"
#include "kit/TrayIcon.h"
#include "kit/WindowEx.h"
#include "kit/WindowRegistry.h"
#include "reminder/Pictures.h"
#include "reminder/TrayHandlers.h"
#include "runtime/ExitRoutines.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>
#include <QHeaderView>
#include <QScreen>
#include <QTest>

namespace {

// One expected control: its object name, its exact class name, its geometry relative to the
// parent, and an optional caption.
struct DesignedControl
{
    const char* name;
    const char* kind; // Qt class name
    QRect place;
    const char* caption; // nullptr: the kind has no caption
};

// Caption of a button, label or check box in UTF-8.
std::string CaptionOf(QWidget* control)
{
    // Tries each captioned kind in turn. A control of any other kind yields a placeholder, so any
    // caption check on it fails.
    if (auto* button = qobject_cast<kit::ButtonEx*>(control))
        return button->text().toStdString();
    if (auto* label = qobject_cast<kit::LabelEx*>(control))
        return label->CaptionText().toStdString();
    if (auto* box = qobject_cast<kit::ChoiceboxEx*>(control))
        return box->text().toStdString();
    // An EditboxEx's caption is its text, so an expected "" checks that the box starts empty.
    if (auto* edit = qobject_cast<kit::EditboxEx*>(control))
        return edit->text().toStdString();
    return "<no caption>";
}

void ExpectDesign(QWidget* window, const std::vector<DesignedControl>& controls)
{
    // ASSERT_NE inside this helper returns from the whole function, so a missing control also
    // skips the checks of every control after it.
    for (const DesignedControl& expected : controls) {
        SCOPED_TRACE(expected.name);
        auto* control = window->findChild<QWidget*>(QString::fromUtf8(expected.name));
        ASSERT_NE(control, nullptr);
        EXPECT_STREQ(control->metaObject()->className(), expected.kind);
        EXPECT_EQ(control->geometry(), expected.place);
        EXPECT_FALSE(control->isHidden());
        EXPECT_TRUE(control->isEnabled());
        if (expected.caption) {
            EXPECT_EQ(CaptionOf(control), expected.caption);
        }
    }
}

QPoint ScreenCentre(const QWidget* window)
{
    // Falls back to the primary screen when the window has no screen yet.
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen->availableGeometry().center();
}

} // namespace

class MainWindowTest : public MainWindowFixture
{
};

TEST_F(MainWindowTest, EveryControlOfTheMainWindowIsAtItsPlaceWithItsCaption)
{
    kit::FormWindow* window = reminder::MainWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->size(), QSize(780, 480));
    EXPECT_TRUE(window->isVisible());
    // The window is centred on the available area, with up to 2 pixels of Manhattan distance
    // allowed for rounding of integer centres.
    EXPECT_LE((window->geometry().center() - ScreenCentre(window)).manhattanLength(), 2);

    // The skin WindowEx covers the whole 780 by 480 client area, with the other controls laid over
    // it.
    ExpectDesign(window, {
        {"按钮EX_倒计时提醒", "kit::ButtonEx", {592, 80, 88, 32}, "倒计时提醒"},
        {"标签EX_自定义透明度", "kit::LabelEx", {733, 48, 16, 392}, "自定义透明度==建议不要太小，以免下次启动时看不清=="},
        {"滑块条EX1", "kit::SliderbarEx", {752, 48, 16, 392}, nullptr},
        {"选择框EX_保存自定义皮肤", "kit::ChoiceboxEx", {528, 156, 120, 16}, "保存自定义皮肤"},
        {"选择框EX_窗口置顶", "kit::ChoiceboxEx", {528, 138, 88, 16}, "窗口置顶"},
        {"选择框EX_弹窗提示", "kit::ChoiceboxEx", {528, 120, 88, 16}, "弹窗提示"},
        {"按钮EX_自定义皮肤", "kit::ButtonEx", {592, 44, 90, 32}, "自定义皮肤"},
        {"标签EX_提示", "kit::LabelEx", {307, 120, 200, 56}, "启动成功"},
        {"按钮EX_读取记录", "kit::ButtonEx", {497, 80, 90, 32}, "读取记录"},
        {"按钮EX_保存记录", "kit::ButtonEx", {402, 80, 90, 32}, "保存记录"},
        {"按钮EX_获取时间", "kit::ButtonEx", {307, 80, 90, 32}, "获取时间"},
        {"超级列表框EX1", "kit::SuperlistboxEx", {11, 184, 717, 288}, nullptr},
        {"按钮EX_停止或继续", "kit::ButtonEx", {497, 44, 90, 32}, "停止/继续"},
        {"编辑框_姓名", "kit::EditBox", {80, 44, 208, 24}, nullptr},
        {"编辑框_事件", "kit::EditBox", {80, 118, 208, 58}, nullptr},
        {"编辑框_时间", "kit::EditBox", {80, 81, 208, 24}, nullptr},
        {"按钮_开始", "kit::ButtonEx", {402, 44, 90, 32}, "开始"},
        {"标签EX_事件", "kit::LabelEx", {24, 118, 44, 24}, "事件："},
        {"标签EX_时间", "kit::LabelEx", {24, 81, 44, 24}, "时间："},
        {"标签EX_姓名", "kit::LabelEx", {24, 44, 44, 24}, "姓名："},
        {"按钮EX_添加待办事项", "kit::ButtonEx", {307, 44, 90, 32}, "添加待办事项"},
        {"窗口EX_到时提醒窗口", "kit::WindowEx", {0, 0, 780, 480}, nullptr},
    });

    // Only the event box is multi-line, and all three edit boxes start empty.
    EXPECT_FALSE(reminder::NameBox()->MultiLine());
    EXPECT_FALSE(reminder::TimeBox()->MultiLine());
    EXPECT_TRUE(reminder::EventBox()->MultiLine());
    for (kit::EditBox* box : {reminder::NameBox(), reminder::TimeBox(), reminder::EventBox()})
        EXPECT_EQ(box->Text(), "");
    for (kit::ChoiceboxEx* box : {reminder::PopupBox(), reminder::TopmostBox(), reminder::SaveSkinBox()})
        EXPECT_FALSE(box->Checked());
    // The status label's opacity of 160 matches the window alpha and the slider's start position
    // checked in the next test.
    EXPECT_EQ(reminder::StatusLabel()->TextColour(), QColor(255, 0, 0));
    EXPECT_EQ(reminder::StatusLabel()->Opacity(), 160);
    EXPECT_EQ(reminder::MainSkinWindow()->Title(), "Velmora");
    EXPECT_TRUE(reminder::MainSkinWindow()->SkinPicture().empty());

    kit::FileDialog* dialog = reminder::SkinPictureDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Utf8(dialog->Title()), "选择图片所在路径");
    EXPECT_EQ(dialog->Filter(), "bmp");
    EXPECT_EQ(dialog->DefaultExtension(), "bmp");
    EXPECT_EQ(dialog->FileName(), "");

    // The clock timer is already running at one tick per 1000 ms, which drives the title updates
    // tested below.
    ASSERT_NE(reminder::ClockTimer(), nullptr);
    EXPECT_TRUE(reminder::ClockTimer()->Running());
    EXPECT_EQ(reminder::ClockTimer()->Interval(), 1000);

    ASSERT_NE(reminder::ListMenu(), nullptr);
    // The three edit items share a first path segment, and Trigger later uses these same paths to
    // fire an item.
    EXPECT_EQ(reminder::ListMenu()->ItemPaths(),
              QStringList({"修改/名字", "修改/时间", "修改/事件", "删除", "清空列表", "信息"}));
    ASSERT_NE(reminder::TrayMenu(), nullptr);
    EXPECT_EQ(reminder::TrayMenu()->ItemPaths(), QStringList({"显示/隐藏", "停止/继续", "退出"}));
}

TEST_F(MainWindowTest, CreatedEventPreparesTheWindowAndTheState)
{
    kit::FormWindow* window = reminder::MainWindow();
    ASSERT_NE(window, nullptr);
    // The created event stores the window's handle, sets the scan position to 0 and marks the
    // worker as running with 1.
    EXPECT_EQ(reminder::mainWindowHandle.load(), window->Handle());
    EXPECT_EQ(reminder::scanPosition.load(), 0);
    EXPECT_EQ(reminder::workerRunning.load(), 1);
    EXPECT_EQ(StatusText(), "启动成功");

    kit::WindowInfo info;
    ASSERT_TRUE(kit::WindowInfoOf(window->Handle(), &info));
    // The window is layered with an alpha of 160 and a colour key, and both flags are set.
    EXPECT_EQ(info.layered.alpha, 160);
    EXPECT_EQ(info.layered.colourKey, 0x3E517u);
    EXPECT_EQ(info.layered.flags, kit::kLayeredAlpha | kit::kLayeredColourKey);
    EXPECT_TRUE(info.extendedStyle & kit::kExStyleLayered);

    kit::SliderbarEx* slider = reminder::TransparencySlider();
    // The slider runs from 5 to 250 and starts at 160, the same as the window alpha.
    EXPECT_EQ(slider->Minimum(), 5);
    EXPECT_EQ(slider->Maximum(), 250);
    EXPECT_EQ(slider->Position(), 160);
    EXPECT_EQ(slider->orientation(), Qt::Vertical);

    struct Column
    {
        const char* title;
        int width;
        int alignment;
    };
    // Only the index column uses alignment 1. The alignment getters take 1-based columns, while
    // Qt's header and width calls take 0-based ones, hence the c - 1.
    const Column columns[] = {{"序号", 50, 1}, {"名字", 75, 0}, {"时间", 175, 0}, {"事件", 260, 0}, {"状态", 75, 0}};
    kit::SuperlistboxEx* list = reminder::ReminderList();
    ASSERT_EQ(list->ColumnCount(), 5);
    EXPECT_EQ(list->RowCount(), 0);
    for (int c = 1; c <= 5; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(list->horizontalHeaderItem(c - 1)->text().toStdString(), columns[c - 1].title);
        EXPECT_EQ(list->columnWidth(c - 1), columns[c - 1].width);
        EXPECT_EQ(list->HeaderAlignment(c), columns[c - 1].alignment);
        EXPECT_EQ(list->CellAlignment(c), columns[c - 1].alignment);
    }

    kit::TrayIcon* tray = reminder::MainTrayIcon();
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(tray->Tip(), "Velmora");
    EXPECT_TRUE(tray->HasIcon());

    reminder::ReminderTable* table = reminder::Reminders();
    ASSERT_NE(table, nullptr);
    // The table always has MaxReminders slots, all default-constructed at start; a reminder fills
    // a slot rather than growing the table.
    EXPECT_EQ(table->Size(), reminder::MaxReminders);
    for (const reminder::ReminderEntry& entry : table->Snapshot())
        ASSERT_EQ(entry, reminder::ReminderEntry{});

    // Starting reads the settings file but never writes one.
    EXPECT_FALSE(runtime::FileExists(ProgramDirectory() + "/配置.ini"));
    // The records file is opened by a relative name: the current directory is the program's.
    EXPECT_EQ(runtime::CurrentDirectory(), ProgramDirectory());
}

class BuiltWindowTest : public MainWindowFixture
{
protected:
    // Turning off the fixture's start lets each test build windows itself, before or without the
    // created event.
    BuiltWindowTest() { startProgram_ = false; }
};

TEST_F(BuiltWindowTest, TheListHasNoColumnsBeforeTheCreatedEvent)
{
    // The state is reset by hand because no program was started.
    reminder::ResetAppState();
    kit::FormWindow* window = reminder::BuildMainWindow();
    EXPECT_EQ(reminder::ReminderList()->ColumnCount(), 0);
    EXPECT_EQ(StatusText(), "");
    EXPECT_EQ(reminder::mainWindowHandle.load(), 0u);
    // Deleting the window makes the MainWindow accessor return null, so the accessor follows the
    // window's lifetime.
    delete window;
    EXPECT_EQ(reminder::MainWindow(), nullptr);
}

TEST_F(BuiltWindowTest, CountdownWindowDesign)
{
    kit::FormWindow* window = reminder::BuildCountdownWindow();
    window->show();
    EXPECT_EQ(window->size(), QSize(302, 186));
    EXPECT_LE((window->geometry().center() - ScreenCentre(window)).manhattanLength(), 2);
    // The label's caption holds runs of 18 and 7 spaces. The time edit, the unit combo and the
    // count edit lie over the label's row, where those gaps are.
    const std::string gaps = "每" + std::string(18, ' ') + "提醒一次,共提醒" + std::string(7, ' ') + "次；";
    ExpectDesign(window, {
        {"标签EX_倒计时状态", "kit::LabelEx", {184, 112, 112, 16}, "状态"},
        {"编辑框EX_提醒次数", "kit::EditboxEx", {223, 72, 36, 24}, ""},
        {"选择框EX_倒计时弹窗提示", "kit::ChoiceboxEx", {221, 52, 72, 16}, "弹窗提示"},
        {"选择框EX_倒计时窗口置顶", "kit::ChoiceboxEx", {221, 32, 72, 16}, "窗口置顶"},
        {"组合框EX_时间单位", "kit::ComboboxEx", {77, 72, 50, 24}, nullptr},
        {"图片框EX1", "kit::PictureEx", {0, 29, 36, 35}, nullptr},
        {"编辑框EX_倒计时事件", "kit::EditboxEx", {12, 104, 168, 72}, "需要提醒的事件"},
        {"编辑框EX_倒计时时间", "kit::EditboxEx", {26, 72, 46, 24}, ""},
        {"标签EX_倒计时说明", "kit::LabelEx", {9, 71, 292, 26}, gaps.c_str()},
        {"按钮EX_倒计时开始", "kit::ButtonEx", {205, 145, 88, 32}, "倒计时开始"},
        {"窗口EX_倒计时窗口", "kit::WindowEx", {0, 0, 302, 186}, nullptr},
    });
    EXPECT_EQ(reminder::CountdownStatusLabel()->TextColour(), QColor(255, 0, 255));
    // The unit combo starts empty, so it is filled somewhere other than the build.
    EXPECT_EQ(reminder::TimeUnitCombo()->ItemCount(), 0);
    EXPECT_TRUE(reminder::BackPicture()->HasPicture());
    EXPECT_EQ(Utf8(reminder::CountdownSkinWindow()->Title()), "倒计时窗口");
    // The countdown skin draws all three title buttons; a button that is not drawn has an empty
    // rectangle.
    for (auto button : {kit::WindowEx::kMinimiseButton, kit::WindowEx::kMaximiseButton, kit::WindowEx::kCloseButton})
        EXPECT_FALSE(reminder::CountdownSkinWindow()->TitleButtonRect(button).isEmpty()) << button;
    delete window;
}

TEST_F(MainWindowTest, PicturesAreDeliveredWithTheProgram)
{
    QImage back;
    const runtime::ByteBuffer backBytes = reminder::BackButtonBytes();
    // The back button picture is a PNG of 23 by 25 pixels with alpha.
    ASSERT_TRUE(back.loadFromData(backBytes.data(), static_cast<int>(backBytes.size()), "PNG"));
    EXPECT_EQ(back.size(), QSize(23, 25));
    EXPECT_TRUE(back.hasAlphaChannel());

    QImage countdown;
    const runtime::ByteBuffer countdownBytes = reminder::CountdownIconBytes();
    ASSERT_TRUE(countdown.loadFromData(countdownBytes.data(), static_cast<int>(countdownBytes.size()), "JPEG"));
    EXPECT_EQ(countdown.size(), QSize(48, 48));

    const runtime::ByteBuffer iconBytes = reminder::ProgramIconBytes();
    QByteArray data(reinterpret_cast<const char*>(iconBytes.data()), static_cast<int>(iconBytes.size()));
    QBuffer buffer(&data);
    QImageReader reader(&buffer, "ICO");
    // The program icon is an ICO holding ten images, read in stored order, with widths from 16 up
    // to 256.
    ASSERT_EQ(reader.imageCount(), 10);
    std::vector<int> sizes;
    for (int i = 0; i < reader.imageCount(); ++i) {
        reader.jumpToImage(i);
        sizes.push_back(reader.read().width());
    }
    EXPECT_EQ(sizes, (std::vector<int>{16, 20, 24, 32, 40, 48, 64, 96, 128, 256}));
}

TEST_F(MainWindowTest, ClockWritesTheProductNameAndTheDateTimeIntoTheTitle)
{
    struct Case
    {
        int hour, minute, second;
        const char* title;
    };
    // The title drops trailing zero fields: 8:05:00 gives hours and minutes only, 10:00:00 gives
    // hours only, and midnight gives the date alone. Fields are not zero-padded, so 5 minutes
    // shows as 5.
    for (const Case& c : {Case{8, 5, 7, "Velmora  2019年12月6日8时5分7秒"}, Case{8, 5, 0, "Velmora  2019年12月6日8时5分"},
                          Case{10, 0, 0, "Velmora  2019年12月6日10时"}, Case{0, 0, 0, "Velmora  2019年12月6日"}}) {
        SetNow(2019, 12, 6, c.hour, c.minute, c.second);
        reminder::OnClockTick();
        EXPECT_EQ(Utf8(reminder::MainSkinWindow()->Title()), c.title);
    }
}

TEST_F(MainWindowTest, TrayCodes)
{
    kit::FormWindow* window = reminder::MainWindow();
    kit::TrayIcon* tray = reminder::MainTrayIcon();
    QStringList menusShown;
    // An empty answer means the menu was dismissed without choosing an item.
    kit::PopupMenu::SetPopupHookForTesting([&](const kit::PopupMenu& menu) {
        menusShown << menu.Title();
        return QString(); // dismissed
    });

    // A click shows the hidden window and leaves a visible one visible.
    window->SetVisible(false);
    // A single click shows a hidden window and never hides a visible one, and it opens no menu.
    tray->SimulateActivation(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(window->isVisible());
    tray->SimulateActivation(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(menusShown.isEmpty());

    // A double click arrives as the first release and then the double click: shown, then the menu.
    window->SetVisible(false);
    tray->SimulateActivation(QSystemTrayIcon::Trigger);
    // The tray menu opens only on the double click, after the first release has already shown the
    // window.
    tray->SimulateActivation(QSystemTrayIcon::DoubleClick);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(menusShown, QStringList({"托盘菜单"}));

    // A right click does nothing at all.
    window->SetVisible(false);
    // A right click neither shows the window nor opens the menu.
    tray->SimulateActivation(QSystemTrayIcon::Context);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(menusShown.size(), 1);

    // Codes without a meaning change nothing.
    reminder::OnTrayEvent(0);
    reminder::OnTrayEvent(7);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(MainWindowTest, AClickOnTheIconBringsBackAMinimisedWindow)
{
    kit::FormWindow* window = reminder::MainWindow();
    window->showMinimized();
    ASSERT_TRUE(window->isMinimized());
    // A click also restores a minimised window, not only a hidden one.
    reminder::MainTrayIcon()->SimulateActivation(QSystemTrayIcon::Trigger);
    EXPECT_FALSE(window->isMinimized());
    EXPECT_TRUE(window->isVisible());

    // Minimised, then hidden from the menu: showing it again brings it back as well.
    window->showMinimized();
    // The first toggle hides the minimised window, and the second shows it again in its normal
    // state.
    reminder::OnTrayShowHide();
    EXPECT_FALSE(window->isVisible());
    reminder::OnTrayShowHide();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());
}

TEST_F(MainWindowTest, ShowHideTwiceReturnsToTheFirstState)
{
    kit::FormWindow* window = reminder::MainWindow();
    for (bool startVisible : {true, false}) {
        // Two toggles in a row return to the starting visibility, whether the window starts shown
        // or hidden.
        window->SetVisible(startVisible);
        reminder::OnTrayShowHide();
        EXPECT_EQ(window->isVisible(), !startVisible);
        reminder::OnTrayShowHide();
        EXPECT_EQ(window->isVisible(), startVisible);
    }
    // Hiding keeps the clock running and the program alive.
    window->SetVisible(false);
    EXPECT_TRUE(reminder::ClockTimer()->Running());
    EXPECT_FALSE(reminder::MessageLoopEndRequested());
}

TEST_F(MainWindowTest, ExitFromTheTrayMenuEndsTheProgramAndItsExitRoutineRunsOnce)
{
    int exitRoutineRuns = 0;
    // The counter lets the test prove that the exit routine runs exactly once across both shutdown
    // calls.
    runtime::RegisterExitRoutine([&] { ++exitRoutineRuns; });
    kit::PopupMenu::SetPopupHookForTesting([](const kit::PopupMenu&) { return QStringLiteral("退出"); });
    // The double click opens the tray menu, and the hook answers it with the exit item.
    reminder::MainTrayIcon()->SimulateActivation(QSystemTrayIcon::DoubleClick);

    // Destruction happens from the event loop, not inside the handler.
    EXPECT_NE(reminder::MainWindow(), nullptr);
    ASSERT_TRUE(ProcessUntil([] { return reminder::MainWindow() == nullptr; }));
    EXPECT_TRUE(reminder::MessageLoopEndRequested());
    EXPECT_EQ(reminder::LiveProgramWindows(), 0);

    // Ending the program runs the exit routines and frees the table, and a later FinishProgram
    // does not run them again.
    EndProgramForTest();
    EXPECT_EQ(exitRoutineRuns, 1);
    EXPECT_EQ(reminder::Reminders(), nullptr);
    reminder::FinishProgram();
    EXPECT_EQ(exitRoutineRuns, 1);
}

TEST_F(MainWindowTest, CloseButtonOfTheSkinEndsTheProgram)
{
    kit::WindowEx* skin = reminder::MainSkinWindow();
    const QRect close = skin->TitleButtonRect(kit::WindowEx::kCloseButton);
    ASSERT_FALSE(close.isEmpty());
    // A real mouse click at the centre of the skin's close button ends the program the same way
    // the tray menu's exit does.
    QTest::mouseClick(skin, Qt::LeftButton, Qt::NoModifier, close.center());
    ASSERT_TRUE(ProcessUntil([] { return reminder::MainWindow() == nullptr; }));
    EXPECT_TRUE(reminder::MessageLoopEndRequested());
}

TEST_F(MainWindowTest, AnOpenCountdownWindowGoesWithTheMainWindow)
{
    // A loaded countdown window is destroyed along with a hidden main window when the program
    // exits from the tray.
    reminder::LoadCountdownWindow();
    ASSERT_NE(reminder::CountdownWindow(), nullptr);
    reminder::MainWindow()->SetVisible(false);
    reminder::OnTrayExit();
    ASSERT_TRUE(ProcessUntil([] { return reminder::MainWindow() == nullptr && reminder::CountdownWindow() == nullptr; }));
    EXPECT_TRUE(reminder::MessageLoopEndRequested());
}

TEST_F(MainWindowTest, TheLoopGoesOnWhileAnotherProgramWindowIsOpen)
{
    // Destroying only the countdown window leaves one live window, the main one, so the loop must
    // not end.
    kit::FormWindow* countdown = reminder::LoadCountdownWindow();
    countdown->Destroy();
    ASSERT_TRUE(ProcessUntil([] { return reminder::CountdownWindow() == nullptr; }));
    EXPECT_FALSE(reminder::MessageLoopEndRequested());
    EXPECT_EQ(reminder::LiveProgramWindows(), 1);
}
