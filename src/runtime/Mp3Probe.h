#pragma once

#include "runtime/Types.h"

namespace runtime {

// True when `bytes` begin as MP3 audio that the player's decoder accepts: mpg123 decodes a first frame that
// lies at offset 0, or right after an ID3v2 tag at offset 0, and that the header of the next frame confirms
// when the bytes go on. Leading junk that the decoder would skip to reach a frame (a page with audio behind
// it, a stray frame sync in text) is refused, and so is a body whose first frame does not come within its
// first MiB; nothing beyond that is read.
bool StartsWithMp3Audio(const ByteBuffer& bytes);

} // namespace runtime
