#include "MainWindowFixture.h"

#include "kit/ChoiceboxEx.h"
#include "kit/FileDialog.h"
#include "kit/SliderbarEx.h"
#include "kit/WindowEx.h"
#include "reminder/SettingsHandlers.h"
#include "runtime/Files.h"
#include "runtime/Ini.h"

#include <QFile>
#include <QImage>

namespace {

struct Layered
{
    int alpha;
    std::uint32_t flags;
};

Layered MainLayered()
{
    kit::WindowInfo info;
    EXPECT_TRUE(kit::WindowInfoOf(reminder::MainWindow()->Handle(), &info));
    return {info.layered.alpha, info.layered.flags};
}

} // namespace

// Each test starts the program itself, after it has prepared the settings file, and may restart it.
class SettingsTest : public MainWindowFixture
{
protected:
    SettingsTest() { startProgram_ = false; }

    void Restart()
    {
        EndProgramForTest();
        StartProgramForTest();
    }

    runtime::Text SettingsPath() const { return ProgramDirectory() + "/" + Gbk("配置.ini"); }
    void Store(const char* name, const std::string& utf8Value)
    {
        ASSERT_TRUE(runtime::IniWrite(SettingsPath(), Gbk(name), Gbk(name), Gbk(utf8Value)));
    }
    std::string SettingsText() const
    {
        const runtime::ByteBuffer bytes = runtime::ReadFile(SettingsPath());
        return Utf8(runtime::Text(bytes.begin(), bytes.end()));
    }
};

TEST_F(SettingsTest, TheFirstChangeCreatesTheFileWithOneSection)
{
    StartProgramForTest();
    EXPECT_EQ(Utf8(reminder::SettingsFilePath()), Utf8(ProgramDirectory()) + "/配置.ini");
    EXPECT_FALSE(runtime::FileExists(SettingsPath()));
    reminder::TransparencySlider()->setValue(200); // as a user's drag does
    EXPECT_EQ(SettingsText(), "[透明度]\r\n透明度=200\r\n");
}

TEST_F(SettingsTest, ASliderMoveAppliesAtOnceAndOpensTheNextStartWithoutColourKey)
{
    StartProgramForTest();
    reminder::TransparencySlider()->setValue(200);
    EXPECT_EQ(MainLayered().alpha, 200);
    EXPECT_EQ(MainLayered().flags, kit::kLayeredAlpha);
    reminder::TransparencySlider()->setValue(90);
    EXPECT_EQ(SettingsText(), "[透明度]\r\n透明度=90\r\n");
    reminder::TransparencySlider()->setValue(200);

    Restart();
    EXPECT_EQ(MainLayered().alpha, 200);
    EXPECT_EQ(MainLayered().flags, kit::kLayeredAlpha);
    EXPECT_EQ(reminder::TransparencySlider()->Position(), 160); // the slider keeps its design position
}

TEST_F(SettingsTest, StoredTransparencyIsReadAsAByte)
{
    struct Case
    {
        const char* stored;
        int alpha;
    };
    for (const Case& c : {Case{"abc", 0}, Case{"300", 44}, Case{"-1", 255}, Case{"200abc", 200},
                          Case{"２００", 200}, Case{" 77", 77}}) {
        SCOPED_TRACE(c.stored);
        Store("透明度", c.stored);
        StartProgramForTest();
        EXPECT_EQ(MainLayered().alpha, c.alpha);
        EXPECT_EQ(MainLayered().flags, kit::kLayeredAlpha);
        // Even an invisible window keeps its tray icon working.
        ASSERT_NE(reminder::MainTrayIcon(), nullptr);
        EndProgramForTest();
    }
}

TEST_F(SettingsTest, StoredPopupSwitchChecksTheBoxOnlyForTrue)
{
    struct Case
    {
        const char* stored;
        bool checked;
    };
    for (const Case& c : {Case{"真", true}, Case{"假", false}, Case{"1", false}, Case{"true", false}}) {
        SCOPED_TRACE(c.stored);
        Store("弹窗提示", c.stored);
        StartProgramForTest();
        EXPECT_EQ(reminder::PopupBox()->Checked(), c.checked);
        EndProgramForTest();
    }
}

TEST_F(SettingsTest, TogglingThePopupBoxKeepsOneKeyLine)
{
    StartProgramForTest();
    kit::ChoiceboxEx* box = reminder::PopupBox();
    box->click();
    EXPECT_EQ(SettingsText(), "[弹窗提示]\r\n弹窗提示=真\r\n");
    box->click();
    box->click();
    box->click();
    EXPECT_EQ(SettingsText(), "[弹窗提示]\r\n弹窗提示=\r\n");
    reminder::TransparencySlider()->setValue(100);
    box->click();
    EXPECT_EQ(SettingsText(), "[弹窗提示]\r\n弹窗提示=真\r\n[透明度]\r\n透明度=100\r\n");

    Restart();
    EXPECT_TRUE(reminder::PopupBox()->Checked());
}

TEST_F(SettingsTest, TopmostToggleFlipsTheWindowAndStoresNothing)
{
    StartProgramForTest();
    kit::ChoiceboxEx* box = reminder::TopmostBox();
    box->click();
    EXPECT_TRUE(reminder::MainWindow()->AlwaysOnTop());
    box->click();
    EXPECT_FALSE(reminder::MainWindow()->AlwaysOnTop());
    EXPECT_FALSE(runtime::FileExists(SettingsPath()));
}

TEST_F(SettingsTest, CustomSkinIsAppliedAndStoredOnlyWhenAskedFor)
{
    StartProgramForTest();
    QImage picture(32, 32, QImage::Format_RGB32);
    picture.fill(QColor(10, 20, 30));
    const QString skinPath = ProgramDirectoryPath() + "/皮肤 图片.png";
    ASSERT_TRUE(picture.save(skinPath, "PNG"));
    const runtime::Text skinText = Gbk(skinPath.toStdString());

    // Cancelled: nothing changes.
    kit::FileDialog::SetNextResultForTesting(false);
    reminder::OnCustomSkinClicked();
    EXPECT_FALSE(reminder::MainSkinWindow()->HasSkinPicture());

    kit::FileDialog::SetNextResultForTesting(true, skinText);
    reminder::OnCustomSkinClicked();
    EXPECT_TRUE(reminder::MainSkinWindow()->HasSkinPicture());
    EXPECT_FALSE(runtime::FileExists(SettingsPath()));

    reminder::SaveSkinBox()->click();
    EXPECT_EQ(SettingsText(), "[皮肤]\r\n皮肤=" + skinPath.toStdString() + "\r\n");

    Restart();
    EXPECT_TRUE(reminder::MainSkinWindow()->HasSkinPicture());
    EXPECT_FALSE(reminder::SaveSkinBox()->Checked());

    // Unchecking stores an empty value, which the next start takes as no custom skin.
    reminder::SaveSkinBox()->click();
    reminder::SaveSkinBox()->click();
    EXPECT_EQ(SettingsText(), "[皮肤]\r\n皮肤=\r\n");
    Restart();
    EXPECT_FALSE(reminder::MainSkinWindow()->HasSkinPicture());
}

TEST_F(SettingsTest, ASkinFileThatIsGoneLeavesTheBuiltInSkin)
{
    Store("皮肤", "/nonexistent/skin.png");
    StartProgramForTest();
    EXPECT_FALSE(reminder::MainSkinWindow()->HasSkinPicture());
    EXPECT_TRUE(reminder::MainSkinWindow()->SkinPicture().empty());
    EXPECT_EQ(StatusText(), "启动成功");
}
