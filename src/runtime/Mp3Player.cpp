/*
 * Runs one background thread that plays MP3 files through mpg123 and out123. Play and Stop only
 * change the shared State under its mutex: Play leaves a single pending request, and both bump a
 * generation counter. The thread takes the pending request and plays it, polling that counter
 * between slices so that a newer call cuts the sound short; each ended playback appends a record
 * to the history. The player and the thread share State through a shared_ptr, so a thread held up
 * in the output device can be detached at exit and still use it.
 */
#include "runtime/Mp3Player.h"

#include "runtime/Files.h"

#include <mpg123.h>
#include <out123.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace runtime {

namespace {

// The deleters let unique_ptr free the decoder and output handles on every return path of
// PlayRequest.
struct DecoderDeleter
{
    void operator()(mpg123_handle* handle) const { mpg123_delete(handle); }
};
struct OutputDeleter
{
    void operator()(out123_handle* handle) const { out123_del(handle); }
};

// Sample frames handed to out123_play per call; the byte size of a slice is this times frameBytes.
constexpr size_t kFramesPerSlice = 1024;

// out123_open takes null as the default driver or device, so empty settings become null.
const char* NullIfEmpty(const std::string& text)
{
    return text.empty() ? nullptr : text.c_str();
}

// How long the end of the process waits for the playback thread to leave. A thread that is only decoding
// leaves within one slice; one held up in the output device is left behind.
constexpr auto kExitGrace = std::chrono::milliseconds(100);

// One queued playback; Play has already raised count to at least 1.
struct Request
{
    Descriptor input;
    Path file;
    int count = 1;
};

struct Output
{
    std::string driver;
    std::string device;
};

} // namespace

// generation changes with every Play, Stop and the destructor; a playback keeps the value it was
// taken under and ends once the two differ. busy is true while PlayRequest runs, so busy and
// pending together tell whether anything is queued or playing.
struct Mp3Player::State
{
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle; // also told when the thread has left
    std::optional<Request> pending;
    Output output;
    std::uint64_t generation = 0;
    bool busy = false;
    bool quit = false;
    bool left = false; // the thread has returned
    std::int64_t currentFrames = 0;
    std::vector<Mp3PlaybackRecord> history;

    void Run();
    Mp3PlaybackRecord PlayRequest(const Request& request, const Output& device, std::uint64_t playGeneration);
    bool Superseded(std::uint64_t playGeneration) const;
};

Mp3Player& Mp3Player::Instance()
{
    static Mp3Player player;
    return player;
}

Mp3Player::Mp3Player() : state_(std::make_shared<State>())
{
    mpg123_init(); // a no-op on current libraries, required by old ones
    // The thread holds its own copy of the shared_ptr, so State outlives the player when the
    // thread is detached; setting left after Run returns tells the destructor that joining cannot
    // block.
    thread_ = std::thread([state = state_] {
        state->Run();
        std::lock_guard lock(state->mutex);
        state->left = true;
        state->idle.notify_all();
    });
}

Mp3Player::~Mp3Player()
{
    // Setting quit, bumping the generation and dropping the pending request stop the current sound
    // at its next check; the wait then lasts at most kExitGrace for left.
    std::unique_lock lock(state_->mutex);
    state_->quit = true;
    ++state_->generation;
    state_->pending.reset();
    state_->wake.notify_all();
    const bool left = state_->idle.wait_for(lock, kExitGrace, [this] { return state_->left; });
    lock.unlock();
    if (left)
        thread_.join();
    else
        thread_.detach(); // it ends with the process
}

void Mp3Player::Play(const Path& file, int count)
{
    // Only a regular file is opened, without waiting: a FIFO or a device under the name would hold the
    // player up for good, and with it every later sound.
    Play(OpenRegularFileForReading(file), file, count);
}

