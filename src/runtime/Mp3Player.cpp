#include "runtime/Mp3Player.h"

#include "runtime/Encoding.h"

#include <mpg123.h>
#include <out123.h>

#include <algorithm>

namespace runtime {

namespace {

struct DecoderDeleter
{
    void operator()(mpg123_handle* handle) const { mpg123_delete(handle); }
};
struct OutputDeleter
{
    void operator()(out123_handle* handle) const { out123_del(handle); }
};

constexpr size_t kFramesPerSlice = 1024;

const char* NullIfEmpty(const std::string& text)
{
    return text.empty() ? nullptr : text.c_str();
}

} // namespace

Mp3Player& Mp3Player::Instance()
{
    static Mp3Player player;
    return player;
}

Mp3Player::Mp3Player()
{
    mpg123_init(); // a no-op on current libraries, required by old ones
    thread_ = std::thread([this] { Run(); });
}

Mp3Player::~Mp3Player()
{
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
        ++generation_;
        pending_.reset();
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void Mp3Player::Play(const Text& file, int count)
{
    {
        std::lock_guard lock(mutex_);
        pending_ = Request{file, count < 1 ? 1 : count};
        ++generation_;
    }
    wake_.notify_all();
}

void Mp3Player::Stop()
{
    std::lock_guard lock(mutex_);
    pending_.reset();
    ++generation_;
}

void Mp3Player::SetOutputForTesting(const std::string& driver, const std::string& device)
{
    std::lock_guard lock(mutex_);
    output_ = Output{driver, device};
}

bool Mp3Player::WaitUntilIdleForTesting(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    return idle_.wait_for(lock, timeout, [this] { return !busy_ && !pending_; });
}

std::vector<Mp3PlaybackRecord> Mp3Player::HistoryForTesting() const
{
    std::lock_guard lock(mutex_);
    return history_;
}

void Mp3Player::ClearHistoryForTesting()
{
    std::lock_guard lock(mutex_);
    history_.clear();
}

std::int64_t Mp3Player::CurrentFramesForTesting() const
{
    std::lock_guard lock(mutex_);
    return currentFrames_;
}

bool Mp3Player::Superseded(std::uint64_t generation) const
{
    std::lock_guard lock(mutex_);
    return generation != generation_;
}

void Mp3Player::Run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return quit_ || pending_; });
        if (quit_)
            return;
        const Request request = std::move(*pending_);
        pending_.reset();
        const Output output = output_;
        const std::uint64_t generation = generation_;
        busy_ = true;
        currentFrames_ = 0;
        lock.unlock();

        Mp3PlaybackRecord record = PlayRequest(request, output, generation);

        lock.lock();
        busy_ = false;
        currentFrames_ = 0;
        history_.push_back(std::move(record));
        idle_.notify_all();
    }
}

Mp3PlaybackRecord Mp3Player::PlayRequest(const Request& request, const Output& output,
                                         std::uint64_t generation)
{
    using Outcome = Mp3PlaybackRecord::Outcome;
    Mp3PlaybackRecord record;
    record.file = request.file;

    const std::string path = Utf8FromCp936(request.file);
    int error = MPG123_OK;
    std::unique_ptr<mpg123_handle, DecoderDeleter> decoder(mpg123_new(nullptr, &error));
    std::unique_ptr<out123_handle, OutputDeleter> out(out123_new());
    if (path.empty() || !decoder || !out)
        return record;
    mpg123_param(decoder.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    long flags = 0;
    out123_getparam_int(out.get(), OUT123_FLAGS, &flags);
    out123_param_int(out.get(), OUT123_FLAGS, flags | OUT123_QUIET);
    if (out123_open(out.get(), NullIfEmpty(output.driver), NullIfEmpty(output.device)) != OUT123_OK)
        return record;

    std::vector<unsigned char> buffer(mpg123_outblock(decoder.get()));
    bool started = false;
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    std::int64_t frameBytes = 1;
    record.outcome = Outcome::Finished;

    for (int round = 0; round < request.count && record.outcome == Outcome::Finished; ++round) {
        if (mpg123_open(decoder.get(), path.c_str()) != MPG123_OK) {
            record.outcome = Outcome::Failed;
            break;
        }
        for (;;) {
            if (Superseded(generation)) {
                out123_drop(out.get());
                record.outcome = Outcome::Stopped;
                break;
            }
            size_t done = 0;
            const int status = mpg123_read(decoder.get(), buffer.data(), buffer.size(), &done);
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
                    frameBytes = static_cast<std::int64_t>(mpg123_encsize(encoding)) * channels;
                    if (frameBytes <= 0)
                        frameBytes = 1;
                }
            }
            // Small slices keep a Stop from waiting behind a long block on a real device.
            const size_t slice = static_cast<size_t>(frameBytes) * kFramesPerSlice;
            for (size_t at = 0; started && at < done;) {
                if (Superseded(generation)) {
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
                std::lock_guard lock(mutex_);
                currentFrames_ = record.frames;
            }
            if (record.outcome != Outcome::Finished)
                break;
            if (status == MPG123_DONE)
                break;
            if (status != MPG123_OK && status != MPG123_NEW_FORMAT) {
                record.outcome = Outcome::Failed;
                break;
            }
        }
        mpg123_close(decoder.get());
    }

    if (!started)
        record.outcome = Outcome::Failed;
    record.rate = rate;
    record.channels = channels;
    if (started) {
        if (record.outcome == Outcome::Finished)
            out123_drain(out.get());
        out123_stop(out.get());
    }
    out123_close(out.get());
    return record;
}

} // namespace runtime
