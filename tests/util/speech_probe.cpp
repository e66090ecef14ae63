// Speaks a text as the program does, as whatever user starts it: tests start it as an unprivileged user
// through setpriv, with a temporary folder that other users share.
//   speech_probe winhttp|inet TMPDIR TEXT CALLS
// The settings file 配置.ini beside the probe names the speech services. $TMPDIR is TMPDIR, XDG_RUNTIME_DIR
// is $VELMORA_PROBE_RUNTIME_DIR or else unset, and the player plays on out123's "test" driver. The text is
// spoken CALLS times, each playback let to end; then every playback is printed as a line "outcome frames
// trusted file", trusted being 1 when the file is, before the probe ends, a regular file of its user's with
// one name in a folder of the user's that nobody else may enter. Exit code: 0 when every playback ended, 1
// when the player was still busy, 2 for wrong arguments.

#include "runtime/Mp3Player.h"
#include "util/SpeakViaInet.h"
#include "util/SpeakViaWinHttp.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const char* OutcomeName(runtime::Mp3PlaybackRecord::Outcome outcome)
{
    using Outcome = runtime::Mp3PlaybackRecord::Outcome;
    return outcome == Outcome::Finished ? "Finished" : outcome == Outcome::Stopped ? "Stopped" : "Failed";
}

bool Trusted(const std::string& file)
{
    struct stat info;
    struct stat folder;
    const std::string parent = file.substr(0, file.rfind('/'));
    return ::lstat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
           info.st_nlink == 1 && (info.st_mode & 077) == 0 && ::lstat(parent.c_str(), &folder) == 0 &&
           S_ISDIR(folder.st_mode) && folder.st_uid == ::geteuid() && (folder.st_mode & 077) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string routine = argc > 1 ? argv[1] : "";
    if (argc != 5 || (routine != "winhttp" && routine != "inet"))
        return 2;
    ::setenv("TMPDIR", argv[2], 1);
    if (const char* runtimeDir = std::getenv("VELMORA_PROBE_RUNTIME_DIR"))
        ::setenv("XDG_RUNTIME_DIR", runtimeDir, 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
    const runtime::Text text = argv[3];
    const int calls = std::atoi(argv[4]);

    auto& player = runtime::Mp3Player::Instance();
    player.SetOutputForTesting("test");
    bool idle = true;
    for (int call = 0; call < calls && idle; ++call) {
        if (routine == "winhttp")
            util::SpeakViaWinHttp(text);
        else
            util::SpeakViaInet(text);
        // A held-up player is the fault to show: waiting longer would not mend it.
        idle = player.WaitUntilIdleForTesting(std::chrono::seconds(5));
    }
    for (const runtime::Mp3PlaybackRecord& record : player.HistoryForTesting())
        std::printf("%s %lld %d %s\n", OutcomeName(record.outcome), static_cast<long long>(record.frames),
                    Trusted(record.file) ? 1 : 0, record.file.c_str());
    std::fflush(stdout);
    return idle ? 0 : 1;
}
