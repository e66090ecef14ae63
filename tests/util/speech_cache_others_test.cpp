// The temporary folder is shared: another user can place anything under any name in it, the speech cache's
// names included, since they are the MD5 of a text or of its audio. Whatever he places, both speech
// routines, run as an unprivileged user, must speak the service's audio at once, through no link, and
// leave everything that is not their own as it was.

#include "runtime/Files.h"
#include "speak_test_fixture.h"
#include "support/ProbeCopy.h"
#include "support/SmallTmpfs.h"
#include "util/FileWriteProbe.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using speechtest::Md5Of;
using speechtest::ReadAll;
using speechtest::WriteAll;

constexpr uid_t kOtherUser = 12345; // plants the entries; needs no account
// The doubled tone another user plants decodes to twice the tone's frames.
using testsupport::kToneFrames;

struct Playback
{
    std::string outcome;
    std::int64_t frames = 0;
    bool trusted = false; // the probe found it a file of the user's own in a folder of the user's alone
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
                                               const std::string& text, int calls,
                                               std::chrono::seconds deadline = std::chrono::seconds(20),
                                               const std::string& runtimeDir = {}) const
    {
        std::string output;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (!runtimeDir.empty())
            environment.insert(QStringLiteral("VELMORA_PROBE_RUNTIME_DIR"), Q(runtimeDir));
        const std::optional<bool> idle =
            user_.Run({Q(probe_.Path()), Q(routine), Q(tmpDir), Q(text), QString::number(calls)}, deadline,
                      &output, environment);
        if (idle != true) {
            ADD_FAILURE() << (idle ? "the player was held up" : "the probe did not end") << "; it played:\n"
                          << output;
            return std::nullopt;
        }
        std::vector<Playback> playbacks;
        std::istringstream lines(output);
        for (Playback p;
             lines >> p.outcome >> p.frames >> p.trusted && std::getline(lines >> std::ws, p.file);)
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
                        EXPECT_TRUE(p.trusted) << "played from a file of the user's own in a private folder";
                    }
                    EXPECT_EQ(server_.RequestCount(), requests + routine.requests);
                }
                EXPECT_EQ(Snapshot(shared, nobody_.Id()), before) << "the shared folder holds nothing new";
                for (const std::string& name : EntryNames(shared))
                    EXPECT_FALSE(name.starts_with(privateName + "-"))
                        << "a folder made for want of " << privateName << " is left: " << name;
                EXPECT_EQ(ReadAll(usersFile), otherAudio) << "the user's file is unchanged";
            }
        }
    }
}

// A runtime folder of the user's own that the user may not write in: the cache is velmora-<uid> in the
// temporary folder, and the runtime folder stays as it was.
TEST_F(SpeechCacheOfOthersTest, ARuntimeFolderTheUserCannotWriteIsPassedOver)
{
    const std::string runtimeDir = folder_.FilePath("run");
    ASSERT_EQ(::mkdir(runtimeDir.c_str(), 0500), 0);
    ASSERT_EQ(::chown(runtimeDir.c_str(), nobody_.Id(), nobody_.Id()), 0);
    const std::string shared = SharedFolder(0);

    const auto played = speech_.Speak("inet", shared, "abc", 1, std::chrono::seconds(20), runtimeDir);

    ASSERT_TRUE(played);
    ASSERT_EQ(played->size(), 1u);
    EXPECT_EQ(played->front().file,
              shared + "/velmora-" + std::to_string(nobody_.Id()) + "/" + Md5Of("abc") + ".mp3");
    EXPECT_EQ(played->front().frames, kToneFrames);
    EXPECT_TRUE(EntryNames(runtimeDir).empty());
}

