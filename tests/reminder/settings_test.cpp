#include "MainWindowFixture.h"

#include "kit/ChoiceboxEx.h"
#include "kit/FileDialog.h"
#include "kit/SliderbarEx.h"
#include "kit/WindowEx.h"
#include "reminder/SettingsHandlers.h"
#include "runtime/Files.h"
#include "runtime/Ini.h"
#include "support/SmallTmpfs.h"
#include "util/SettingsFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Layered
{
    int alpha;
    std::uint32_t flags;
    bool visible;
};

Layered MainLayered()
{
    kit::WindowInfo info;
    EXPECT_TRUE(kit::WindowInfoOf(reminder::MainWindow()->Handle(), &info));
    return {info.layered.alpha, info.layered.flags, info.visible};
}

std::string RawBytes(const runtime::Path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void PutRawBytes(const runtime::Path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    ASSERT_TRUE(out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())).flush());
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

    runtime::Path SettingsPath() const { return ProgramDirectory() + "/配置.ini"; }
    std::vector<std::string> ProgramDirectoryEntries() const { return EntryNames(ProgramDirectory()); }

    // A user's 4090-byte settings file whose last line is the speech host setting, then every setting
    // changed on a disk that cannot take it: the file stays whole and no temporary file is left.
    void ChangeEverySettingOnAFullDisk(const std::function<void()>& fillDisk)
    {
        std::string settings = Gbk("[皮肤]\r\n皮肤=\r\n[透明度]\r\n透明度=120\r\n");
        const std::string last =
            "[TranslationSpeechHostSetting]\r\nTranslationSpeechHostSetting=tts.example.org\r\n";
        // Comment lines of 100 bytes fill it up.
        std::size_t room = 4090 - settings.size() - last.size();
        while (room > 0) {
            const std::size_t length = room >= 104 ? 100 : room;
            settings += "; " + std::string(length - 4, '-') + "\r\n";
            room -= length;
        }
        settings += last;
        ASSERT_EQ(settings.size(), 4090u);
        PutRawBytes(SettingsPath(), settings);
        StartProgramForTest();
        fillDisk();
        const std::vector<std::string> entries = ProgramDirectoryEntries();

        reminder::PopupBox()->click();
        reminder::TransparencySlider()->setValue(200);
        kit::FileDialog::SetNextResultForTesting(true, "/tmp/skin.png");
        reminder::OnCustomSkinClicked();
        reminder::SaveSkinBox()->click();

        EXPECT_EQ(RawBytes(SettingsPath()), settings);
        EXPECT_EQ(ProgramDirectoryEntries(), entries);
        // Nothing is said; the controls keep their new state.
        EXPECT_TRUE(reminder::PopupBox()->Checked());
        EXPECT_EQ(MainLayered().alpha, 200);
        EXPECT_EQ(
            runtime::IniRead(SettingsPath(), "TranslationSpeechHostSetting", "TranslationSpeechHostSetting"),
            "tts.example.org");
    }
    void Store(const char* name, const std::string& utf8Value)
    {
        ASSERT_TRUE(runtime::IniWrite(SettingsPath(), Gbk(name), Gbk(name), Gbk(utf8Value)));
    }
    std::string SettingsText() const
    {
        const runtime::ByteBuffer bytes = runtime::ReadFile(SettingsPath());
        return Utf8(runtime::Text(bytes.begin(), bytes.end()));
    }

    // A folder for skin pictures whose name the GBK settings file can hold (the program's own folder has
    // characters it lacks).
    QTemporaryDir pictures_{QDir::tempPath() + QStringLiteral("/皮肤图片-XXXXXX")};
    std::string PicturePath(const char* utf8Name) const
    {
        return QFile::encodeName(pictures_.filePath(QString::fromUtf8(utf8Name))).toStdString();
    }
    static void SavePicture(const std::string& path)
    {
        QImage picture(32, 32, QImage::Format_RGB32);
        picture.fill(QColor(10, 20, 30));
        QByteArray png;
        QBuffer buffer(&png);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG"));
        ASSERT_TRUE(runtime::WriteFile(path, runtime::ByteBuffer(png.begin(), png.end())));
    }
};

