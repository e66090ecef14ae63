#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

constexpr auto kPlayerWait = std::chrono::seconds(20);

// The committed MP3 fixture: a short real tone (scripts/make-mp3-fixture.sh).
std::string ToneMp3();

// While it lives: $TMPDIR (the speech cache) is the given directory and the MP3 player plays on out123's
// "test" driver, stopped and with an empty history at the start. Afterwards the player is stopped and
// $TMPDIR is as it was.
class SpeechPlayback
{
  public:
    explicit SpeechPlayback(const std::string& cacheDirectory);
    ~SpeechPlayback();
    SpeechPlayback(const SpeechPlayback&) = delete;
    SpeechPlayback& operator=(const SpeechPlayback&) = delete;

    // Waits until the player is idle; the files it played since the last call, in order.
    static std::vector<std::string> PlayedFiles();

  private:
    std::optional<std::string> previousTmpDir_;
};

} // namespace testsupport
