#pragma once

#include "runtime/Mp3Player.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

constexpr auto kPlayerWait = std::chrono::seconds(20);

// The committed MP3 fixture: a short real tone (scripts/make-mp3-fixture.sh).
std::string ToneMp3();
// The sample frames it decodes to.
constexpr std::int64_t kToneFrames = 11025;

// While it lives: $TMPDIR is the given directory, XDG_RUNTIME_DIR is unset (so the speech cache is the
// folder velmora-<uid> in $TMPDIR) and the MP3 player plays on out123's "test" driver, stopped and with an
// empty history at the start. Afterwards the player is stopped and both variables are as they were.
class SpeechPlayback
{
  public:
    explicit SpeechPlayback(const std::string& tmpDirectory);
    ~SpeechPlayback();
    SpeechPlayback(const SpeechPlayback&) = delete;
    SpeechPlayback& operator=(const SpeechPlayback&) = delete;

    // Waits until the player is idle; the files it played since the last call, in order.
    static std::vector<std::string> PlayedFiles();
    // As PlayedFiles, with how each playback ended.
    static std::vector<runtime::Mp3PlaybackRecord> Playbacks();

  private:
    std::optional<std::string> previousTmpDir_;
    std::optional<std::string> previousRuntimeDir_;
};

} // namespace testsupport
