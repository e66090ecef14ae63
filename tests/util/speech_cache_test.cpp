#include "runtime/Files.h"
#include "util/SpeakViaInet.h"
#include "util/SpeakViaWinHttp.h"
#include "util/SpeechCache.h"

#include "speak_test_fixture.h"
#include "support/SmallTmpfs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>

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

// Where the speech cache is found now, as the speech routines find it; "" when there is none.
std::string CacheFolderNow()
{
    return util::SpeechCacheFolder::Open().Path();
}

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

// The runtime folder serves only when it is a folder of the user's own that nobody else may write; else, and
// when velmora cannot be had in it, velmora-<uid> in the temporary directory does. Nothing is made in a
// runtime folder that is not used.
TEST_F(SpeechCacheTest, TheCacheIsAPrivateFolderOfTheRuntimeOrTheTemporaryDirectory)
{
    constexpr uid_t kOtherUser = 12345;
    const std::string runDir = root + "/run";
    const std::string inTemp = CacheDir() + "/";
    const struct
    {
        const char* what;
        std::optional<std::string> runtimeDir; // XDG_RUNTIME_DIR, unset when none
        std::function<bool(const std::string&)> make;
        std::string expected;
    } cases[] = {
        {"the runtime folder", runDir, [](const std::string& p) { return ::mkdir(p.c_str(), 0700) == 0; },
         runDir + "/velmora/"},
        {"the runtime folder with a slash", runDir + "/",
         [](const std::string& p) { return ::mkdir(p.c_str(), 0700) == 0; }, runDir + "/velmora/"},
        {"a runtime folder others may read", runDir,
         [](const std::string& p) { return ::mkdir(p.c_str(), 0755) == 0 && ::chmod(p.c_str(), 0755) == 0; },
         runDir + "/velmora/"},
        {"no runtime folder", std::nullopt, nullptr, inTemp},
        {"an empty runtime folder", "", nullptr, inTemp},
        {"a relative runtime folder", "run",
         [](const std::string& p) { return ::mkdir(p.c_str(), 0700) == 0; }, inTemp},
        {"a missing runtime folder", runDir, nullptr, inTemp},
        {"a runtime folder everyone may write", runDir,
         [](const std::string& p) { return ::mkdir(p.c_str(), 0777) == 0 && ::chmod(p.c_str(), 0777) == 0; },
         inTemp},
        {"a runtime folder its group may write", runDir,
         [](const std::string& p) { return ::mkdir(p.c_str(), 0770) == 0 && ::chmod(p.c_str(), 0770) == 0; },
         inTemp},
        // As root after su without "-", which keeps the variable.
        {"another user's private runtime folder", runDir,
         [](const std::string& p) {
             return ::mkdir(p.c_str(), 0700) == 0 && ::chown(p.c_str(), kOtherUser, kOtherUser) == 0;
         },
         inTemp},
        {"a link to a private folder", runDir,
         [&](const std::string& p) {
             return ::mkdir((root + "/real").c_str(), 0700) == 0 &&
                    ::symlink((root + "/real").c_str(), p.c_str()) == 0;
         },
         inTemp},
        {"a file as the runtime folder", runDir,
         [](const std::string& p) { return ::close(::open(p.c_str(), O_CREAT | O_WRONLY, 0600)) == 0; },
         inTemp},
        {"velmora taken by a file in it", runDir,
         [](const std::string& p) {
             return ::mkdir(p.c_str(), 0700) == 0 &&
                    ::close(::open((p + "/velmora").c_str(), O_CREAT | O_WRONLY, 0600)) == 0;
         },
         inTemp},
        {"velmora of another user in it", runDir,
         [](const std::string& p) {
             return ::mkdir(p.c_str(), 0700) == 0 && ::mkdir((p + "/velmora").c_str(), 0700) == 0 &&
                    ::chown((p + "/velmora").c_str(), kOtherUser, kOtherUser) == 0;
         },
         inTemp},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(runDir);
        std::filesystem::remove_all(root + "/real");
        std::filesystem::remove_all(CacheDir());
        if (c.make) {
            ASSERT_TRUE(c.make(runDir));
        }
        const auto before = EntryNames(runDir);
        if (c.runtimeDir)
            setenv("XDG_RUNTIME_DIR", c.runtimeDir->c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");

        EXPECT_EQ(CacheFolderNow(), c.expected);
        EXPECT_EQ(ModeOf(c.expected) & 07777, 0700u);
        EXPECT_TRUE(S_ISDIR(ModeOf(c.expected.substr(0, c.expected.size() - 1))));
        if (c.expected == inTemp) {
            EXPECT_EQ(EntryNames(runDir), before) << "nothing is made in a runtime folder not used";
        }

        // Both routines speak through it.
        util::SpeakViaInet("abc");
        EXPECT_TRUE(util::SpeakViaWinHttp("abc"));
        EXPECT_EQ(PlayedFiles().back(), c.expected + Md5Of(tone) + ".mp3");
        std::vector<std::string> expected{Md5Of("abc") + ".mp3", Md5Of(tone) + ".mp3"};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(FilesIn(c.expected), expected);
        for (const std::string& name : expected)
            EXPECT_EQ(ModeOf(c.expected + name) & 07777, 0600u) << "readable by the user alone";
    }
    unsetenv("XDG_RUNTIME_DIR");
}

// A cache folder of the user's own that others may enter (made by hand or by another tool) is narrowed to
// 0700 and used, and a cache file of it that others may read is narrowed when it is found.
TEST_F(SpeechCacheTest, TheUsersOwnFolderOpenToOthersIsNarrowed)
{
    for (const mode_t mode : {0755, 0777, 0750}) {
        SCOPED_TRACE(mode);
        std::filesystem::remove_all(CacheDir());
        ASSERT_EQ(::mkdir(CacheDir().c_str(), mode), 0);
        ASSERT_EQ(::chmod(CacheDir().c_str(), mode), 0);
        const std::string old = CachePath("abc");
        WriteAll(old, tone);
        ASSERT_EQ(::chmod(old.c_str(), 0644), 0);

        EXPECT_EQ(CacheFolderNow(), CacheDir() + "/");
        EXPECT_EQ(ModeOf(CacheDir()) & 07777, 0700u);
        util::SpeakViaInet("abc");
        EXPECT_EQ(PlayedFiles(), std::vector<std::string>{old});
        EXPECT_EQ(ModeOf(old) & 07777, 0600u);
    }
}

// Where velmora-<uid> is taken, a new private folder serves, the same one on every call while it lasts.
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
        {"a link to a private folder", [&] { return ::symlink(elsewhere.c_str(), name.c_str()) == 0; }},
        {"another user's folder",
         [&] { return ::mkdir(name.c_str(), 0700) == 0 && ::chown(name.c_str(), 12345, 12345) == 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.take());
        const std::string folder = CacheFolderNow();
        ExpectFallback(folder, tmpDir, UserName());
        EXPECT_EQ(CacheFolderNow(), folder);

        // Both routines speak through it.
        util::SpeakViaInet("abc");
        EXPECT_EQ(PlayedFiles(), std::vector<std::string>{folder + Md5Of("abc") + ".mp3"});
        EXPECT_TRUE(util::SpeakViaWinHttp("abc"));
        EXPECT_EQ(PlayedFiles(), std::vector<std::string>{folder + Md5Of(tone) + ".mp3"});

        // Opened to others, it is narrowed again; gone, another is made.
        ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
        EXPECT_EQ(CacheFolderNow(), folder);
        EXPECT_EQ(ModeOf(folder) & 07777, 0700u);
        std::filesystem::remove_all(folder);
        const std::string next = CacheFolderNow();
        ExpectFallback(next, tmpDir, UserName());
        EXPECT_NE(next, folder);

        std::filesystem::remove_all(name);
        // Once the name is free again, it serves, and the folder made for want of it goes.
        EXPECT_EQ(CacheFolderNow(), name + "/");
        EXPECT_FALSE(std::filesystem::exists(next));
        std::filesystem::remove_all(name);
    }
}

