#include "runtime/Files.h"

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

class Descriptor
{
  public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { Close(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    void Reset(int fd)
    {
        Close();
        fd_ = fd;
    }
    // False when closing reports an error (data that never reached the disk).
    bool Close()
    {
        if (fd_ < 0)
            return true;
        const bool closed = ::close(fd_) == 0;
        fd_ = -1;
        return closed;
    }

  private:
    int fd_;
};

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

// The file a write replaces: a symbolic link is followed to its target, which need not exist yet.
std::string FinalPath(std::string path)
{
    for (int depth = 0; depth < 40; ++depth) {
        std::string target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= target.size())
            return path;
        target.resize(static_cast<std::size_t>(length));
        const std::size_t slash = path.rfind('/');
        if (target.front() != '/' && slash != std::string::npos)
            target = path.substr(0, slash + 1) + target;
        path = target;
    }
    return path;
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

// A new file that takes the place of another, or of none, only once it has been written whole.
class Replacement
{
  public:
    Replacement() : fault_(CurrentFault()) {}
    ~Replacement()
    {
        if (!temporary_.empty()) {
            file_.Close();
            ::unlink(temporary_.c_str());
        }
    }
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;

    // Creates the temporary file next to the file at `path`; false when that file must not or cannot be
    // replaced.
    bool Begin(const std::string& path, bool mayReplace)
    {
        final_ = FinalPath(path);
        const std::size_t slash = final_.rfind('/');
        const std::string directory =
            slash == std::string::npos ? std::string(".") : final_.substr(0, slash == 0 ? 1 : slash);
        const std::string name = slash == std::string::npos ? final_ : final_.substr(slash + 1);
        if (name.empty() || name == "." || name == "..")
            return false;
        directory_ = directory;

        struct stat existing;
        const bool exists = ::stat(final_.c_str(), &existing) == 0;
        if (!exists && errno != ENOENT)
            return false;
        // Only data files are replaced; a file the user made read-only stays as it is.
        if (exists && (!mayReplace || !S_ISREG(existing.st_mode) ||
                       ::faccessat(AT_FDCWD, final_.c_str(), W_OK, AT_EACCESS) != 0))
            return false;

        // Private until its mode is set; a new file gets the usual mode, less the umask.
        const mode_t mode = exists ? 0600 : 0666;
        for (int attempt = 0; attempt < 100 && !file_.Valid(); ++attempt) {
            const std::string candidate = directory + "/." + name.substr(0, 64) + "." + RandomSuffix();
            file_.Reset(
                ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
            if (file_.Valid())
                temporary_ = candidate;
            else if (errno != EEXIST)
                break;
        }
        if (!file_.Valid())
            return exists && (errno == EACCES || errno == EPERM) && BeginInPlace();
        if (exists) {
            if (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid())
                (void)!::fchown(file_.Get(), existing.st_uid, existing.st_gid); // possible for root only
            if (::fchmod(file_.Get(), existing.st_mode & 07777) != 0)
                return false;
        }
        return true;
    }

    bool Write(const std::uint8_t* data, std::size_t size)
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

    // Flushes the data to disk and puts the file in place; without mayReplace an existing file wins.
    bool Commit(bool mayReplace)
    {
        if (inPlace_)
            return ::ftruncate(file_.Get(), static_cast<off_t>(written_)) == 0 && !fault_.failFlush &&
                   ::fsync(file_.Get()) == 0 && file_.Close();
        if (fault_.failFlush || ::fsync(file_.Get()) != 0 || !file_.Close())
            return false;
        if (fault_.failRename || !Rename(mayReplace))
            return false;
        temporary_.clear();
        // The new name itself reaches the disk with its directory.
        Descriptor directory(::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (directory.Valid())
            ::fsync(directory.Get());
        return true;
    }

  private:
    // A folder that lets the user write the file but not create one beside it (a shared install): the
    // file itself is overwritten, as a save library's direct-write fallback does. Only there can a failing
    // write leave the file incomplete.
    bool BeginInPlace()
    {
        file_.Reset(::open(final_.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
        struct stat opened;
        inPlace_ = file_.Valid() && ::fstat(file_.Get(), &opened) == 0 && S_ISREG(opened.st_mode);
        return inPlace_;
    }

    bool Rename(bool mayReplace)
    {
        if (mayReplace)
            return ::rename(temporary_.c_str(), final_.c_str()) == 0;
        if (::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, final_.c_str(), RENAME_NOREPLACE) == 0)
            return true;
        // File systems without that rename: a hard link fails just as well when the name is taken.
        if (errno != EINVAL && errno != ENOSYS)
            return false;
        if (::link(temporary_.c_str(), final_.c_str()) != 0)
            return false;
        ::unlink(temporary_.c_str());
        return true;
    }

    WriteFaultForTesting fault_;
    std::string final_;
    std::string directory_;
    std::string temporary_;
    Descriptor file_;
    std::size_t written_ = 0;
    bool inPlace_ = false;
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

ByteBuffer ReadFile(const Path& path, std::size_t maxBytes)
{
    return TryReadFile(path, maxBytes).value_or(ByteBuffer());
}

bool WriteFile(const Path& path, const ByteBuffer& bytes)
{
    if (path.empty())
        return false;
    Replacement file;
    return file.Begin(path, true) && file.Write(bytes.data(), bytes.size()) && file.Commit(true);
}

bool CopyFile(const Path& source, const Path& target, bool failIfExists)
{
    if (source.empty() || target.empty())
        return false;
    Descriptor input;
    struct stat info;
    if (!OpenRegularFile(source, input, info))
        return false;
    Replacement output;
    if (!output.Begin(target, !failIfExists))
        return false;
    std::uint8_t chunk[65536];
    for (;;) {
        const ssize_t got = ReadSome(input.Get(), chunk, sizeof chunk);
        if (got < 0)
            return false;
        if (got == 0)
            return output.Commit(!failIfExists);
        if (!output.Write(chunk, static_cast<std::size_t>(got)))
            return false;
    }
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