// A temporary folder the user may not write, or one whose disk is full: the cache keeps nothing, yet every
// call plays the service's whole audio, from memory, and the folder holds nothing new.
TEST_F(SpeechCacheOfOthersTest, WhereTheCacheCannotKeepTheAudioItIsPlayedAllTheSame)
{
    std::optional<SmallTmpfs> disk;
    // Each makes the temporary folder; "" when it did, else why it cannot be made here.
    const struct
    {
        const char* what;
        std::function<std::string(const std::string& folder)> make;
    } folders[] = {
        {"a folder of root's",
         [](const std::string& folder) {
             return ::mkdir(folder.c_str(), 0755) == 0 ? std::string() : "cannot make " + folder;
         }},
        {"a full disk everyone may write",
         [&](const std::string& folder) {
             if (::mkdir(folder.c_str(), 0755) != 0)
                 return "cannot make " + folder;
             disk.emplace(folder, 256 * 1024);
             if (!disk->Mounted())
                 return disk->Why();
             return ::chmod(folder.c_str(), 01777) == 0 && disk->Fill() ? std::string()
                                                                        : "the disk would not fill";
         }},
    };
    const std::string ownName = "velmora-" + std::to_string(nobody_.Id());
    int n = 0;
    for (const auto& folder : folders) {
        for (const char* routine : {"winhttp", "inet"}) {
            SCOPED_TRACE(std::string(routine) + " in " + folder.what);
            const std::string shared = folder_.FilePath("unkept-" + std::to_string(++n));
            if (const std::string why = folder.make(shared); !why.empty())
                GTEST_SKIP() << why;
            const auto before = Snapshot(shared, nobody_.Id());
            const std::size_t requests = server_.RequestCount();

            const auto played = speech_.Speak(routine, shared, "abc", 2);

            ASSERT_TRUE(played);
            EXPECT_EQ(played->size(), 2u);
            for (const Playback& p : *played) {
                EXPECT_EQ(p.outcome, "Finished");
                EXPECT_EQ(p.frames, kToneFrames) << "the service's whole audio";
            }
            EXPECT_EQ(server_.RequestCount(), requests + 2) << "nothing was kept, so each call asks anew";
            EXPECT_EQ(Snapshot(shared, nobody_.Id()), before) << "the folder holds nothing new";
            EXPECT_TRUE(EntryNames(shared + "/" + ownName).empty()) << "the cache keeps nothing";
            disk.reset();
        }
    }
}

// In a temporary folder that is not sticky, another user may rename the user's cache folder at any moment and
// put a folder of his there, holding links to a file of the user's or his own audio under the coming cache
// names. Whenever he does it, no file of the user's or of his changes, nothing is written into his folder,
// and every call plays the service's whole audio.
TEST_F(SpeechCacheOfOthersTest, AFolderSwappedUnderItsNameIsNeverUsed)
{
    const AsUser other(kOtherUser);
    ProbeCopy swapper(other, VELMORA_FOLDER_SWAPPER, "folder_swapper");
    if (!swapper.Unavailable().empty())
        GTEST_SKIP() << swapper.Unavailable();
    const std::string shared = folder_.FilePath("open-tmp");
    ASSERT_EQ(::mkdir(shared.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 0777), 0); // no sticky bit: anyone may rename anything in it
    const std::string hisAudio = folder_.FilePath("his.mp3");
    WriteAll(hisAudio, otherAudio_);
    ASSERT_EQ(::chmod(hisAudio.c_str(), 0644), 0);
    const std::string text = "abc";
    const std::string privateName = "velmora-" + std::to_string(nobody_.Id());

    const std::unique_ptr<QProcess> swapping = other.Start(
        {QString::fromStdString(swapper.Path()), QString::fromStdString(shared),
         QString::fromStdString(privateName), QString::fromStdString(UsersFile()),
         QString::fromStdString(hisAudio), QStringLiteral("60"),
         QString::fromStdString(Md5Of(tone_) + ".mp3"), QString::fromStdString(Md5Of(text) + ".mp3")});
    ASSERT_TRUE(swapping->waitForStarted());
    for (int wait = 0; wait < 500 && !std::filesystem::exists(shared + "/his-audio"); ++wait)
        ::usleep(10000);

    std::vector<Playback> played;
    for (const char* routine : {"winhttp", "inet"}) {
        SCOPED_TRACE(routine);
        if (const auto calls = speech_.Speak(routine, shared, text, 100, std::chrono::seconds(120)))
            played.insert(played.end(), calls->begin(), calls->end());
    }
    WriteAll(shared + "/stop", "");
    std::string swaps;
    ASSERT_EQ(AsUser::Wait(*swapping, std::chrono::seconds(70), &swaps), true);
    std::cout << "[          ] " << QByteArray::fromStdString(swaps).trimmed().toStdString()
              << " swaps while the user spoke\n";

    EXPECT_EQ(played.size(), 200u);
    int wrong = 0;
    for (const Playback& p : played)
        wrong += p.outcome != "Finished" || p.frames != kToneFrames;
    EXPECT_EQ(wrong, 0) << "calls that did not play the service's whole audio";
    EXPECT_TRUE(ReadAll(UsersFile()) == otherAudio_) << "the user's file is unchanged";
    for (const char* his : {"his-links", "his-audio"}) {
        SCOPED_TRACE(his);
        const std::string folder = shared + "/" + his;
        EXPECT_EQ(EntryNames(folder).size(), 2u) << "nothing is added to his folder";
        for (const std::string& name : EntryNames(folder)) {
            struct stat info;
            ASSERT_EQ(::lstat((folder + "/" + name).c_str(), &info), 0);
            EXPECT_EQ(info.st_uid, kOtherUser) << name;
            if (S_ISREG(info.st_mode))
                EXPECT_TRUE(ReadAll(folder + "/" + name) == otherAudio_) << name << " is unchanged";
            else
                EXPECT_TRUE(S_ISLNK(info.st_mode)) << name;
        }
    }
}