// Every entry below a folder, by its path inside it, with its size when it is a file.
std::map<std::string, std::uintmax_t> Tree(const std::string& folder)
{
    std::map<std::string, std::uintmax_t> entries;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        entries[it->path().lexically_relative(folder).native()] =
            it->is_regular_file(error) ? it->file_size(error) : 0;
    return entries;
}

// Where the cache cannot keep the audio, its write hands back the bytes from memory, at their start: in a
// folder another user removed once it was opened (a temporary folder that is not sticky lets him remove the
// user's empty folder), and without a folder. Nothing is left in the temporary folder.
TEST_F(SpeechCacheTest, AudioTheCacheCannotKeepIsHandedBackFromMemory)
{
    const struct
    {
        const char* what;
        std::function<util::SpeechCacheFolder()> open;
    } cases[] = {
        {"a folder removed once opened",
         [&] {
             util::SpeechCacheFolder cache = util::SpeechCacheFolder::Open();
             EXPECT_EQ(::rmdir(CacheDir().c_str()), 0);
             return cache;
         }},
        {"no folder",
         [&] {
             setenv("TMPDIR", (root + "/missing").c_str(), 1);
             util::SpeechCacheFolder cache = util::SpeechCacheFolder::Open();
             setenv("TMPDIR", tmpDir.c_str(), 1);
             return cache;
         }},
    };
    const util::ByteBuffer audio = speechtest::Bytes(tone);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const util::SpeechCacheFolder cache = c.open();
        const runtime::Descriptor file = cache.WriteFileOrHoldInMemory(speechtest::Bytes("abc"), audio);
        ASSERT_TRUE(file.Valid());
        EXPECT_EQ(::lseek(file.Get(), 0, SEEK_CUR), 0);
        EXPECT_EQ(runtime::ReadFileStart(file, audio.size() + 1), audio);
        EXPECT_TRUE(FilesIn(tmpDir).empty());
    }
}

