/*
 * Mounts a tmpfs of a given size, and optional file count, through MemoryDisk, and fills it either
 * with data through FillDisk or with empty files until no entry is left.
 */
#include "support/SmallTmpfs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

std::string Options(std::size_t bytes, std::size_t inodes)
{
    std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (inodes > 0)
        options += ",nr_inodes=" + std::to_string(inodes);
    return options;
}

} // namespace

SmallTmpfs::SmallTmpfs(const std::string& directory, std::size_t bytes, std::size_t inodes)
    : directory_(directory), disk_(directory, "tmpfs", Options(bytes, inodes))
{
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
        // O_EXCL makes an existing entry-N fail with EEXIST, which counts as not filled.
        if (fd < 0)
            return errno == ENOSPC;
        ::close(fd);
    }
}
