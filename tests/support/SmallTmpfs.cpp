#include "support/SmallTmpfs.h"

#include "support/PrivateMount.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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
    return FillDisk(directory_);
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
