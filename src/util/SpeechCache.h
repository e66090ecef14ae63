#pragma once

#include "runtime/Descriptor.h"
#include "runtime/Types.h"

namespace util {

using runtime::ByteBuffer;

// The speech cache: MP3 files named by the MD5 of a text or of its audio, which anyone can compute, so they
// live in a folder that only the user can write. The folder is opened once for each use and checked on what
// was opened; the look-up, the write and the playback all work inside that open folder, never through its
// name again, so whoever may rename entries beside it gains nothing by swapping it.
//
// The cache only saves a later request; it is never a condition for speaking. Audio that arrived whole is
// played whole even where the cache cannot keep it (no usable folder, a full disk, a name that cannot be
// cleared): then from a file in memory, which leaves nothing behind.
//
// Where it lies, first that can serve:
// - velmora in $XDG_RUNTIME_DIR, when that variable is an absolute path to a folder (not a link) of the
//   user's own that nobody else may write;
// - velmora-<uid> in the temporary directory;
// - where another user holds that name, a new folder velmora-<uid>-XXXXXX there, kept for the rest of the
//   process (made anew when it is gone) and removed with its files when the process ends.
// The chosen folder must be the user's own; wider modes than 0700 are narrowed to it.
class SpeechCacheFolder
{
  public:
    // The folder for one use; not Valid() when no private folder can be had (then nothing is cached, and
    // audio plays from memory).
    static SpeechCacheFolder Open();

    bool Valid() const { return folder_.Valid(); }

    // Where the folder was found, with one trailing "/"; "" when not Valid(). For showing only.
    const runtime::Path& Path() const { return path_; }

    // The cache file's name for `key`: 32 lower-case hex digits of its MD5 and ".mp3".
    static runtime::Path FileName(const ByteBuffer& key);

    // The cache file of `key`, open for reading, when it is a regular file of the user's own with a single
    // name; no descriptor for anything else.
    runtime::Descriptor OpenFile(const ByteBuffer& key) const;

    // The cache file of `key` as written whole with `bytes`, readable by the user alone and open for reading;
    // where the cache cannot keep it, the bytes in memory (runtime::MemoryFile), so that what arrived still
    // plays. No descriptor only when neither can be had. What stands under its name is replaced, an empty
    // folder included, so that nothing left there can silence a text for good.
    runtime::Descriptor WriteFileOrHoldInMemory(const ByteBuffer& key, const ByteBuffer& bytes) const;

  private:
    runtime::Descriptor folder_;
    runtime::Path path_;
};

} // namespace util
