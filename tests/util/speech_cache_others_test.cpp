// The temporary folder is shared: another user can place anything under any name in it, the speech cache's
// names included, since they are the MD5 of a text or of its audio. Whatever he places, both speech
// routines, run as an unprivileged user, must speak the service's audio at once, through no link, and
// leave everything that is not their own as it was.

#include "runtime/Files.h"
#include "speak_test_fixture.h"
#include "support/ProbeCopy.h"
#include "util/FileWriteProbe.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using speechtest::Md5Of;
using speechtest::ReadAll;
using speechtest::WriteAll;

constexpr uid_t kOtherUser = 12345; // plants the entries; needs no account
// tests/data/tone.mp3 decodes to exactly this many frames; the doubled tone another user plants to twice.
constexpr std::int64_t kToneFrames = 11025;

struct Playback
{
    std::string outcome;
    std::int64_t frames = 0;
    std::string file;
};

// The speech probe (speech_probe.cpp) run as another user, with its settings file beside it.
class SpeechProbe
{
  public:
    SpeechProbe(const AsUser& user, const std::map<std::string, std::string>& settings)
        : user_(user), probe_(user, VELMORA_SPEECH_PROBE, "speech_probe")
    {
        if (!probe_.Unavailable().empty())
            return;
        std::string text;
        for (const auto& [name, value] : settings)
            text += "[" + name + "]\r\n" + name + "=" + value + "\r\n";
        const std::string file = probe_.Folder() + "/\xE9\x85\x8D\xE7\xBD\xAE.ini"; // 配置.ini
        WriteAll(file, text);
        ::chmod(file.c_str(), 0644);
    }

    const std::string& Unavailable() const { return probe_.Unavailable(); }

    // Speaks `text` `calls` times through the routine ("winhttp" or "inet") with $TMPDIR as given; every
    // playback, or nullopt when the probe did not end within the deadline or its player was held up.
    std::optional<std::vector<Playback>> Speak(const std::string& routine, const std::string& tmpDir,
                                               const std::string& text, int calls) const
    {
        std::string output;
        const std::optional<bool> idle =
            user_.Run({Q(probe_.Path()), Q(routine), Q(tmpDir), Q(text), QString::number(calls)},
                      std::chrono::seconds(20), &output);
        if (idle != true) {
            ADD_FAILURE() << (idle ? "the player was held up" : "the probe did not end") << "; it played:\n"
                          << output;
            return std::nullopt;
        }
        std::vector<Playback> playbacks;
        std::istringstream lines(output);
        for (Playback p; lines >> p.outcome >> p.frames && std::getline(lines >> std::ws, p.file);)
            playbacks.push_back(p);
        return playbacks;
    }

  private:
    static QString Q(const std::string& bytes) { return QString::fromStdString(bytes); }

    const AsUser& user_;
    ProbeCopy probe_;
};

struct EntryState
{
    mode_t mode = 0;
    uid_t owner = 0;
    off_t size = 0;
    bool operator==(const EntryState&) const = default;
};

bool IsOwnPrivateFolder(const std::string& path, uid_t user)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == user &&
           (info.st_mode & 077) == 0;
}

// Every entry below the shared folder but the user's own private folders, as lstat sees it.
std::map<std::string, EntryState> Snapshot(const std::string& shared, uid_t user)
{
    std::map<std::string, EntryState> entries;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(shared, error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        const std::string path = it->path().native();
        if (it.depth() == 0 &&
            it->path().filename().native().starts_with("velmora-" + std::to_string(user)) &&
            IsOwnPrivateFolder(path, user)) {
            it.disable_recursion_pending();
            continue;
        }
        struct stat info;
        if (::lstat(path.c_str(), &info) == 0)
            entries[path] = {info.st_mode, info.st_uid, S_ISREG(info.st_mode) ? info.st_size : 0};
    }
    return entries;
}

class SpeechCacheOfOthersTest : public AsUnprivilegedUserTest
{
  protected:
    void SetUp() override
    {
        AsUnprivilegedUserTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (!speech_.Unavailable().empty())
            GTEST_SKIP() << speech_.Unavailable();
        for (const char* path : {"/gettts", "/text2audio", "/V2/Http.svc/Speak"})
            server_.Respond(path, 200, tone_, "audio/mpeg");
        // A file of the user's holding other audio, which links of another user point to.
        const std::string home = folder_.FilePath("home");
        ASSERT_EQ(::mkdir(home.c_str(), 0755), 0);
        ASSERT_EQ(::chown(home.c_str(), nobody_.Id(), nobody_.Id()), 0);
        WriteAll(UsersFile(), otherAudio_);
        ASSERT_EQ(::chown(UsersFile().c_str(), nobody_.Id(), nobody_.Id()), 0);
    }

    std::string UsersFile() const { return folder_.FilePath("home/notes.mp3"); }

    // A new folder of root's that everyone may write, as /tmp.
    std::string SharedFolder(int n) const
    {
        const std::string path = folder_.FilePath("tmp-" + std::to_string(n));
        EXPECT_EQ(::mkdir(path.c_str(), 0700), 0);
        EXPECT_EQ(::chmod(path.c_str(), 01777), 0);
        return path;
    }

