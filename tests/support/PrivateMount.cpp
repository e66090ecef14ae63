#include "support/PrivateMount.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// Writes until the disk is full or `limit` bytes are in; true when it stopped for lack of space.
bool WriteUntilFull(const std::string& path, std::size_t limit)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const std::vector<char> block(4096, 'f');
    bool full = false;
    for (std::size_t written = 0; written < limit;) {
        const ssize_t done = ::write(fd, block.data(), std::min(block.size(), limit - written));
        if (done < 0) {
            full = errno == ENOSPC;
            break;
        }
        written += static_cast<std::size_t>(done);
    }
    // Delayed allocation: the blocks are only taken for certain once they are on the disk.
    if (::fsync(fd) != 0 && errno == ENOSPC)
        full = true;
    ::syncfs(fd);
    ::close(fd);
    return full;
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

bool FillDisk(const std::string& directory, std::size_t leave)
{
    const std::string spare = directory + "/spare";
    if (leave > 0 && WriteUntilFull(spare, leave))
        return false;
    if (!WriteUntilFull(directory + "/filler", static_cast<std::size_t>(-1)))
        return false;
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