void Mp3Player::Play(Descriptor file, const Path& shownName, int count)
{
    {
        std::lock_guard lock(state_->mutex);
        // A newer request replaces one that was not yet taken, and the generation bump stops
        // whatever is playing.
        state_->pending = Request{std::move(file), shownName, count < 1 ? 1 : count};
        ++state_->generation;
    }
    state_->wake.notify_all();
}

void Mp3Player::Stop()
{
    // No notify is needed: an idle thread has nothing to do, and a playing one sees the new
    // generation at its next Superseded check.
    std::lock_guard lock(state_->mutex);
    state_->pending.reset();
    ++state_->generation;
}

void Mp3Player::SetOutputForTesting(const std::string& driver, const std::string& device)
{
    std::lock_guard lock(state_->mutex);
    state_->output = Output{driver, device};
}

bool Mp3Player::WaitUntilIdleForTesting(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(state_->mutex);
    return state_->idle.wait_for(lock, timeout, [this] { return !state_->busy && !state_->pending; });
}

std::vector<Mp3PlaybackRecord> Mp3Player::HistoryForTesting() const
{
    std::lock_guard lock(state_->mutex);
    return state_->history;
}

void Mp3Player::ClearHistoryForTesting()
{
    std::lock_guard lock(state_->mutex);
    state_->history.clear();
}

std::int64_t Mp3Player::CurrentFramesForTesting() const
{
    std::lock_guard lock(state_->mutex);
    return state_->currentFrames;
}

bool Mp3Player::State::Superseded(std::uint64_t playGeneration) const
{
    std::lock_guard lock(mutex);
    return playGeneration != generation;
}

void Mp3Player::State::Run()
{
    std::unique_lock lock(mutex);
    for (;;) {
        // quit is checked before pending, so a request still pending at shutdown is never started.
        wake.wait(lock, [this] { return quit || pending; });
        if (quit)
            return;
        Request request = std::move(*pending);
        pending.reset();
        // The output and the generation are copied under the lock, so the playback runs with them
        // as they were when the request was taken.
        const Output out = output;
        const std::uint64_t playGeneration = generation;
        busy = true;
        currentFrames = 0;
        lock.unlock();

        Mp3PlaybackRecord record = PlayRequest(request, out, playGeneration);

        // The history gets one record for each request taken, whatever its outcome, and waiters on
        // idle are told.
        lock.lock();
        busy = false;
        currentFrames = 0;
        history.push_back(std::move(record));
        idle.notify_all();
    }
}