TEST_F(SettingsTest, TheFirstChangeCreatesTheFileWithOneSection)
{
    StartProgramForTest();
    EXPECT_EQ(util::SettingsFilePath(), ProgramDirectory() + "/配置.ini");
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

// Read as a byte; a byte outside the slider's range 5..250 would leave the window all but invisible, so the
// design's opacity takes its place. The file itself is not touched at start.
TEST_F(SettingsTest, StoredTransparencyIsReadAsAByteWithinTheSlidersRange)
{
    struct Case
    {
        const char* stored;
        int alpha;
    };
    for (const Case& c : {Case{"abc", 160}, Case{"0", 160}, Case{"256", 160}, Case{"4", 160},
                          Case{"251", 160}, Case{"-1", 160}, Case{"5", 5}, Case{"250", 250}, Case{"300", 44},
                          Case{"261", 5}, Case{"200abc", 200}, Case{"２００", 200}, Case{" 77", 77}}) {
        SCOPED_TRACE(c.stored);
        Store("透明度", c.stored);
        const std::string stored = RawBytes(SettingsPath());
        StartProgramForTest();
        EXPECT_EQ(MainLayered().alpha, c.alpha);
        EXPECT_EQ(MainLayered().flags, kit::kLayeredAlpha);
        EXPECT_TRUE(MainLayered().visible);
        ASSERT_NE(reminder::MainTrayIcon(), nullptr);
        EXPECT_EQ(reminder::TransparencySlider()->Position(), 160);
        EXPECT_EQ(RawBytes(SettingsPath()), stored);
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
    const std::string skinPath = PicturePath("皮肤 图片.png");
    SavePicture(skinPath);

    // Cancelled: nothing changes.
    kit::FileDialog::SetNextResultForTesting(false);
    reminder::OnCustomSkinClicked();
    EXPECT_FALSE(reminder::MainSkinWindow()->HasSkinPicture());

    kit::FileDialog::SetNextResultForTesting(true, skinPath);
    reminder::OnCustomSkinClicked();
    EXPECT_TRUE(reminder::MainSkinWindow()->HasSkinPicture());
    EXPECT_FALSE(runtime::FileExists(SettingsPath()));

    reminder::SaveSkinBox()->click();
    EXPECT_EQ(SettingsText(), "[皮肤]\r\n皮肤=" + skinPath + "\r\n");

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

// The settings file is GBK text: a skin whose path has characters GBK lacks is shown, but its path is
// refused with a message instead of being stored as one that names another file.
TEST_F(SettingsTest, ASkinPathTheSettingsFileCannotHoldIsShownButNotStored)
{
    StartProgramForTest();
    reminder::PopupBox()->click();
    const std::string before = SettingsText();
    const std::string skinPath = ProgramDirectory() + "/skin-ñ-문서.png";
    SavePicture(skinPath);

    kit::FileDialog::SetNextResultForTesting(true, skinPath);
    reminder::OnCustomSkinClicked();
    EXPECT_TRUE(reminder::MainSkinWindow()->HasSkinPicture());

    const int boxesBefore = MessageBoxesShown();
    reminder::SaveSkinBox()->click();
    EXPECT_EQ(MessageBoxesShown(), boxesBefore + 1);
    EXPECT_EQ(LastMessageBoxText(), "皮肤图片的路径中有配置文件无法保存的字符，未保存");
    EXPECT_FALSE(reminder::SaveSkinBox()->Checked());
    EXPECT_EQ(SettingsText(), before);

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

// A skin path naming no picture file (a device that never ends, a FIFO nobody writes, a huge file, a
// directory) neither blocks nor fills memory: the window starts with its built-in skin as for a missing file.
TEST_F(SettingsTest, ASkinPathThatIsNoPictureFileLeavesTheBuiltInSkin)
{
    const std::string directory = pictures_.path().toStdString();
    const std::string fifo = directory + "/skin.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // Real pictures at their start, so only their size keeps them out.
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const std::string large = directory + "/large.png";
    const std::string tooLarge = directory + "/too-large.png";
    for (const auto& [path, size] : {std::pair{large, 300l << 20}, std::pair{tooLarge, (64l << 20) + 1}}) {
        ASSERT_TRUE(picture.save(QString::fromStdString(path), "PNG"));
        ASSERT_EQ(::truncate(path.c_str(), size), 0); // sparse: nothing of it on disk
    }

    for (const std::string& path : {std::string("/dev/zero"), fifo, large, tooLarge, directory}) {
        SCOPED_TRACE(path);
        Store("皮肤", path);
        StartProgramForTest();
        EXPECT_TRUE(reminder::MainSkinWindow()->SkinPicture().empty());
        EXPECT_TRUE(MainLayered().visible);
        EXPECT_EQ(StatusText(), "启动成功");

        // The custom-skin button reads its file the same way.
        kit::FileDialog::SetNextResultForTesting(true, path);
        reminder::OnCustomSkinClicked();
        EXPECT_TRUE(reminder::MainSkinWindow()->SkinPicture().empty());
        EndProgramForTest();
    }
}

TEST_F(SettingsTest, AFailingDiskLeavesTheSettingsFileWhole)
{
    ChangeEverySettingOnAFullDisk([] { runtime::SetWriteFaultForTesting({4076}); });
    runtime::SetWriteFaultForTesting({});
}

TEST_F(SettingsTest, AFullDiskLeavesTheSettingsFileWhole)
{
    SmallTmpfs disk(ProgramDirectory(), 64 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << "no tmpfs here: " << disk.Why();
    ChangeEverySettingOnAFullDisk([&disk] { ASSERT_TRUE(disk.Fill()); });
    EndProgramForTest();
}
