#include "runtime/PrivateFolder.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace runtime {

bool IsPrivateFolder(const Path& path)
{
    struct stat info;
    return !path.empty() && ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool MakePrivateFolder(const Path& path)
{
    if (path.empty() || (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST))
        return false;
    return IsPrivateFolder(path);
}

Path MakeNewPrivateFolder(const Path& prefix)
{
    Path pattern = prefix + "XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        return {};
    return IsPrivateFolder(pattern) ? pattern : Path();
}

} // namespace runtime
