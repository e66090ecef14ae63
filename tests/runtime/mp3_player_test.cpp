#include "runtime/Mp3Player.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using runtime::Mp3PlaybackRecord;
using runtime::Mp3Player;
using Outcome = Mp3PlaybackRecord::Outcome;

// tests/data/tone.mp3 (scripts/make-mp3-fixture.sh): 0.5 s of 22050 Hz mono with the encoder's gapless info.
constexpr std::int64_t kToneFrames = 11025;
constexpr auto kWait = std::chrono::seconds(20);

std::string TonePath()
{
    return std::string(VELMORA_TEST_DATA_DIR) + "/tone.mp3";
}

struct WavInfo
{
    int channels = 0;
    int rate = 0;
    int bitsPerSample = 0;
    std::int64_t dataBytes = -1;
    std::int64_t Frames() const { return dataBytes / (channels * bitsPerSample / 8); }
};

std::uint32_t Le(const std::string& bytes, size_t at, int width)
{
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Reads the format and data chunks of a RIFF WAVE file.
WavInfo ReadWav(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    WavInfo info;
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return info;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        const std::uint32_t size = Le(bytes, at + 4, 4);
        if (id == "fmt " && at + 24 <= bytes.size()) {
            info.channels = static_cast<int>(Le(bytes, at + 10, 2));
            info.rate = static_cast<int>(Le(bytes, at + 12, 4));
            info.bitsPerSample = static_cast<int>(Le(bytes, at + 22, 2));
        } else if (id == "data") {
            info.dataBytes = size;
            break;
        }
        at += 8 + size + (size & 1);
    }
    return info;
}

class Mp3PlayerTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        player().Stop();
        ASSERT_TRUE(player().WaitUntilIdleForTesting(kWait));
        player().ClearHistoryForTesting();
        player().SetOutputForTesting("test");
    }
    void TearDown() override
    {
        player().Stop();
        player().WaitUntilIdleForTesting(kWait);
        player().SetOutputForTesting("test");
    }

    static Mp3Player& player() { return Mp3Player::Instance(); }
    std::string Path(const std::string& name) const
    {
        return dir_.filePath(QString::fromUtf8(name)).toStdString();
    }

    // Plays and waits for the end; the record of that playback.
    Mp3PlaybackRecord PlayToEnd(const std::string& file, int count = 1)
    {
        player().ClearHistoryForTesting();
        player().Play(file, count);
        EXPECT_TRUE(player().WaitUntilIdleForTesting(kWait));
        const auto history = player().HistoryForTesting();
        return history.empty() ? Mp3PlaybackRecord{} : history.back();
    }

    // Starts a playback long enough to be interrupted and waits until sound is really going out.
    void StartLongPlayback()
    {
        player().Play(TonePath(), 1000000);
        ASSERT_TRUE(QTest::qWaitFor([] { return player().CurrentFramesForTesting() > 0; }, 20000));
    }

    QTemporaryDir dir_;
};

TEST_F(Mp3PlayerTest, DecodesEverySampleOfEachRepetitionIntoTheWavDriver)
{
    struct Case
    {
        int count;
        std::int64_t frames;
    };
    for (const Case c :
         {Case{1, kToneFrames}, Case{3, 3 * kToneFrames}, Case{0, kToneFrames}, Case{-4, kToneFrames}}) {
        SCOPED_TRACE(c.count);
        const std::string wav = Path("out" + std::to_string(c.count) + ".wav");
        player().SetOutputForTesting("wav", wav);
        const Mp3PlaybackRecord record = PlayToEnd(TonePath(), c.count);
        EXPECT_EQ(record.outcome, Outcome::Finished);
        EXPECT_EQ(record.frames, c.frames);
        const WavInfo info = ReadWav(wav);
        EXPECT_EQ(info.rate, 22050);
        EXPECT_EQ(info.channels, 1);
        ASSERT_GT(info.bitsPerSample, 0);
        EXPECT_EQ(info.Frames(), c.frames);
    }
}

TEST_F(Mp3PlayerTest, NewPlayStopsTheSoundThatIsPlaying)
{
    const std::string wav = Path("both.wav");
    player().SetOutputForTesting("wav", wav);
    StartLongPlayback();
    player().Play(TonePath(), 1);
    ASSERT_TRUE(player().WaitUntilIdleForTesting(kWait));

    const auto history = player().HistoryForTesting();
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].outcome, Outcome::Stopped);
    EXPECT_GT(history[0].frames, 0);
    EXPECT_LT(history[0].frames, 1000000 * kToneFrames);
    EXPECT_EQ(history[1].outcome, Outcome::Finished);
    EXPECT_EQ(history[1].frames, kToneFrames);
    // The output holds the new sound alone: the old one was dropped, not played out first.
    EXPECT_EQ(ReadWav(wav).Frames(), kToneFrames);
}

TEST_F(Mp3PlayerTest, StopEndsTheSoundAndAPendingPlay)
{
    StartLongPlayback();
    player().Stop();
    ASSERT_TRUE(player().WaitUntilIdleForTesting(kWait));
    auto history = player().HistoryForTesting();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].outcome, Outcome::Stopped);

    // Stop when nothing plays is harmless, and the player still plays afterwards.
    player().Stop();
    EXPECT_EQ(PlayToEnd(TonePath()).outcome, Outcome::Finished);
}

