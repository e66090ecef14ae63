#pragma once

#include "runtime/Descriptor.h"
#include "runtime/Types.h"

#include <chrono>
#include <cstdint>
#include <memory>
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
    Path file;
    Outcome outcome = Outcome::Failed;
    std::int64_t frames = 0; // sample frames handed to the output
    long rate = 0;           // of the last format the decoder reported
    int channels = 0;
};

// The one MP3 player of the process. Decoding and output run on a thread of the player's own, so Play
// returns at once; a new Play or Stop ends the sound that is playing. Failures are silent. The end of the
// process does not wait for the sound: a thread held up in the output device (opening it, or playing out
// its buffer) is left behind.
class Mp3Player
{
  public:
    static Mp3Player& Instance();

    Mp3Player(const Mp3Player&) = delete;
    Mp3Player& operator=(const Mp3Player&) = delete;

    // Stops the current sound and plays `file` `count` times in the background; a count below 1 plays it
    // once. Only a regular file is opened (links followed); anything else under the name (a FIFO, a device,
    // a folder) fails at once.
    void Play(const Path& file, int count = 1);

    // As Play, for a file the caller opened and checked: what it checked is what plays, whatever its name
    // holds meanwhile. `shownName` names it in the history.
    void Play(Descriptor file, const Path& shownName, int count = 1);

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
    // Everything the playback thread uses. The thread holds it too, so at exit it may be left to the
    // process's end instead of being waited for.
    struct State;

    Mp3Player();
    ~Mp3Player();

    std::shared_ptr<State> state_;
    std::thread thread_;
};

} // namespace runtime
