#include "runtime/DiskRoom.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>

#include <cerrno>
#include <cstdint>
#include <limits>

namespace runtime {
namespace {

constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();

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

// The unit of the disk's block counts; older kernels leave f_frsize at 0 and count in f_bsize. Never 0, and
// FUSE file systems that count in bytes give 1.
std::uint64_t BlockSize(const struct statfs& disk)
{
    if (disk.f_frsize > 0)
        return static_cast<std::uint64_t>(disk.f_frsize);
    return disk.f_bsize > 0 ? static_cast<std::uint64_t>(disk.f_bsize) : 512;
}

// How many blocks hold `bytes`, for any block size and byte count.
std::uint64_t BlocksFor(std::uint64_t bytes, std::uint64_t block)
{
    return bytes / block + (bytes % block != 0 ? 1 : 0);
}

std::uint64_t SaturatingSum(std::uint64_t a, std::uint64_t b)
{
    return a > kMost - b ? kMost : a + b;
}

// Whether the free blocks the disk reports, as far as this user may take them, hold `blocks` more. A disk
// that reports no size at all (ramfs, some FUSE file systems) cannot tell: the write goes ahead, and puts
// the file's length back itself if the disk turns out full.
bool HasFreeBlocks(const struct statfs& disk, std::uint64_t blocks)
{
    if (disk.f_blocks == 0 || blocks <= disk.f_bavail)
        return true;
    errno = ENOSPC;
    return false;
}

// The blocks the file needs beyond those it already has to hold `size` bytes, with the blocks that map the
// new ones (ext2 keeps one for every block-size / 4 of them; a block too small to hold one maps nothing).
std::uint64_t Growth(int fd, std::uint64_t block, std::uint64_t size)
{
    const std::uint64_t needed = BlocksFor(size, block);
    struct stat file;
    if (::fstat(fd, &file) != 0)
        return needed;
    // st_blocks counts 512-byte units whatever the disk's block size; a count beyond any disk holds all.
    const std::uint64_t units = file.st_blocks > 0 ? static_cast<std::uint64_t>(file.st_blocks) : 0;
    const std::uint64_t held = units > kMost / 512 ? kMost : units * 512 / block;
    if (needed <= held)
        return 0;
    const std::uint64_t added = needed - held;
    const std::uint64_t pointersPerBlock = block / 4;
    const std::uint64_t mapping = (pointersPerBlock > 0 ? added / pointersPerBlock : 0) + 2;
    return SaturatingSum(added, mapping);
}

} // namespace

bool EnsureRoomToOverwrite(int fd, std::uint64_t size)
{
    if (size == 0)
        return true;
    struct statfs disk;
    if (::fstatfs(fd, &disk) != 0)
        return false;
    const std::uint64_t block = BlockSize(disk);
    if (CopiesOnWrite(disk))
        return HasFreeBlocks(disk, BlocksFor(size, block));
    // Only the blocks are reserved; the length stays, so a reservation that fails leaves the file as it was.
    int reserved;
    do
        reserved = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size));
    while (reserved != 0 && errno == EINTR);
    if (reserved == 0)
        return true;
    if (errno != EOPNOTSUPP && errno != ENOSYS)
        return false;
    return HasFreeBlocks(disk, Growth(fd, block, size));
}

} // namespace runtime
