#pragma once

#include "runtime/Types.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace runtime {

// How one playback ended, as the player's test interface reports it.
struct Mp3PlaybackRecord
{
    enum class Outcome {
        Finished, // every repetition was decoded and handed to the output
        Stopped,  // Stop() or a newer Play() ended it early
        Failed,   // the file could not be decoded or the output could not be opened
    };
    Text file;
    Outcome outcome = Outcome::Failed;
    std::int64_t frames = 0; // sample frames handed to the output
    long rate = 0;           // of the last format the decoder reported
    int channels = 0;
};

// The one MP3 player of the process. Decoding and output run on a thread of the player's own, so Play
// returns at once; a new Play or Stop ends the sound that is playing. Failures are silent.
class Mp3Player
{
  public:
    static Mp3Player& Instance();

    Mp3Player(const Mp3Player&) = delete;
    Mp3Player& operator=(const Mp3Player&) = delete;

    // Stops the current sound and plays `file` (CP936 path) `count` times in the background; a count below 1
    // plays it once.
    void Play(const Text& file, int count = 1);

    // Ends the current sound, if any, and forgets a playback that has not started yet.
    void Stop();

    // Chooses the out123 driver and device of later playbacks ("wav" with a file name, "test" with none);
    // empty texts bring back the system's default output.
    void SetOutputForTesting(const std::string& driver, const std::string& device = {});

    // Waits until nothing is pending or playing; false when `timeout` passed first.
    bool WaitUntilIdleForTesting(std::chrono::milliseconds timeout);

    // Every playback that has ended since the last clear, oldest first.
    std::vector<Mp3PlaybackRecord> HistoryForTesting() const;
    void ClearHistoryForTesting();

    // Frames handed to the output by the playback now running (0 when idle).
    std::int64_t CurrentFramesForTesting() const;

  private:
    struct Request
    {
        Text file;
        int count = 1;
    };
    struct Output
    {
        std::string driver;
        std::string device;
    };

    Mp3Player();
    ~Mp3Player();

    void Run();
    Mp3PlaybackRecord PlayRequest(const Request& request, const Output& output, std::uint64_t generation);
    bool Superseded(std::uint64_t generation) const;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::optional<Request> pending_;
    Output output_;
    std::uint64_t generation_ = 0;
    bool busy_ = false;
    bool quit_ = false;
    std::int64_t currentFrames_ = 0;
    std::vector<Mp3PlaybackRecord> history_;
    std::thread thread_;
};

} // namespace runtime
