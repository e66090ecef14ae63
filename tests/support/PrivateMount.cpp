#include "support/PrivateMount.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

namespace {

constexpr std::size_t kEverything = std::numeric_limits<std::size_t>::max();

// Appends until the disk is full or `limit` bytes are in; how many went in, or nullopt when it stopped for
// another reason than lack of space.
std::optional<std::size_t> WriteUntilFull(const std::string& path, std::size_t limit)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return std::nullopt;
    const std::vector<char> block(4096, 'f');
    std::optional<std::size_t> written = 0;
    while (*written < limit) {
        const ssize_t done = ::write(fd, block.data(), std::min(block.size(), limit - *written));
        if (done < 0) {
            if (errno != ENOSPC)
                written.reset();
            break;
        }
        *written += static_cast<std::size_t>(done);
    }
    ::fsync(fd);
    ::close(fd);
    return written;
}

} // namespace

bool EnterPrivateMountNamespace(std::string& why)
{
    static thread_local bool entered = false;
    if (entered)
        return true;
    if (::unshare(CLONE_NEWNS) != 0) {
        why = std::string("unshare: ") + std::strerror(errno);
        return false;
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        why = std::string("private mounts: ") + std::strerror(errno);
        return false;
    }
    entered = true;
    return true;
}

MemoryDisk::MemoryDisk(const std::string& directory, const std::string& type, const std::string& options)
    : directory_(directory)
{
    if (!EnterPrivateMountNamespace(why_))
        return;
    if (::mount(type.c_str(), directory_.c_str(), type.c_str(), MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        why_ = "mount " + type + ": " + std::strerror(errno);
        return;
    }
    mounted_ = true;
}

MemoryDisk::~MemoryDisk()
{
    if (mounted_)
        ::umount2(directory_.c_str(), MNT_DETACH);
}

bool FillDisk(const std::string& directory, std::size_t leave)
{
    const std::string spare = directory + "/spare";
    if (leave > 0 && WriteUntilFull(spare, leave) != leave)
        return false;
    // Space held back for delayed allocation comes free once the data is on the disk, and the last blocks
    // may be out of reach of a long file that would need another block to map them: fill until nothing
    // more goes in, then a small file takes what is left.
    const std::string tail = directory + "/filler-tail";
    for (int round = 0;; ++round) {
        const std::optional<std::size_t> filler = WriteUntilFull(directory + "/filler", kEverything);
        const std::optional<std::size_t> rest = filler == 0 ? WriteUntilFull(tail, kEverything) : filler;
        if (!filler || !rest || round == 100)
            return false;
        if (*rest == 0)
            break;
    }
    struct stat info;
    if (::stat(tail.c_str(), &info) == 0 && info.st_size == 0)
        ::unlink(tail.c_str());
    if (leave == 0)
        return true;
    // The freed blocks are free for others once the removal is on the disk.
    const bool removed = ::unlink(spare.c_str()) == 0;
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::syncfs(fd);
        ::close(fd);
    }
    return removed;
}