// How each playback ended, with the frames it handed to the output: "finished 11025".
std::vector<std::string> Endings(const std::vector<runtime::Mp3PlaybackRecord>& played)
{
    std::vector<std::string> endings;
    for (const auto& record : played) {
        const bool finished = record.outcome == runtime::Mp3PlaybackRecord::Outcome::Finished;
        endings.push_back((finished ? "finished " : "not finished ") + std::to_string(record.frames));
    }
    return endings;
}

// Where the cache cannot keep the service's audio, the audio that arrived whole is played whole once all the
// same, from memory: the cache is never a condition for speaking. Nothing is kept, so every call asks again,
// and nothing is left in the temporary folder. A given file still plays where it is.
TEST_F(SpeechCacheTest, AudioTheCacheCannotKeepIsPlayedWholeOnceAllTheSame)
{
    std::optional<SmallTmpfs> fullDisk;
    std::optional<MemoryDisk> readOnlyDisk;
    // Each arranges the temporary folder; "" when it did, else why it cannot be arranged here.
    const struct
    {
        const char* what;
        std::function<std::string()> arrange;
    } cases[] = {
        {"no temporary folder",
         [&] {
             setenv("TMPDIR", (root + "/missing").c_str(), 1);
             return std::string();
         }},
        {"a read-only temporary folder",
         [&] {
             readOnlyDisk.emplace(tmpDir, "tmpfs", "ro,size=65536,mode=0755");
             return readOnlyDisk->Mounted() ? std::string() : readOnlyDisk->Why();
         }},
        {"a full disk",
         [&] {
             fullDisk.emplace(tmpDir, 256 * 1024);
             if (!fullDisk->Mounted())
                 return fullDisk->Why();
             MakeCacheDir();
             return fullDisk->Fill() ? std::string() : "the disk would not fill";
         }},
        // The user cannot remove it, root neither: it is not empty.
        {"another user's non-empty folders under the cache names",
         [&] {
             MakeCacheDir();
             for (const std::string& key : {std::string("abc"), tone}) {
                 const std::string folder = CachePath(key);
                 WriteAll(folder + ".his", "his");
                 if (::mkdir(folder.c_str(), 0755) != 0 ||
                     ::rename((folder + ".his").c_str(), (folder + "/his").c_str()) != 0 ||
                     ::chown(folder.c_str(), 12345, 12345) != 0)
                     return std::string("the folders could not be placed");
             }
             return std::string();
         }},
    };
    const std::string givenFile = root + "/given.mp3";
    WriteAll(givenFile, tone);
    const std::vector<std::string> wholeOnce{"finished " + std::to_string(speechtest::kToneFrames)};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (const std::string why = c.arrange(); !why.empty())
            GTEST_SKIP() << why;
        const auto before = Tree(tmpDir);
        const std::size_t requests = server.RequestCount();

        for (int round = 0; round < 2; ++round) {
            util::SpeakViaInet("abc");
            const auto text = Playbacks();
            EXPECT_TRUE(util::SpeakViaWinHttp("abc"));
            const auto scan = Playbacks();
            util::SpeakViaInet("", false, speechtest::Bytes(tone));
            const auto given = Playbacks();
            for (const auto& played : {text, scan, given})
                EXPECT_EQ(Endings(played), wholeOnce) << "the service's whole audio, once";
        }
        EXPECT_EQ(server.RequestCount(), requests + 4) << "nothing was kept, so each text is asked for anew";
        EXPECT_EQ(Tree(tmpDir), before) << "nothing is left in the temporary folder";

        util::SpeakViaInet("", false, std::nullopt, givenFile);
        EXPECT_EQ(PlayedFiles(), std::vector<std::string>{givenFile});

        setenv("TMPDIR", tmpDir.c_str(), 1);
        fullDisk.reset();
        readOnlyDisk.reset();
        std::filesystem::remove_all(CacheDir());
    }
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
