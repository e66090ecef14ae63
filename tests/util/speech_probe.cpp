// Speaks a text as the program does, as whatever user starts it: tests start it as an unprivileged user
// through setpriv, with a temporary folder that other users share.
//   speech_probe winhttp|inet TMPDIR TEXT CALLS
// The settings file 配置.ini beside the probe names the speech services. $TMPDIR is TMPDIR, XDG_RUNTIME_DIR
// is unset, and the player plays on out123's "test" driver. The text is spoken CALLS times, each playback let
// to end; then every playback is printed as a line "outcome frames file".
// Exit code: 0 when every playback ended, 1 when the player was still busy, 2 for wrong arguments.

#include "runtime/Mp3Player.h"
#include "util/SpeakViaInet.h"
#include "util/SpeakViaWinHttp.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const char* OutcomeName(runtime::Mp3PlaybackRecord::Outcome outcome)
{
    using Outcome = runtime::Mp3PlaybackRecord::Outcome;
    return outcome == Outcome::Finished ? "Finished" : outcome == Outcome::Stopped ? "Stopped" : "Failed";
}

} // namespace

int main(int argc, char** argv)
{
    const std::string routine = argc > 1 ? argv[1] : "";
    if (argc != 5 || (routine != "winhttp" && routine != "inet"))
        return 2;
    ::setenv("TMPDIR", argv[2], 1);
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
        std::printf("%s %lld %s\n", OutcomeName(record.outcome), static_cast<long long>(record.frames),
                    record.file.c_str());
    std::fflush(stdout);
    return idle ? 0 : 1;
}
