#include "runtime/Files.h"
#include "util/SpeakViaInet.h"
#include "util/SpeakViaWinHttp.h"
#include "util/SpeechCache.h"

#include "speak_test_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

namespace {

using speechtest::Md5Of;
using speechtest::ReadAll;
using speechtest::WriteAll;

class SpeechCacheTest : public speechtest::SpeechFixture
{
  protected:
    void SetUp() override
    {
        SpeechFixture::SetUp();
        tone = speechtest::ToneMp3();
        WriteSettings({{"TranslationSpeechHostSetting", ServerHost()},
                       {"TranslatorSpeakHostSetting", ServerHost()},
                       {"TranslatorAppIdSetting", "0123456789ABCDEF0123456789ABCDEF01234567"}});
        server.Respond("/gettts", 200, tone, "audio/mpeg");
        server.Respond("/V2/Http.svc/Speak", 200, tone, "audio/mpeg");
    }

    std::string UserName() const { return "velmora-" + std::to_string(::geteuid()); }

    std::string tone;
};

mode_t ModeOf(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

// A folder made where velmora-<uid> could not serve: in $TMPDIR, named after it, private.
void ExpectFallback(const std::string& folder, const std::string& tmpDir, const std::string& userName)
{
    EXPECT_EQ(std::filesystem::path(folder).parent_path().parent_path(), tmpDir);
    EXPECT_TRUE(std::filesystem::path(folder).parent_path().filename().native().starts_with(userName + "-"));
    EXPECT_EQ(ModeOf(folder) & 07777, 0700u);
}

TEST_F(SpeechCacheTest, TheCacheIsAPrivateFolderOfTheRuntimeOrTheTemporaryDirectory)
{
    const std::string runDir = root + "/run";
    ASSERT_EQ(::mkdir(runDir.c_str(), 0700), 0);
    const struct
    {
        const char* what;
        std::optional<std::string> runtimeDir; // XDG_RUNTIME_DIR, unset when none
        std::string expected;
    } cases[] = {
        {"the runtime folder", runDir, runDir + "/velmora/"},
        {"the runtime folder with a slash", runDir + "/", runDir + "/velmora/"},
        {"no runtime folder", std::nullopt, CacheDir() + "/"},
        {"an empty runtime folder", "", CacheDir() + "/"},
        {"a relative runtime folder", "run", CacheDir() + "/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.runtimeDir)
            setenv("XDG_RUNTIME_DIR", c.runtimeDir->c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        EXPECT_EQ(util::SpeechCacheDirectory(), c.expected);
        EXPECT_EQ(ModeOf(c.expected) & 07777, 0700u);
        EXPECT_TRUE(S_ISDIR(ModeOf(c.expected.substr(0, c.expected.size() - 1))));
    }

    // Both routines speak through it.
    setenv("XDG_RUNTIME_DIR", runDir.c_str(), 1);
    util::SpeakViaInet("abc");
    EXPECT_TRUE(util::SpeakViaWinHttp("abc"));
    const std::string cache = runDir + "/velmora/";
    EXPECT_EQ(PlayedFiles().back(), cache + Md5Of(tone) + ".mp3");
    std::vector<std::string> expected{Md5Of("abc") + ".mp3", Md5Of(tone) + ".mp3"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FilesIn(cache), expected);
    unsetenv("XDG_RUNTIME_DIR");
}

// Where the name is taken, or is no folder of the user's alone, a new private folder serves, the same one on
// every call while it lasts.
TEST_F(SpeechCacheTest, ATakenNameGivesANewPrivateFolderThatIsKeptWhileItLasts)
{
    const std::string name = CacheDir();
    const std::string elsewhere = root + "/elsewhere";
    ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
    const struct
    {
        const char* what;
        std::function<bool()> take;
    } cases[] = {
        {"a file", [&] { return runtime::WriteFile(name, {}); }},
        {"a folder others may write",
         [&] { return ::mkdir(name.c_str(), 0777) == 0 && ::chmod(name.c_str(), 0777) == 0; }},
        {"a folder its group may write",
         [&] { return ::mkdir(name.c_str(), 0770) == 0 && ::chmod(name.c_str(), 0770) == 0; }},
        {"a link to a private folder", [&] { return ::symlink(elsewhere.c_str(), name.c_str()) == 0; }},
        {"a missing runtime folder",
         [&] { return setenv("XDG_RUNTIME_DIR", (root + "/missing").c_str(), 1) == 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.take());
        const std::string folder = util::SpeechCacheDirectory();
        ExpectFallback(folder, tmpDir, UserName());
        EXPECT_EQ(util::SpeechCacheDirectory(), folder);

        // Both routines speak through it.
        util::SpeakViaInet("abc");
        EXPECT_EQ(PlayedFiles(), std::vector<std::string>{folder + Md5Of("abc") + ".mp3"});
        EXPECT_TRUE(util::SpeakViaWinHttp("abc"));
        EXPECT_EQ(PlayedFiles(), std::vector<std::string>{folder + Md5Of(tone) + ".mp3"});

        // Gone, or no longer private: another is made.
        std::filesystem::remove_all(folder);
        const std::string next = util::SpeechCacheDirectory();
        ExpectFallback(next, tmpDir, UserName());
        ASSERT_EQ(::chmod(next.c_str(), 0755 | S_IWOTH), 0);
        const std::string third = util::SpeechCacheDirectory();
        ExpectFallback(third, tmpDir, UserName());
        EXPECT_NE(third, next);

        std::filesystem::remove(name);
        unsetenv("XDG_RUNTIME_DIR");
    }
}

// Without a folder to cache in, nothing is cached or played, and a given file still plays.
TEST_F(SpeechCacheTest, WithoutATemporaryDirectoryNothingIsCachedButAGivenFilePlays)
{
    setenv("TMPDIR", (root + "/missing").c_str(), 1);
    EXPECT_EQ(util::SpeechCacheDirectory(), "");
    EXPECT_EQ(util::SpeechCacheFile({}), "");
    util::SpeakViaInet("abc");
    EXPECT_FALSE(util::SpeakViaWinHttp("abc"));
    util::SpeakViaInet("", false, speechtest::Bytes(tone));
    EXPECT_TRUE(PlayedFiles().empty());

    const std::string file = root + "/given.mp3";
    WriteAll(file, tone);
    util::SpeakViaInet("", false, std::nullopt, file);
    EXPECT_EQ(PlayedFiles(), std::vector<std::string>{file});
    setenv("TMPDIR", tmpDir.c_str(), 1);
}

// Whatever the user (or root) left under a cache name in the private folder is cleared, so no text is made
// silent by it, and nothing is written through it.
TEST_F(SpeechCacheTest, NothingUnderACacheNameSilencesAText)
{
    const std::string usersFile = root + "/notes.mp3";
    const std::string otherAudio = tone + tone;
    WriteAll(usersFile, otherAudio);
    const struct
    {
        const char* what;
        std::function<bool(const std::string&)> make;
    } cases[] = {
        {"a file nobody may read or write",
         [&](const std::string& p) {
             WriteAll(p, tone);
             return ::chmod(p.c_str(), 0) == 0;
         }},
        {"a FIFO", [](const std::string& p) { return ::mkfifo(p.c_str(), 0600) == 0; }},
        {"an empty folder", [](const std::string& p) { return ::mkdir(p.c_str(), 0700) == 0; }},
        {"a link to a file with other audio",
         [&](const std::string& p) { return ::symlink(usersFile.c_str(), p.c_str()) == 0; }},
        {"a second name of a file with other audio",
         [&](const std::string& p) { return ::link(usersFile.c_str(), p.c_str()) == 0; }},
    };
    MakeCacheDir();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& key : {std::string("abc"), tone}) {
            const std::string path = CachePath(key);
            std::filesystem::remove(path);
            ASSERT_TRUE(c.make(path));
            if (key == "abc")
                util::SpeakViaInet("abc");
            else
                EXPECT_TRUE(util::SpeakViaWinHttp("abc"));
            auto& player = runtime::Mp3Player::Instance();
            ASSERT_TRUE(player.WaitUntilIdleForTesting(speechtest::kPlayerWait));
            const auto history = player.HistoryForTesting();
            EXPECT_EQ(PlayedFiles(), std::vector<std::string>{path});
            ASSERT_EQ(history.size(), 1u);
            EXPECT_EQ(history[0].outcome, runtime::Mp3PlaybackRecord::Outcome::Finished);
            EXPECT_EQ(ReadAll(path), tone);
            EXPECT_TRUE(S_ISREG(ModeOf(path)));
            EXPECT_EQ(ReadAll(usersFile), otherAudio);
        }
    }
}

} // namespace
