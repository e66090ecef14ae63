#pragma once

#include "runtime/Types.h"

namespace util {

using runtime::ByteBuffer;

// The folder of the speech cache, with one trailing "/": $XDG_RUNTIME_DIR/velmora where that variable holds
// an absolute path, else velmora-<uid> in the temporary directory, made with mode 0700 and checked on every
// call to be the user's own and writable by nobody else. Cache names are the MD5 of a text or its audio,
// which anyone can compute: where another user holds the name, or it fails the check, a new private folder
// made in the temporary directory serves for the rest of the process (made anew when it is gone). "" when
// no private folder can be had; then nothing is cached.
runtime::Path SpeechCacheDirectory();

// The cache file named by the MD5 of `key`: the folder, 32 lower-case hex digits and ".mp3"; "" when there
// is no folder.
runtime::Path SpeechCacheFile(const ByteBuffer& key);

// Writes a cache file whole. What stands under its name and is no readable, writable file of the user's own
// with a single name (a FIFO, a folder, a link, a second name of another file) is removed first, so that
// nothing the user left there can silence a text for good. False for the empty path (no cache folder).
bool WriteSpeechCacheFile(const runtime::Path& path, const ByteBuffer& bytes);

} // namespace util
