#pragma once

#include "runtime/Types.h"

#include <optional>

namespace util {

using runtime::Text;

// Speaks `text` (CP936) through the first speech endpoint: fetches its MP3 audio, stores it in the speech
// cache (SpeechCacheFolder) under the MD5 of the received bytes plus ".mp3" and plays it once: the file it
// wrote or, where the cache cannot keep it, the audio from memory. With `file`, the audio goes to that file
// instead and nothing is played. Blocks for the request, which has the limits of SpeechRequestLimits. True
// when the audio plays (or, with `file`, was written); false when no audio came back (no host set, a failed
// or incomplete request, a status other than 2xx, a body that is not MP3 audio, such as a network's sign-in
// page or nothing) or `file` could not be written, and then nothing is played. Nothing is reported.
bool SpeakViaWinHttp(const Text& text, const std::optional<runtime::Path>& file = std::nullopt);

} // namespace util
