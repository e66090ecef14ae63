#pragma once

#include "runtime/Types.h"

#include <cstddef>

namespace runtime {

// How many bytes from the start StartsWithMp3Audio looks at: room for an ID3v2 tag with a picture in it
// before the first frame. Audio that starts any later is no answer of a speech service.
constexpr std::size_t kMp3ProbeBytes = std::size_t{1} << 20;

// True when `bytes` begin as MP3 audio that the player's decoder accepts: mpg123 decodes a first frame that
// lies at offset 0, or right after an ID3v2 tag at offset 0, and the header of the next frame confirms it.
// So bytes that end with their first frame are refused: a single frame is no spoken text, and nothing tells
// it from a chance frame header. Leading junk that the decoder would skip to reach a frame (a page with audio
// behind it, a stray frame sync in text) is refused, and so is a body whose first frame is not confirmed
// within its first kMp3ProbeBytes; nothing beyond that is read.
bool StartsWithMp3Audio(const ByteBuffer& bytes);

} // namespace runtime
