#include "runtime/Files.h"

#include "runtime/Descriptor.h"
#include "runtime/DiskRoom.h"
#include "runtime/FileLock.h"
#include "runtime/RandomName.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <string>

namespace runtime {
namespace {

std::mutex faultMutex;
// This process's own order: reads share it, writes take it alone, so that a thread never reads what
// another writes in place, also where the file system keeps no locks between programs.
std::shared_mutex fileOrder;

WriteFaultForTesting& Fault()
{
    static WriteFaultForTesting fault;
    return fault;
}

WriteFaultForTesting CurrentFault()
{
    std::lock_guard lock(faultMutex);
    return Fault();
}

// Opens a regular file for reading. The entry is looked at before it is opened, since opening a device
// or a FIFO can block or have effects of its own, and the opened file again, since the entry may have
// been swapped in between.
bool OpenRegularFile(const std::string& path, Descriptor& file, struct stat& info)
{
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    file.Reset(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    return file.Valid() && ::fstat(file.Get(), &info) == 0 && S_ISREG(info.st_mode);
}

// Opens the entry `name` of the folder without following a link or blocking, and keeps it only when what was
// opened is a regular file: a FIFO may have taken the name since it was looked at.
Descriptor OpenRegularAt(int folder, const std::string& name, int access, struct stat& opened)
{
    Descriptor file(::openat(folder, name.c_str(), access | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.Valid() || ::fstat(file.Get(), &opened) != 0 || !S_ISREG(opened.st_mode))
        return Descriptor();
    return file;
}

// Reads up to `size` bytes, retrying interrupted reads; -1 for an error.
ssize_t ReadSome(int fd, std::uint8_t* buffer, std::size_t size)
{
    for (;;) {
        const ssize_t got = ::read(fd, buffer, size);
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

// As ReadSome, from the position given, leaving the descriptor's offset where it is.
ssize_t ReadSomeAt(int fd, std::uint8_t* buffer, std::size_t size, off_t at)
{
    for (;;) {
        const ssize_t got = ::pread(fd, buffer, size, at);
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

bool ClearNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

// How long a writer that keeps replacing the file is waited for in all: it makes progress, unlike a holder
// that never lets go, but must not stall a save for good either.
constexpr std::chrono::milliseconds kBusyWriterWait = 3 * kFileLockWait;

std::chrono::steady_clock::time_point LockDeadline()
{
    return std::chrono::steady_clock::now() + kFileLockWait;
}

// The bytes from the descriptor's offset to the end of its file, of which `expected` are known; nullopt
// for a read error or more than maxBytes.
std::optional<ByteBuffer> ReadToEnd(int fd, std::size_t expected, std::size_t maxBytes = kNoSizeLimit)
{
    ByteBuffer bytes;
    bytes.reserve(expected);
    std::uint8_t chunk[65536];
    for (;;) {
        const ssize_t got = ReadSome(fd, chunk, sizeof chunk);
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            return bytes;
        // The file may grow while it is read.
        if (static_cast<std::size_t>(got) > maxBytes - bytes.size())
            return std::nullopt;
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
}

std::string DirectoryOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

// Whether the kernel lets this process follow the link (fs.protected_symlinks): in a sticky folder that
// everyone may write, such as /tmp, only a link of the user's own or of the folder's owner; elsewhere any.
bool MayFollowLink(const std::string& path, const struct stat& link)
{
    if (link.st_uid == ::geteuid())
        return true;
    struct stat folder;
    if (::stat(DirectoryOf(path).c_str(), &folder) != 0)
        return false;
    const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return !shared || link.st_uid == folder.st_uid;
}

// The file a write replaces: a symbolic link is followed to its target, which need not exist yet, where the
// kernel would follow it. A link planted by another user in a shared folder is not: `foreignLink` is set and
// the link itself is the entry to replace.
struct WriteTarget
{
    std::string path;
    bool foreignLink = false;
};

WriteTarget FinalPath(std::string path)
{
    for (int depth = 0; depth < 40; ++depth) {
        struct stat link;
        if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
            return {path};
        if (!MayFollowLink(path, link))
            return {path, true};
        std::string target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= target.size())
            return {path};
        target.resize(static_cast<std::size_t>(length));
        const std::size_t slash = path.rfind('/');
        if (target.front() != '/' && slash != std::string::npos)
            target = path.substr(0, slash + 1) + target;
        path = target;
    }
    return {path};
}

// A new file that takes the place of another, or of none, only once it has been written whole. Every step
// after the first works inside the folder opened then, so a folder swapped under its name meanwhile is not
// written into.
class Replacement
{
  public:
    Replacement() : fault_(CurrentFault()) {}
    ~Replacement()
    {
        if (!temporary_.empty()) {
            file_.Close();
            ::unlinkat(folder_.Get(), temporary_.c_str(), 0);
        }
    }
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;

    // Creates the temporary file next to the file at `path`, after taking the writers' lock of the file
    // there; false when that file must not or cannot be replaced, or another writer holds its lock past the
    // bounded wait.
    bool Begin(const std::string& path, bool mayReplace)
    {
        const WriteTarget target = FinalPath(path);
        const std::size_t slash = target.path.rfind('/');
        name_ = slash == std::string::npos ? target.path : target.path.substr(slash + 1);
        if (name_.empty() || name_ == "." || name_ == "..")
            return false;
        if (!OpenParentFolder(DirectoryOf(target.path)))
            return false;

        struct stat existing;
        const bool exists = ::fstatat(folder_.Get(), name_.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
        if (!exists && errno != ENOENT)
            return false;
        if (exists && !mayReplace)
            return false;
        nameTaken_ = exists;
        // Only data files are replaced, and a link that is not followed; a file the user made read-only
        // stays as it is.
        const bool existingFile = exists && !target.foreignLink;
        if (existingFile &&
            (!S_ISREG(existing.st_mode) || ::faccessat(folder_.Get(), name_.c_str(), W_OK, AT_EACCESS) != 0 ||
             !OpenLocked(existing) || ::fstat(original_.Get(), &existing) != 0))
            return false;

        // Private until its mode is set; a new file gets the usual mode, less the umask.
        if (!CreateTemporary(existingFile ? 0600 : 0666)) {
            // Only a folder that refuses new files to this user leads to the write in place: a full disk or
            // a lack of descriptors must not put the old file at risk.
            inPlace_ = existingFile && (errno == EACCES || errno == EPERM);
            return inPlace_;
        }
        if (existingFile) {
            // The mode and owner of the file locked, which may have taken the name during the wait.
            if (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid())
                (void)!::fchown(file_.Get(), existing.st_uid, existing.st_gid); // possible for root only
            if (::fchmod(file_.Get(), existing.st_mode & 07777) != 0)
                return false;
        }
        return true;
    }

    // Creates the temporary file for `name` inside the open folder, with `mode`; whatever the name holds is
    // replaced, a link included, never followed.
    bool BeginAt(const Descriptor& folder, const std::string& name, mode_t mode)
    {
        if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
            return false;
        folder_.Reset(::dup(folder.Get()));
        name_ = name;
        return folder_.Valid() && CreateTemporary(mode) && ::fchmod(file_.Get(), mode) == 0;
    }

    // Whether there is a file being replaced, opened and locked (not a link that is itself replaced).
    bool HasOriginal() const { return original_.Valid(); }

    // Whether the name was taken when Begin looked (by a file, or by a link that is itself replaced).
    bool NameTaken() const { return nameTaken_; }

    // The bytes of the file being replaced, read through its locked descriptor before anything is written;
    // empty when there is none, nullopt when it cannot be read.
    std::optional<ByteBuffer> ReadOriginal() const
    {
        if (!original_.Valid())
            return ByteBuffer();
        return ReadFileStart(original_, kNoSizeLimit);
    }

    bool Write(const std::uint8_t* data, std::size_t size)
    {
        // In place, nothing is written before the whole new length has its room on the disk: the data
        // waits in memory until the commit has made sure of it. The data is not read back, so a file the
        // user may write but not read is written too.
        if (inPlace_) {
            pending_.insert(pending_.end(), data, data + size);
            return true;
        }
        return WriteAll(file_.Get(), data, size);
    }

    // The file being written, opened anew for reading: after the commit, what took the name.
    Descriptor OpenForReading() const
    {
        if (inPlace_ || temporary_.empty())
            return Descriptor();
        return Descriptor(
            ::openat(folder_.Get(), temporary_.c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    }

    // Flushes the data to disk and puts the file in place; without mayReplace an existing file wins.
    bool Commit(bool mayReplace)
    {
        if (inPlace_)
            return CommitInPlace();
        if (fault_.failFlush || ::fsync(file_.Get()) != 0)
            return false;
        // What a failing close could report has already been flushed.
        file_.Close();
        if (fault_.failRename || !Rename(mayReplace))
            return false;
        temporary_.clear();
        // The new name itself reaches the disk with its folder.
        if (folderSyncable_)
            ::fsync(folder_.Get());
        return true;
    }

  private:
    // The folder that holds the file, opened for syncing where it can be read, else only as a base for the
    // calls in it.
    bool OpenParentFolder(const std::string& directory)
    {
        folder_.Reset(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        folderSyncable_ = folder_.Valid();
        if (!folder_.Valid())
            folder_.Reset(::open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        return folder_.Valid();
    }

    bool CreateTemporary(mode_t mode)
    {
        for (int attempt = 0; attempt < 100 && !file_.Valid(); ++attempt) {
            const std::string candidate = "." + name_.substr(0, 64) + "." + RandomLettersAndDigits(8);
            file_.Reset(::openat(folder_.Get(), candidate.c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
            if (file_.Valid())
                temporary_ = candidate;
            else if (errno != EEXIST)
                return false;
        }
        return file_.Valid();
    }

    // Opens the existing file and takes its writers' lock, which it keeps until the replacement is over.
    // Opened for reading too where the user may, so that a write in place can put the old bytes back;
    // without blocking, and looked at, since a FIFO may have taken the name since it was looked at; opened
    // anew when the name went to another file (another program's replacement) while the lock was awaited.
    // A writer that keeps replacing the file is busy, not stuck: each file it puts in place is waited for
    // anew, up to kBusyWriterWait in all. Where the folder refuses the temporary file (a shared install),
    // this descriptor is the one the new bytes go through.
    bool OpenLocked(const struct stat& looked)
    {
        const auto start = std::chrono::steady_clock::now();
        auto deadline = start + kFileLockWait;
        struct stat opened = looked;
        for (bool waited = false;; waited = true) {
            const struct stat waitedFor = opened;
            original_ = OpenRegularAt(folder_.Get(), name_, O_RDWR, opened);
            if (!original_.Valid() && errno == EACCES)
                original_ = OpenRegularAt(folder_.Get(), name_, O_WRONLY, opened);
            if (!original_.Valid())
                return false;
            if (waited && !SameFile(opened, waitedFor))
                deadline = std::min(start + kBusyWriterWait, std::chrono::steady_clock::now() + kFileLockWait);
            if (!LockFileUntil(original_.Get(), FileLockMode::Replace, deadline))
                return false;
            struct stat named;
            if (::fstatat(folder_.Get(), name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                SameFile(named, opened))
                return ClearNonBlocking(original_.Get());
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
        }
    }

    static bool SameFile(const struct stat& a, const struct stat& b)
    {
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    }

    // A folder that lets the user write the file but not create one beside it: the file itself is
    // overwritten, once readers are done with it. The new bytes go over its start and reach the disk
    // before its old end is cut. Any failure once the overwrite has begun writes the old bytes back, at
    // their old length, where the file could be read; no failure leaves part of each.
    bool CommitInPlace()
    {
        const int fd = original_.Get();
        struct stat before;
        if (!LockFileUntil(fd, FileLockMode::Overwrite, LockDeadline()) || ::fstat(fd, &before) != 0)
            return false;
        // Kept to put back; a file the user may write but not read is written without that net.
        const std::optional<ByteBuffer> old = ReadFileStart(original_, kNoSizeLimit);
        const std::size_t size = pending_.size();
        if (!EnsureRoomToOverwrite(fd, size)) {
            // Blocks a failed reservation took past the end go.
            const int error = errno;
            (void)!::ftruncate(fd, before.st_size);
            errno = error;
            return false;
        }
        const off_t length = static_cast<off_t>(size);
        if (::lseek(fd, 0, SEEK_SET) != 0 || !WriteAll(fd, pending_.data(), size) || fault_.failFlush ||
            ::fsync(fd) != 0 || (length < before.st_size && (::ftruncate(fd, length) != 0 || ::fsync(fd) != 0))) {
            const int error = errno;
            PutBack(original_, old, before.st_size);
            errno = error;
            return false;
        }
        // What a failing close could report has already been flushed.
        original_.Close();
        return true;
    }

    // Writes the old bytes back over a file whose overwrite failed, at their old length; without them,
    // only the old length comes back.
    static void PutBack(const Descriptor& file, const std::optional<ByteBuffer>& old, off_t oldLength)
    {
        if (old && old->size() == static_cast<std::size_t>(oldLength))
            (void)WriteFileStart(file, *old);
        (void)!::ftruncate(file.Get(), oldLength);
        ::fsync(file.Get());
    }

    bool WriteAll(int fd, const std::uint8_t* data, std::size_t size)
    {
        while (size > 0) {
            std::size_t piece = size;
            if (fault_.spaceLeft) {
                if (written_ >= *fault_.spaceLeft) {
                    errno = ENOSPC;
                    return false;
                }
                piece = std::min(piece, *fault_.spaceLeft - written_);
            }
            const ssize_t done = ::write(fd, data, piece);
            if (done < 0 && errno == EINTR)
                continue;
            if (done <= 0)
                return false;
            data += done;
            size -= static_cast<std::size_t>(done);
            written_ += static_cast<std::size_t>(done);
        }
        return true;
    }

    bool Rename(bool mayReplace)
    {
        const int at = folder_.Get();
        if (mayReplace)
            return ::renameat(at, temporary_.c_str(), at, name_.c_str()) == 0;
        if (::renameat2(at, temporary_.c_str(), at, name_.c_str(), RENAME_NOREPLACE) == 0)
            return true;
        // File systems without that rename: a hard link fails just as well when the name is taken.
        if (errno != EINVAL && errno != ENOSYS)
            return false;
        if (::linkat(at, temporary_.c_str(), at, name_.c_str(), 0) != 0)
            return false;
        ::unlinkat(at, temporary_.c_str(), 0);
        return true;
    }

    WriteFaultForTesting fault_;
    Descriptor folder_;
    bool folderSyncable_ = true;
    std::string name_;      // the file's name in the folder
    std::string temporary_; // the temporary file's name in the folder
    Descriptor original_;   // the file replaced, locked; in place, also the one written
    Descriptor file_;       // the temporary file
    std::size_t written_ = 0;
    bool nameTaken_ = false;
    bool inPlace_ = false;
    ByteBuffer pending_; // in place: the data until the commit
};

} // namespace

std::optional<ByteBuffer> TryReadFile(const Path& path, std::size_t maxBytes)
{
    if (path.empty())
        return std::nullopt;
    std::shared_lock order(fileOrder);
    Descriptor file;
    struct stat info;
    // A file being written in place is read once its writer is done; one whose writer seems stuck is not
    // read at all, as it may be half written.
    if (!OpenRegularFile(path, file, info) ||
        !LockFileUntil(file.Get(), FileLockMode::Read, LockDeadline()) || ::fstat(file.Get(), &info) != 0 ||
        static_cast<std::uintmax_t>(info.st_size) > maxBytes)
        return std::nullopt;
    return ReadToEnd(file.Get(), static_cast<std::size_t>(info.st_size), maxBytes);
}

Descriptor OpenRegularFileForReading(const Path& path)
{
    Descriptor file;
    struct stat info;
    if (path.empty() || !OpenRegularFile(path, file, info))
        file.Reset(-1);
    return file;
}

ByteBuffer ReadFile(const Path& path, std::size_t maxBytes)
{
    return TryReadFile(path, maxBytes).value_or(ByteBuffer());
}

Descriptor OpenOwnFileAt(const Descriptor& folder, const Path& name)
{
    if (!folder.Valid() || name.empty() || name.find('/') != Path::npos)
        return Descriptor();
    // Checked on what was opened: the entry may change between a look at it and the open.
    struct stat opened;
    Descriptor file = OpenRegularAt(folder.Get(), name, O_RDONLY, opened);
    return file.Valid() && opened.st_uid == ::geteuid() && opened.st_nlink == 1 ? std::move(file)
                                                                                : Descriptor();
}

std::optional<ByteBuffer> ReadFileStart(const Descriptor& file, std::size_t maxBytes)
{
    struct stat info;
    if (!file.Valid() || ::fstat(file.Get(), &info) != 0)
        return std::nullopt;
    ByteBuffer bytes(static_cast<std::size_t>(std::min<std::uintmax_t>(info.st_size, maxBytes)));
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got =
            ReadSomeAt(file.Get(), bytes.data() + filled, bytes.size() - filled, static_cast<off_t>(filled));
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
    return bytes;
}

bool WriteFileStart(const Descriptor& file, const ByteBuffer& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put =
            ::pwrite(file.Get(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

bool WriteFile(const Path& path, const ByteBuffer& bytes)
{
    if (path.empty())
        return false;
    std::lock_guard order(fileOrder);
    Replacement file;
    return file.Begin(path, true) && file.Write(bytes.data(), bytes.size()) && file.Commit(true);
}

Descriptor WritePrivateFileAt(const Descriptor& folder, const Path& name, const ByteBuffer& bytes)
{
    Replacement file;
    if (!folder.Valid() || !file.BeginAt(folder, name, 0600))
        return Descriptor();
    Descriptor written = file.OpenForReading();
    if (!written.Valid() || !file.Write(bytes.data(), bytes.size()) || !file.Commit(true))
        return Descriptor();
    return written;
}

bool UpdateFile(const Path& path, const FileChange& change)
{
    if (path.empty())
        return false;
    // Threads of this process take turns here; other programs wait for the file's lock.
    std::lock_guard order(fileOrder);
    // A file that another program creates while this one creates it too is read and changed anew.
    for (int attempt = 0; attempt < 3; ++attempt) {
        Replacement file;
        if (!file.Begin(path, true))
            return false;
        std::optional<ByteBuffer> bytes = file.ReadOriginal();
        if (!bytes || !change(*bytes, file.HasOriginal()) || !file.Write(bytes->data(), bytes->size()))
            return false;
        if (file.Commit(file.NameTaken()))
            return true;
        if (file.NameTaken() || errno != EEXIST)
            return false;
    }
    return false;
}

bool CopyFile(const Path& source, const Path& target, bool failIfExists)
{
    if (source.empty())
        return false;
    Descriptor input;
    struct stat info;
    return OpenRegularFile(source, input, info) && CopyOpenFile(input, target, failIfExists);
}

bool CopyOpenFile(const Descriptor& source, const Path& target, bool failIfExists)
{
    if (!source.Valid() || target.empty())
        return false;
    std::lock_guard order(fileOrder);
    Replacement output;
    if (!output.Begin(target, !failIfExists))
        return false;
    // Read by position: the source is handed on at its start, as it came.
    std::uint8_t chunk[65536];
    for (off_t at = 0;;) {
        const ssize_t got = ReadSomeAt(source.Get(), chunk, sizeof chunk, at);
        if (got < 0)
            return false;
        if (got == 0)
            return output.Commit(!failIfExists);
        if (!output.Write(chunk, static_cast<std::size_t>(got)))
            return false;
        at += got;
    }
}

bool IsReadableFile(const Path& path)
{
    struct stat info;
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) == 0;
}

bool FileExists(const Path& path)
{
    struct stat info;
    return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

void SetWriteFaultForTesting(const WriteFaultForTesting& fault)
{
    std::lock_guard lock(faultMutex);
    Fault() = fault;
}

} // namespace runtime
