#include "runtime/Mp3Probe.h"

#include <mpg123.h>

#include <algorithm>
#include <memory>

namespace runtime {

namespace {

constexpr std::size_t kFeedPiece = 16 * 1024;

} // namespace

bool StartsWithMp3Audio(const ByteBuffer& bytes)
{
    mpg123_init(); // a no-op on current libraries, required by old ones
    int error = MPG123_OK;
    const std::unique_ptr<mpg123_handle, decltype(&mpg123_delete)> decoder(mpg123_new(nullptr, &error),
                                                                           &mpg123_delete);
    if (!decoder)
        return false;
    // The encoder's info frame counts as the first frame (it is one) instead of being skipped, and the ID3v2
    // tag is kept raw so that its length is known.
    mpg123_param(decoder.get(), MPG123_ADD_FLAGS,
                 MPG123_QUIET | MPG123_IGNORE_INFOFRAME | MPG123_SKIP_ID3V2 | MPG123_STORE_RAW_ID3, 0.0);
    if (mpg123_open_feed(decoder.get()) != MPG123_OK)
        return false;

    const std::size_t window = std::min(bytes.size(), kMp3ProbeBytes);
    std::size_t fed = 0;
    for (;;) {
        off_t frameNumber = 0;
        unsigned char* audio = nullptr;
        size_t audioBytes = 0;
        const int status = mpg123_decode_frame(decoder.get(), &frameNumber, &audio, &audioBytes);
        if (status == MPG123_NEW_FORMAT)
            continue;
        if (status == MPG123_NEED_MORE) {
            if (fed == window)
                return false;
            const std::size_t piece = std::min(kFeedPiece, window - fed);
            if (mpg123_feed(decoder.get(), bytes.data() + fed, piece) != MPG123_OK)
                return false;
            fed += piece;
            continue;
        }
        if (status != MPG123_OK || audioBytes == 0)
            return false;
        // The decoder skips junk to reach a frame; audio has to begin where the body (or its tag) ends.
        unsigned char* v1 = nullptr;
        unsigned char* v2 = nullptr;
        size_t v1Size = 0;
        size_t v2Size = 0;
        if (mpg123_id3_raw(decoder.get(), &v1, &v1Size, &v2, &v2Size) != MPG123_OK)
            v2Size = 0;
        return mpg123_framepos(decoder.get()) == static_cast<off_t>(v2Size);
    }
}

} // namespace runtime
