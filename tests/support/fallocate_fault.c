// Preloaded into the file write probe (LD_PRELOAD) to make the disk's reservation fail as file systems make
// it fail, on any machine. VELMORA_FALLOCATE_FAULT chooses the fault:
//   unsupported         the file system cannot reserve (EOPNOTSUPP: many FUSE and network file systems);
//                       posix_fallocate then falls back to writing into the file, as the C library does
//   interrupted-once    the first call is interrupted by a signal (EINTR), later ones work
//   no-space-extending  no space (ENOSPC) after the file has grown, as ext4 leaves it
// The program reserves with fallocate (and its 64-bit name). posix_fallocate, which it no longer calls, is
// faked too only as a guard against going back to it: its fallback reads the file, so a file the user may
// write but not read would fail again where the file system cannot reserve.

#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

static int interrupted;

// The error the fault gives this call, or 0 to let the real function run.
static int Injected(int fd, off_t offset, off_t len)
{
    const char* fault = getenv("VELMORA_FALLOCATE_FAULT");
    if (!fault)
        return 0;
    if (strcmp(fault, "unsupported") == 0)
        return EOPNOTSUPP;
    if (strcmp(fault, "interrupted-once") == 0)
        return __atomic_exchange_n(&interrupted, 1, __ATOMIC_SEQ_CST) ? 0 : EINTR;
    if (strcmp(fault, "no-space-extending") == 0) {
        struct stat info;
        const off_t reached = offset + len / 2;
        if (fstat(fd, &info) == 0 && info.st_size < reached && ftruncate(fd, reached) != 0)
            return errno;
        return ENOSPC;
    }
    return 0;
}

// The C library's fallback where the file system cannot reserve: a zero byte into every block that may
// lack one, read first, so a file opened without read access fails.
static int WriteIntoBlocks(int fd, off_t offset, off_t len)
{
    struct stat info;
    struct statfs disk;
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fstat(fd, &info) != 0 || fstatfs(fd, &disk) != 0)
        return errno;
    if ((flags & O_APPEND) != 0)
        return EBADF;
    if (!S_ISREG(info.st_mode))
        return ENODEV;
    const off_t increment = disk.f_bsize > 0 ? disk.f_bsize : 512;
    for (offset += (len - 1) % increment; len > 0; offset += increment) {
        len -= increment;
        if (offset < info.st_size) {
            unsigned char c;
            const ssize_t got = pread(fd, &c, 1, offset);
            if (got < 0)
                return errno;
            if (got == 1 && c != 0)
                continue;
        }
        if (pwrite(fd, "", 1, offset) != 1)
            return errno;
    }
    return 0;
}

typedef int (*FallocateFunction)(int, int, off_t, off_t);
typedef int (*PosixFallocateFunction)(int, off_t, off_t);

static int Fallocate(const char* name, int fd, int mode, off_t offset, off_t len)
{
    const int error = Injected(fd, offset, len);
    if (error != 0) {
        errno = error;
        return -1;
    }
    const FallocateFunction real = (FallocateFunction)dlsym(RTLD_NEXT, name);
    return real(fd, mode, offset, len);
}

static int PosixFallocate(const char* name, int fd, off_t offset, off_t len)
{
    const int error = Injected(fd, offset, len);
    if (error == EOPNOTSUPP)
        return WriteIntoBlocks(fd, offset, len);
    if (error != 0)
        return error;
    const PosixFallocateFunction real = (PosixFallocateFunction)dlsym(RTLD_NEXT, name);
    return real(fd, offset, len);
}

int fallocate(int fd, int mode, off_t offset, off_t len)
{
    return Fallocate("fallocate", fd, mode, offset, len);
}

int fallocate64(int fd, int mode, off64_t offset, off64_t len)
{
    return Fallocate("fallocate64", fd, mode, offset, len);
}

int posix_fallocate(int fd, off_t offset, off_t len)
{
    return PosixFallocate("posix_fallocate", fd, offset, len);
}

int posix_fallocate64(int fd, off64_t offset, off64_t len)
{
    return PosixFallocate("posix_fallocate64", fd, offset, len);
}
