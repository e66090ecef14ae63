#pragma once

#include "runtime/Types.h"

#include <optional>

namespace util {

using runtime::Text;

// Speaks `text` (CP936) through the first speech endpoint: fetches its MP3 audio, stores it in the speech
// cache (SpeechCacheFolder) under the MD5 of the received bytes plus ".mp3" and, once it is written whole,
// plays the file it wrote once. With `file`, the audio goes to that file instead and nothing is played.
// Blocks for the request, which has the limits of SpeechRequestLimits. True when the audio was written; false
// when no audio came back (no host set, a failed or incomplete request, a status other than 2xx, a body that
// is not MP3 audio, such as a network's sign-in page or nothing) or the write failed, and then nothing is
// played. Nothing is reported.
bool SpeakViaWinHttp(const Text& text, const std::optional<runtime::Path>& file = std::nullopt);

} // namespace util
