// Preloaded into the file write probe (LD_PRELOAD) to make the disk report its size in odd units, as FUSE
// file systems that count in bytes and ramfs do, on any machine. VELMORA_BLOCK_SIZE chooses the report:
//   N      the disk counts in blocks of N bytes (0, 1, 2, 3, or one far larger than any disk); the counts
//          are the real disk's bytes in that unit, the total rounded up and what is free rounded down
//   none   the disk reports no size at all: no blocks and no files, in total or free, as ramfs does
// statfs, fstatfs and their 64-bit names are covered.

#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/statfs.h>

// `count` blocks of `from` bytes in blocks of `to` bytes; saturates rather than wraps.
static uint64_t Rescaled(uint64_t count, uint64_t from, uint64_t to, int roundUp)
{
    if (from == 0)
        from = 512;
    if (to == 0)
        return count;
    const unsigned __int128 bytes = (unsigned __int128)count * from;
    unsigned __int128 blocks = bytes / to;
    if (roundUp && bytes % to != 0)
        ++blocks;
    return blocks > UINT64_MAX ? UINT64_MAX : (uint64_t)blocks;
}

// Rewrites what the real call reported; fields of both structures sit alike, so one macro serves both.
#define REPORT_ODD_BLOCKS(disk)                                                                              \
    do {                                                                                                     \
        const char* report = getenv("VELMORA_BLOCK_SIZE");                                                   \
        if (!report)                                                                                         \
            break;                                                                                           \
        if (strcmp(report, "none") == 0) {                                                                   \
            (disk)->f_blocks = (disk)->f_bfree = (disk)->f_bavail = 0;                                       \
            (disk)->f_files = (disk)->f_ffree = 0;                                                           \
            break;                                                                                           \
        }                                                                                                    \
        const uint64_t unit = strtoull(report, NULL, 10);                                                    \
        const uint64_t real = (uint64_t)((disk)->f_frsize > 0 ? (disk)->f_frsize : (disk)->f_bsize);         \
        (disk)->f_blocks = Rescaled((disk)->f_blocks, real, unit, 1);                                        \
        (disk)->f_bfree = Rescaled((disk)->f_bfree, real, unit, 0);                                          \
        (disk)->f_bavail = Rescaled((disk)->f_bavail, real, unit, 0);                                        \
        (disk)->f_frsize = (disk)->f_bsize = (__fsword_t)(unit > INT64_MAX ? INT64_MAX : unit);              \
    } while (0)

typedef int (*StatfsFunction)(const char*, struct statfs*);
typedef int (*Statfs64Function)(const char*, struct statfs64*);
typedef int (*FstatfsFunction)(int, struct statfs*);
typedef int (*Fstatfs64Function)(int, struct statfs64*);

int statfs(const char* path, struct statfs* disk)
{
    const int result = ((StatfsFunction)dlsym(RTLD_NEXT, "statfs"))(path, disk);
    if (result == 0)
        REPORT_ODD_BLOCKS(disk);
    return result;
}

int statfs64(const char* path, struct statfs64* disk)
{
    const int result = ((Statfs64Function)dlsym(RTLD_NEXT, "statfs64"))(path, disk);
    if (result == 0)
        REPORT_ODD_BLOCKS(disk);
    return result;
}

int fstatfs(int fd, struct statfs* disk)
{
    const int result = ((FstatfsFunction)dlsym(RTLD_NEXT, "fstatfs"))(fd, disk);
    if (result == 0)
        REPORT_ODD_BLOCKS(disk);
    return result;
}

int fstatfs64(int fd, struct statfs64* disk)
{
    const int result = ((Fstatfs64Function)dlsym(RTLD_NEXT, "fstatfs64"))(fd, disk);
    if (result == 0)
        REPORT_ODD_BLOCKS(disk);
    return result;
}
