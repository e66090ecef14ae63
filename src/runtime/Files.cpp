#include "runtime/Files.h"

#include "runtime/Descriptor.h"
#include "runtime/DiskRoom.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <random>
#include <string>

namespace runtime {
namespace {

std::mutex faultMutex;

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

// Reads up to `size` bytes, retrying interrupted reads; -1 for an error.
ssize_t ReadSome(int fd, std::uint8_t* buffer, std::size_t size)
{
    for (;;) {
        const ssize_t got = ::read(fd, buffer, size);
        if (got >= 0 || errno != EINTR)
            return got;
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

std::string RandomSuffix()
{
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kDigits - 2);
    std::string suffix(8, '0');
    for (char& c : suffix)
        c = kDigits[pick(generator)];
    return suffix;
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

    // Creates the temporary file next to the file at `path`; false when that file must not or cannot be
    // replaced.
    bool Begin(const std::string& path, bool mayReplace)
    {
        const WriteTarget target = FinalPath(path);
        const std::size_t slash = target.path.rfind('/');
        name_ = slash == std::string::npos ? target.path : target.path.substr(slash + 1);
        if (name_.empty() || name_ == "." || name_ == "..")
            return false;
        if (!OpenFolder(DirectoryOf(target.path)))
            return false;

        struct stat existing;
        const bool exists = ::fstatat(folder_.Get(), name_.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
        if (!exists && errno != ENOENT)
            return false;
        if (exists && !mayReplace)
            return false;
        // Only data files are replaced, and a link that is not followed; a file the user made read-only
        // stays as it is.
        const bool existingFile = exists && !target.foreignLink;
        if (existingFile &&
            (!S_ISREG(existing.st_mode) || ::faccessat(folder_.Get(), name_.c_str(), W_OK, AT_EACCESS) != 0))
            return false;

        // Private until its mode is set; a new file gets the usual mode, less the umask.
        if (!CreateTemporary(existingFile ? 0600 : 0666))
            // Only a folder that refuses new files to this user leads to the write in place: a full disk or
            // a lack of descriptors must not put the old file at risk.
            return existingFile && (errno == EACCES || errno == EPERM) && BeginInPlace();
        if (existingFile) {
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

    bool Write(const std::uint8_t* data, std::size_t size)
    {
        // In place, nothing is written before the whole new length has its room on the disk.
        if (inPlace_) {
            pending_.insert(pending_.end(), data, data + size);
            return true;
        }
        return WriteAll(data, size);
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
        if (fault_.failFlush || ::fsync(file_.Get()) != 0 || !file_.Close())
            return false;
        if (fault_.failRename || !Rename(mayReplace))
            return false;
        temporary_.clear();
        // The new name itself reaches the disk with its folder.
        if (folderSyncable_)
            ::fsync(folder_.Get());
        return true;
    }

  private:
    // The folder is opened for syncing where it can be read, else only as a base for the calls in it.
    bool OpenFolder(const std::string& directory)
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
            const std::string candidate = "." + name_.substr(0, 64) + "." + RandomSuffix();
            file_.Reset(::openat(folder_.Get(), candidate.c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
            if (file_.Valid())
                temporary_ = candidate;
            else if (errno != EEXIST)
                return false;
        }
        return file_.Valid();
    }

    // A folder that lets the user write the file but not create one beside it (a shared install): the
    // file itself is overwritten, as a save library's direct-write fallback does. The data waits in memory
    // until the commit has made sure of its room, so a full disk fails with the file as it was. Nothing is
    // read, so a file the user may write but not read is written too.
    bool BeginInPlace()
    {
        file_.Reset(::openat(folder_.Get(), name_.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
        struct stat opened;
        inPlace_ = file_.Valid() && ::fstat(file_.Get(), &opened) == 0 && S_ISREG(opened.st_mode);
        return inPlace_;
    }

    bool CommitInPlace()
    {
        struct stat before;
        if (::fstat(file_.Get(), &before) != 0)
            return false;
        if (EnsureRoomToOverwrite(file_.Get(), pending_.size()) && Overwrite())
            return true;
        // Whatever failed, the file keeps its length, and blocks a failed reservation took past its end go.
        const int error = errno;
        (void)!::ftruncate(file_.Get(), before.st_size);
        errno = error;
        return false;
    }

    bool Overwrite()
    {
        const std::size_t size = pending_.size();
        return ::lseek(file_.Get(), 0, SEEK_SET) == 0 && WriteAll(pending_.data(), size) &&
               ::ftruncate(file_.Get(), static_cast<off_t>(size)) == 0 && !fault_.failFlush &&
               ::fsync(file_.Get()) == 0 && file_.Close();
    }

    bool WriteAll(const std::uint8_t* data, std::size_t size)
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
            const ssize_t done = ::write(file_.Get(), data, piece);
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
    Descriptor file_;
    std::size_t written_ = 0;
    bool inPlace_ = false;
    ByteBuffer pending_; // in place: the data until the commit
};

} // namespace

std::optional<ByteBuffer> TryReadFile(const Path& path, std::size_t maxBytes)
{
    if (path.empty())
        return std::nullopt;
    Descriptor file;
    struct stat info;
    if (!OpenRegularFile(path, file, info) || static_cast<std::uintmax_t>(info.st_size) > maxBytes)
        return std::nullopt;
    ByteBuffer bytes;
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    std::uint8_t chunk[65536];
    for (;;) {
        const ssize_t got = ReadSome(file.Get(), chunk, sizeof chunk);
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
    Descriptor file(
        ::openat(folder.Get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat opened;
    if (!file.Valid() || ::fstat(file.Get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
        opened.st_uid != ::geteuid() || opened.st_nlink != 1)
        return Descriptor();
    return file;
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
            ::pread(file.Get(), bytes.data() + filled, bytes.size() - filled, static_cast<off_t>(filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
    return bytes;
}

std::optional<ByteBuffer> TryReadOwnFileStart(const Path& path, std::size_t maxBytes)
{
    if (path.empty())
        return std::nullopt;
    const std::size_t slash = path.rfind('/');
    const Descriptor folder(::open(DirectoryOf(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return ReadFileStart(OpenOwnFileAt(folder, slash == Path::npos ? path : path.substr(slash + 1)),
                         maxBytes);
}

bool WriteFile(const Path& path, const ByteBuffer& bytes)
{
    if (path.empty())
        return false;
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
    if (!source.Valid() || target.empty() || ::lseek(source.Get(), 0, SEEK_SET) != 0)
        return false;
    Replacement output;
    if (!output.Begin(target, !failIfExists))
        return false;
    std::uint8_t chunk[65536];
    for (;;) {
        const ssize_t got = ReadSome(source.Get(), chunk, sizeof chunk);
        if (got < 0)
            return false;
        if (got == 0)
            return output.Commit(!failIfExists);
        if (!output.Write(chunk, static_cast<std::size_t>(got)))
            return false;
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
