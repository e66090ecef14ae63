#pragma once

#include "runtime/Descriptor.h"
#include "runtime/Types.h"

#include <cstddef>
#include <functional>
#include <limits>
#include <optional>

// Whole-file access on file-system paths.
//
// Every file the program writes is replaced whole: the bytes go to a new temporary file in the same
// directory, which is flushed to disk and renamed over the old one. On any failure the old file stays as
// it was and no temporary file is left. A replaced file keeps its permission bits; a new one gets the
// process's usual mode (0666 less the umask). A symbolic link stays a link and its target is replaced where
// the kernel would follow the link (fs.protected_symlinks): in a sticky folder that everyone may write
// (/tmp), only a link of the user's own or of the folder's owner is followed; any other link there is itself
// replaced where the folder allows it, and the write fails where it does not.
// Where the directory refuses the new file for lack of permission but the existing file is writable (a
// shared install), the file is overwritten in place instead, and only once the disk has room for the whole
// new content: reserved where the file system can reserve it, else checked against the free space it
// reports (a file system that reports no size at all cannot tell, and the write goes ahead); on a file system
// that copies on write (btrfs), free room for all of it. No other failure to create the temporary file (a
// full disk, no descriptors left) leads to a write in place. The write in place waits for readers to finish
// and keeps the old bytes: any failure once the overwrite has begun (a disk error, a flush that fails, a
// disk that fills meanwhile) writes them back at their old length, so a write in place that reports failure
// leaves the file as it was, byte for byte, wherever the disk still takes writes; only a file the user may
// write but not read, which cannot be kept, gets back just its old length. The new bytes reach the disk
// before the old end is cut. What no program can mend remains: killed, crashed or losing power half way,
// the file can be left part new and part old.
//
// Writes and reads keep out of each other's way across programs through advisory locks on the existing
// file (runtime/FileLock.h): a write holds the writers' lock until the file is replaced, UpdateFile from
// before it reads it, and a write in place also holds the content exclusively while it overwrites it;
// TryReadFile holds the content shared while it reads. So no read sees a half-written file and no two writes
// interleave, while a write by rename, which readers never see half done, waits for no reader. A lock that
// another writer holds is waited for kFileLockWait at most (a writer that keeps replacing the file, longer);
// the write or read then fails, the file as it was. Nobody who may only read the file can keep a write by
// rename out; a write in place waits for readers too, and one that never lets go fails it after that wait.
// A program that takes no lock is not kept out; CopyFile reads its source unlocked,
// since the source may be the very file it replaces. Within this process, reads and writes through these
// routines keep their own order as well, also where the file system keeps no locks.
namespace runtime {

constexpr std::size_t kNoSizeLimit = std::numeric_limits<std::size_t>::max();

// The whole file, or nullopt when the path is empty, names no regular file (a directory, a FIFO, a
// device), the file is larger than maxBytes or cannot be read, or its lock stays taken by a writer past the
// bounded wait (that writer may be stuck half way). Never blocks on special files.
std::optional<ByteBuffer> TryReadFile(const Path& path, std::size_t maxBytes = kNoSizeLimit);

// The file `name` inside the open folder, opened for reading when it is a regular file of the user's own
// that has no other name (a single hard link) and is reached through no symbolic link; no descriptor for
// anything else: a file another user placed in a shared folder, a FIFO, a directory, a link, or a second
// name of some other file of the user's. The opened file is what is checked. Never blocks.
Descriptor OpenOwnFileAt(const Descriptor& folder, const Path& name);

// The first bytes, at most maxBytes, of the open file, read from its start without moving its offset.
std::optional<ByteBuffer> ReadFileStart(const Descriptor& file, std::size_t maxBytes);

// Writes all of the bytes over the start of the open file without moving its offset; false when a write
// failed (then an unknown part of them is written).
bool WriteFileStart(const Descriptor& file, const ByteBuffer& bytes);

// The regular file at the path (following links) open for reading; no descriptor for anything else. A FIFO,
// device or directory under the name is never opened, so the call never blocks.
Descriptor OpenRegularFileForReading(const Path& path);

// As TryReadFile, with empty bytes for every failure.
ByteBuffer ReadFile(const Path& path, std::size_t maxBytes = kNoSizeLimit);

// Creates or replaces the file with the bytes (an empty file for none). False when the path is empty,
// names a directory or another file that is not a regular file, the existing file is not writable, or the
// bytes cannot be written whole.
bool WriteFile(const Path& path, const ByteBuffer& bytes);

// Changes a file under its lock: `change` gets the file's bytes (empty bytes and false for a missing file)
// and alters them; the result replaces the file as WriteFile does. No other write by this process or
// another that locks comes between the read and the write. False, with the file as it was, when the path
// is empty, the file cannot be read or replaced, its lock is not had in time, or `change` returns false. A
// missing file that another program creates meanwhile is not replaced unseen: the change is made anew on
// its bytes. `change` must not read or write files through these routines.
using FileChange = std::function<bool(ByteBuffer& bytes, bool existed)>;
bool UpdateFile(const Path& path, const FileChange& change);

// Creates or replaces the file `name` inside the open folder through the same replacement, with mode 0600
// whatever stood there; a link under the name is replaced, never followed. The new file open for reading,
// or no descriptor when it could not be written whole.
Descriptor WritePrivateFileAt(const Descriptor& folder, const Path& name, const ByteBuffer& bytes);

// Copies a regular file through the same replacement. With failIfExists an existing target stays as it is
// and the copy fails.
bool CopyFile(const Path& source, const Path& target, bool failIfExists = false);

// As CopyFile, from an open regular file, read from its start; the file's offset stays where it was.
bool CopyOpenFile(const Descriptor& source, const Path& target, bool failIfExists = false);

// True when the path names a regular file that this process may read. Nothing is opened, so a FIFO under
// the name never blocks.
bool IsReadableFile(const Path& path);

// True when an entry (file or directory) exists at the path.
bool FileExists(const Path& path);

// For tests: makes every following write fail as a full or failing disk would, at the step given; the
// default value turns the fault off.
struct WriteFaultForTesting
{
    std::optional<std::size_t> spaceLeft; // each file's data fails with "no space" after this many bytes
    bool failFlush = false;               // flushing the data to disk fails
    bool failRename = false;              // the final rename fails
};
void SetWriteFaultForTesting(const WriteFaultForTesting& fault);

} // namespace runtime