TEST_F(Mp3PlayerTest, BadFilesAndOutputsFailSilentlyAndThePlayerCarriesOn)
{
    {
        std::ofstream(Path("garbage.mp3"), std::ios::binary) << std::string(5000, 'x');
        std::ofstream(Path("empty.mp3"), std::ios::binary);
        std::ofstream(Path("truncated.mp3"), std::ios::binary) << std::string("\xFF\xFB\x90", 3);
    }
    for (const std::string& file : {Path("missing.mp3"), Path("garbage.mp3"), Path("empty.mp3"),
                                    Path("truncated.mp3"), Path(""), std::string()}) {
        SCOPED_TRACE(file);
        const Mp3PlaybackRecord record = PlayToEnd(file);
        EXPECT_EQ(record.outcome, Outcome::Failed);
        EXPECT_EQ(record.frames, 0);
    }

    struct BadOutput
    {
        std::string driver;
        std::string device;
    };
    for (const BadOutput& output :
         {BadOutput{"no-such-driver", ""}, BadOutput{"wav", Path("missing-dir/out.wav")}}) {
        SCOPED_TRACE(output.driver + " " + output.device);
        player().SetOutputForTesting(output.driver, output.device);
        EXPECT_EQ(PlayToEnd(TonePath()).outcome, Outcome::Failed);
    }

    player().SetOutputForTesting("test");
    EXPECT_EQ(PlayToEnd(TonePath()).frames, kToneFrames);
}

TEST_F(Mp3PlayerTest, PlaysAFileOfAnyName)
{
    // The path reaches the player as the file system names it, characters CP936 lacks included.
    const std::string path = Path("提醒-ñ-문서.mp3");
    std::filesystem::copy_file(TonePath(), path);
    const Mp3PlaybackRecord record = PlayToEnd(path);
    EXPECT_EQ(record.outcome, Outcome::Finished);
    EXPECT_EQ(record.frames, kToneFrames);
    EXPECT_EQ(record.file, path);
}

// Whatever stands under the name, the player opens only a regular file and never waits on one: a FIFO
// without a writer, a directory or a device fails at once, and the player carries on.
TEST_F(Mp3PlayerTest, SpecialFilesFailAtOnceAndThePlayerCarriesOn)
{
    const std::string fifo = Path("fifo.mp3");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string link = Path("zero.mp3");
    ASSERT_EQ(symlink("/dev/zero", link.c_str()), 0);
    for (const std::string& file : {fifo, Path(""), std::string("/dev/zero"), link}) {
        SCOPED_TRACE(file);
        player().ClearHistoryForTesting();
        player().Play(file, 2);
        ASSERT_TRUE(player().WaitUntilIdleForTesting(kWait)) << "the player is held up";
        const auto history = player().HistoryForTesting();
        ASSERT_EQ(history.size(), 1u);
        EXPECT_EQ(history[0].outcome, Outcome::Failed);
        EXPECT_EQ(history[0].frames, 0);

        const Mp3PlaybackRecord next = PlayToEnd(TonePath());
        EXPECT_EQ(next.outcome, Outcome::Finished);
        EXPECT_EQ(next.frames, kToneFrames);
    }
}

// The end of the process does not wait for a playback thread that is held up. Here the output is a pipe
// without a reader, which holds the thread in the output's open as a busy sound device does.
TEST(Mp3PlayerExitTest, TheProcessEndsWhileThePlayerIsHeldUp)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string pipe = dir.filePath(QStringLiteral("stalled.wav")).toStdString();
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMORA_STALLED_OUTPUT"), QString::fromStdString(pipe));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_filter=Mp3PlayerExitTest.DISABLED_ChildPlaysIntoAStalledPipeAndEnds"),
         QStringLiteral("--gtest_also_run_disabled_tests")});
    const bool ended = child.waitForFinished(20000); // a limit for a process that never ends
    if (!ended) {
        child.kill();
        child.waitForFinished();
    }
    EXPECT_TRUE(ended) << "the end of the process waited for the player";
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
}

// Whether a thread of this process waits in an open (openat) system call.
bool AThreadWaitsInAnOpen()
{
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream in(task.path() / "syscall");
        long number = -1;
        if (in >> number && number == SYS_openat)
            return true;
    }
    return false;
}

// The child of the test above: it returns once the player waits for its output.
TEST(Mp3PlayerExitTest, DISABLED_ChildPlaysIntoAStalledPipeAndEnds)
{
    const char* pipe = std::getenv("VELMORA_STALLED_OUTPUT");
    ASSERT_NE(pipe, nullptr);
    Mp3Player::Instance().SetOutputForTesting("wav", pipe);
    Mp3Player::Instance().Play(TonePath(), 1);
    ASSERT_TRUE(QTest::qWaitFor(AThreadWaitsInAnOpen, 20000));
    EXPECT_FALSE(Mp3Player::Instance().WaitUntilIdleForTesting(std::chrono::milliseconds(0)));
}

} // namespace
