#include "support/SmallTmpfs.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// Mounts made after this stay out of the host's mount table.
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

} // namespace

SmallTmpfs::SmallTmpfs(const std::string& directory, std::size_t bytes, std::size_t inodes)
    : directory_(directory)
{
    if (!EnterPrivateMountNamespace(why_))
        return;
    std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (inodes > 0)
        options += ",nr_inodes=" + std::to_string(inodes);
    if (::mount("tmpfs", directory_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        why_ = std::string("mount: ") + std::strerror(errno);
        return;
    }
    mounted_ = true;
}

SmallTmpfs::~SmallTmpfs()
{
    if (mounted_)
        ::umount2(directory_.c_str(), MNT_DETACH);
}

bool SmallTmpfs::Fill()
{
    const std::string path = directory_ + "/filler";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const std::vector<char> block(4096, 'f');
    bool full = false;
    for (;;) {
        const ssize_t written = ::write(fd, block.data(), block.size());
        if (written < 0) {
            full = errno == ENOSPC;
            break;
        }
    }
    ::close(fd);
    return full;
}

bool SmallTmpfs::FillEntries()
{
    for (int i = 0;; ++i) {
        const std::string path = directory_ + "/entry-" + std::to_string(i);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            return errno == ENOSPC;
        ::close(fd);
    }
}