Mp3PlaybackRecord Mp3Player::State::PlayRequest(const Request& request, const Output& device,
                                                std::uint64_t playGeneration)
{
    using Outcome = Mp3PlaybackRecord::Outcome;
    Mp3PlaybackRecord record;
    record.file = request.file;

    // The decoder reads through the descriptor and never closes it itself.
    const Descriptor& input = request.input;
    int error = MPG123_OK;
    std::unique_ptr<mpg123_handle, DecoderDeleter> decoder(mpg123_new(nullptr, &error));
    std::unique_ptr<out123_handle, OutputDeleter> out(out123_new());
    // An invalid descriptor or a failed handle returns the record with its default outcome,
    // Failed.
    if (!input.Valid() || !decoder || !out)
        return record;
    // The quiet flags keep the libraries from printing; OUT123_QUIET is added to the output's
    // existing flags instead of replacing them.
    mpg123_param(decoder.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    long flags = 0;
    out123_getparam_int(out.get(), OUT123_FLAGS, &flags);
    out123_param_int(out.get(), OUT123_FLAGS, flags | OUT123_QUIET);
    if (out123_open(out.get(), NullIfEmpty(device.driver), NullIfEmpty(device.device)) != OUT123_OK)
        return record;

    // mpg123_outblock is the largest block a single read can produce, so one buffer fits any
    // decode.
    std::vector<unsigned char> buffer(mpg123_outblock(decoder.get()));
    bool started = false;
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    std::int64_t frameBytes = 1;
    // Finished is the running outcome; every early break sets Stopped or Failed, which also ends
    // the loop over rounds.
    record.outcome = Outcome::Finished;

    for (int round = 0; round < request.count && record.outcome == Outcome::Finished; ++round) {
        // Each round rewinds the descriptor and reopens the decoder on it, so count repetitions
        // replay the same file from its start.
        if (::lseek(input.Get(), 0, SEEK_SET) != 0 ||
            mpg123_open_fd(decoder.get(), input.Get()) != MPG123_OK) {
            record.outcome = Outcome::Failed;
            break;
        }
        for (;;) {
            if (Superseded(playGeneration)) {
                out123_drop(out.get());
                record.outcome = Outcome::Stopped;
                break;
            }
            size_t done = 0;
            const int status = mpg123_read(decoder.get(), buffer.data(), buffer.size(), &done);
            // The output restarts only when the format really changes; a later round reporting the
            // same format keeps the device running. Draining before the stop lets audio buffered
            // in the old format play out.
            if (status == MPG123_NEW_FORMAT) {
                long newRate = 0;
                int newChannels = 0;
                int newEncoding = 0;
                mpg123_getformat(decoder.get(), &newRate, &newChannels, &newEncoding);
                if (!started || newRate != rate || newChannels != channels || newEncoding != encoding) {
                    if (started) {
                        out123_drain(out.get());
                        out123_stop(out.get());
                    }
                    rate = newRate;
                    channels = newChannels;
                    encoding = newEncoding;
                    started = out123_start(out.get(), rate, channels, encoding) == OUT123_OK;
                    if (!started) {
                        record.outcome = Outcome::Failed;
                        break;
                    }
                    // Bytes per sample frame: 16-bit stereo gives 2 * 2 = 4, so a slice is 4096
                    // bytes; a size that is not positive falls back to 1 so the division below
                    // stays defined.
                    frameBytes = static_cast<std::int64_t>(mpg123_encsize(encoding)) * channels;
                    if (frameBytes <= 0)
                        frameBytes = 1;
                }
            }
            // Small slices keep a Stop from waiting behind a long block on a real device.
            const size_t slice = static_cast<size_t>(frameBytes) * kFramesPerSlice;
            // Superseded is checked before each slice, and out123_drop discards buffered audio so
            // that the stop is heard at once; a play that takes 0 bytes is treated as a failure,
            // so the loop cannot spin.
            for (size_t at = 0; started && at < done;) {
                if (Superseded(playGeneration)) {
                    out123_drop(out.get());
                    record.outcome = Outcome::Stopped;
                    break;
                }
                const size_t played = out123_play(out.get(), buffer.data() + at, std::min(slice, done - at));
                if (played == 0) {
                    record.outcome = Outcome::Failed;
                    break;
                }
                at += played;
                record.frames += static_cast<std::int64_t>(played) / frameBytes;
                std::lock_guard lock(mutex);
                // currentFrames is published under the lock after every slice for
                // CurrentFramesForTesting.
                currentFrames = record.frames;
            }
            if (record.outcome != Outcome::Finished)
                break;
            // MPG123_DONE ends the round only after its last bytes were played above; any status
            // other than OK or NEW_FORMAT fails the playback.
            if (status == MPG123_DONE)
                break;
            if (status != MPG123_OK && status != MPG123_NEW_FORMAT) {
                record.outcome = Outcome::Failed;
                break;
            }
        }
        mpg123_close(decoder.get());
    }

    // An output that never started means no audio was played, so even an empty file counts as
    // Failed.
    if (!started)
        record.outcome = Outcome::Failed;
    record.rate = rate;
    record.channels = channels;
    if (started) {
        // What is still buffered belongs to this sound: a newer one (or the end) cuts it off.
        if (record.outcome == Outcome::Finished && !Superseded(playGeneration))
            out123_drain(out.get());
        else
            out123_drop(out.get());
        out123_stop(out.get());
    }
    // The output opened above is closed on every path past that point; both handles are freed by
    // their deleters.
    out123_close(out.get());
    return record;
}

} // namespace runtime