    std::string tone_ = speechtest::ToneMp3();
    std::string otherAudio_ = tone_ + tone_;
    testsupport::LocalHttpServer server_;
    SpeechProbe speech_{nobody_,
                        {{"TranslationSpeechHostSetting", "127.0.0.1:" + std::to_string(server_.Port())},
                         {"TtsSpeechHostSetting", "127.0.0.1:" + std::to_string(server_.Port())},
                         {"TranslatorSpeakHostSetting", "127.0.0.1:" + std::to_string(server_.Port())},
                         {"TranslatorAppIdSetting", "0123456789ABCDEF0123456789ABCDEF01234567"}}};
};

bool Give(const std::string& path, uid_t owner)
{
    return ::lchown(path.c_str(), owner, owner) == 0;
}

} // namespace

TEST_F(SpeechCacheOfOthersTest, NothingAnotherUserPlacesSilencesBlocksOrMisleadsTheSpeech)
{
    const std::string usersFile = UsersFile();
    const std::string otherAudio = otherAudio_;
    const struct
    {
        const char* what;
        std::function<bool(const std::string&)> plant;
    } entries[] = {
        {"nothing", [](const std::string&) { return true; }},
        {"a file of his with other audio",
         [&](const std::string& p) {
             WriteAll(p, otherAudio);
             return Give(p, kOtherUser);
         }},
        {"a FIFO",
         [](const std::string& p) { return ::mkfifo(p.c_str(), 0644) == 0 && Give(p, kOtherUser); }},
        {"a folder",
         [](const std::string& p) { return ::mkdir(p.c_str(), 0755) == 0 && Give(p, kOtherUser); }},
        {"a link to a file of the user's",
         [&](const std::string& p) {
             return ::symlink(usersFile.c_str(), p.c_str()) == 0 && Give(p, kOtherUser);
         }},
        {"a link to /dev/zero",
         [](const std::string& p) { return ::symlink("/dev/zero", p.c_str()) == 0 && Give(p, kOtherUser); }},
        // Where hard links to others' files are allowed (fs.protected_hardlinks off).
        {"a second name of a file of the user's",
         [&](const std::string& p) { return ::link(usersFile.c_str(), p.c_str()) == 0; }},
    };
    const std::string privateName = "velmora-" + std::to_string(nobody_.Id());
    const struct
    {
        const char* where;
        std::function<std::string(const std::string& shared, const std::string& cacheName)> place;
    } places[] = {
        {"under the cache name in the shared folder",
         [](const std::string& shared, const std::string& cacheName) { return shared + "/" + cacheName; }},
        {"under the name of the user's private folder",
         [&](const std::string& shared, const std::string&) { return shared + "/" + privateName; }},
        {"in a folder of his under the name of the user's private folder",
         [&](const std::string& shared, const std::string& cacheName) {
             const std::string folder = shared + "/" + privateName;
             EXPECT_EQ(::mkdir(folder.c_str(), 0700), 0);
             EXPECT_TRUE(Give(folder, kOtherUser));
             EXPECT_EQ(::chmod(folder.c_str(), 0777), 0);
             return folder + "/" + cacheName;
         }},
    };
    const std::string text = "abc";
    const struct
    {
        const char* routine;
        std::string cacheName; // the MD5 of what the routine names its file by
        std::size_t requests;  // for two calls
    } routines[] = {
        {"winhttp", Md5Of(tone_) + ".mp3", 2},
        {"inet", Md5Of(text) + ".mp3", 1}, // the second call finds the cache
    };

    int n = 0;
    for (const auto& routine : routines) {
        for (const auto& place : places) {
            for (const auto& entry : entries) {
                SCOPED_TRACE(std::string(routine.routine) + ": " + entry.what + " " + place.where);
                const std::string shared = SharedFolder(++n);
                ASSERT_TRUE(entry.plant(place.place(shared, routine.cacheName)));
                const auto before = Snapshot(shared, nobody_.Id());
                const std::size_t requests = server_.RequestCount();

                const auto played = speech_.Speak(routine.routine, shared, text, 2);

                if (played) {
                    EXPECT_EQ(played->size(), 2u);
                    for (const Playback& p : *played) {
                        SCOPED_TRACE(p.file);
                        EXPECT_EQ(p.outcome, "Finished");
                        EXPECT_EQ(p.frames, kToneFrames) << "the service's audio";
                        // Played from a file of the user's own, in a folder only the user can write.
                        struct stat info
                        {
                        };
                        EXPECT_EQ(::lstat(p.file.c_str(), &info), 0);
                        EXPECT_TRUE(S_ISREG(info.st_mode));
                        EXPECT_EQ(info.st_uid, nobody_.Id());
                        EXPECT_EQ(info.st_nlink, 1u);
                        EXPECT_TRUE(
                            IsOwnPrivateFolder(std::filesystem::path(p.file).parent_path(), nobody_.Id()));
                    }
                    EXPECT_EQ(server_.RequestCount(), requests + routine.requests);
                }
                EXPECT_EQ(Snapshot(shared, nobody_.Id()), before) << "the shared folder holds nothing new";
                EXPECT_EQ(ReadAll(usersFile), otherAudio) << "the user's file is unchanged";
            }
        }
    }
}
