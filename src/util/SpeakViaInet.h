#pragma once

#include "runtime/Types.h"

#include <optional>

namespace util {

using runtime::ByteBuffer;
using runtime::Text;

// Speaks with a cache keyed by the text: the MP3 audio of a text is fetched once, from the second endpoint
// when `source` is true or the third when false, and kept in the speech cache (SpeechCacheFolder) under the
// MD5 of the text's CP936 bytes plus ".mp3"; later calls with the same bytes play that file without a
// request. A blank text (only ASCII and full-width spaces) hands over to `audio` (played through the cache
// under the MD5 of its bytes), else to an existing `mp3File` played where it is. With `saveDirectory` (an
// existing directory; a "/" is appended to the caller's variable when missing) a copy of the audio is left
// there as the text plus ".mp3", or "音频数据.mp3" for given bytes. Only the whole body of a 2xx answer,
// fetched within the limits of SpeechRequestLimits, that is MP3 audio (runtime::StartsWithMp3Audio) is
// audio: anything else, a network's sign-in page included, is cached, copied and played nowhere, and the
// next call asks again. A text's cache file counts only when it is a regular file of the user's own with a
// single name that is MP3 audio by the same check (given audio's, when it is a non-empty file of that kind);
// anything else under the name is asked for again and replaced, and is never played. What plays is the file
// that was checked or written, never its name opened again; audio the cache cannot keep (no cache folder, a
// full disk) plays from memory, and a text's is asked for again next time. A text that is no plain file name
// gets no copy. Failures are silent.
void SpeakViaInet(const Text& text = {}, bool source = false,
                  const std::optional<ByteBuffer>& audio = std::nullopt, const runtime::Path& mp3File = {},
                  runtime::Path* saveDirectory = nullptr);

} // namespace util
