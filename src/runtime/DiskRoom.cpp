#include "runtime/DiskRoom.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>

#include <cerrno>
#include <cstdint>

namespace runtime {
namespace {

// File systems that write every change to new blocks and free the old ones only afterwards.
constexpr std::uint32_t kCopyOnWriteFileSystems[] = {
    0x9123683E, // btrfs
    0xCA451A4E, // bcachefs
    0x2FC12FC1, // ZFS
};

bool CopiesOnWrite(const struct statfs& disk)
{
    for (const std::uint32_t type : kCopyOnWriteFileSystems)
        if (static_cast<std::uint32_t>(disk.f_type) == type)
            return true;
    return false;
}

// The unit of the disk's block counts.
std::uint64_t BlockSize(const struct statfs& disk)
{
    return disk.f_frsize > 0 ? static_cast<std::uint64_t>(disk.f_frsize) : 512;
}

// Whether the free space the disk reports, as far as this user may take it, holds `bytes` more. A file
// system that reports none has no room to count on.
bool HasFreeRoom(const struct statfs& disk, std::uint64_t bytes)
{
    const std::uint64_t block = BlockSize(disk);
    if ((bytes + block - 1) / block <= disk.f_bavail)
        return true;
    errno = ENOSPC;
    return false;
}

// What the file needs beyond the blocks it already has to hold `size` bytes, with the blocks that map the
// new ones (ext2 keeps one for every block-size / 4 of them).
std::uint64_t Growth(int fd, const struct statfs& disk, std::uint64_t size)
{
    struct stat file;
    if (::fstat(fd, &file) != 0)
        return size;
    const std::uint64_t block = BlockSize(disk);
    const std::uint64_t needed = (size + block - 1) / block;
    const std::uint64_t held = static_cast<std::uint64_t>(file.st_blocks) * 512 / block;
    if (needed <= held)
        return 0;
    const std::uint64_t added = needed - held;
    return (added + added / (block / 4) + 2) * block;
}

} // namespace

bool EnsureRoomToOverwrite(int fd, std::uint64_t size)
{
    if (size == 0)
        return true;
    struct statfs disk;
    if (::fstatfs(fd, &disk) != 0)
        return false;
    if (CopiesOnWrite(disk))
        return HasFreeRoom(disk, size);
    // Only the blocks are reserved; the length stays, so a reservation that fails leaves the file as it was.
    int reserved;
    do
        reserved = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size));
    while (reserved != 0 && errno == EINTR);
    if (reserved == 0)
        return true;
    if (errno != EOPNOTSUPP && errno != ENOSYS)
        return false;
    return HasFreeRoom(disk, Growth(fd, disk, size));
}

} // namespace runtime
