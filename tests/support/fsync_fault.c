// Preloaded into the file write probe (LD_PRELOAD) to make flushing a file's data to disk fail as a failing
// disk, a quota counted at flush or a network file system makes it fail, on any machine. With
// VELMORA_FSYNC_FAULT=eio set, fsync and fdatasync of regular files fail with EIO; folders still flush.

#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static int Fails(int fd)
{
    const char* fault = getenv("VELMORA_FSYNC_FAULT");
    struct stat info;
    return fault && strcmp(fault, "eio") == 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

// The real function of that name, unless the fault fails it.
static int Flush(int fd, const char* name)
{
    if (Fails(fd)) {
        errno = EIO;
        return -1;
    }
    int (*real)(int) = (int (*)(int))dlsym(RTLD_NEXT, name);
    return real(fd);
}

int fsync(int fd)
{
    return Flush(fd, "fsync");
}

int fdatasync(int fd)
{
    return Flush(fd, "fdatasync");
}
