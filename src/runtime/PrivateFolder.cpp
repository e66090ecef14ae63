#include "runtime/PrivateFolder.h"

#include "runtime/RandomName.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace runtime {
namespace {

constexpr mode_t kPrivateMode = 0700;

// Read access lets a folder be listed and synced; the user's own folders have it.
Descriptor OpenFolderAt(int parent, const Path& name)
{
    return Descriptor(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

bool MakePrivate(const Descriptor& folder)
{
    struct stat info;
    if (!folder.Valid() || ::fstat(folder.Get(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::geteuid())
        return false;
    return (info.st_mode & 07777) == kPrivateMode || ::fchmod(folder.Get(), kPrivateMode) == 0;
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

Descriptor OpenFolder(const Path& path, LastLink link)
{
    if (path.empty())
        return Descriptor();
    const int noFollow = link == LastLink::Refuse ? O_NOFOLLOW : 0;
    return Descriptor(::open(path.c_str(), O_PATH | O_DIRECTORY | noFollow | O_CLOEXEC));
}

bool IsClosedToOthers(const Descriptor& folder)
{
    struct stat info;
    return folder.Valid() && ::fstat(folder.Get(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

Descriptor OpenPrivateFolder(const Descriptor& parent, const Path& name)
{
    if (!parent.Valid() || name.empty())
        return Descriptor();
    // Where it cannot be made (it exists, or the parent is read-only), one already there may still serve.
    (void)!::mkdirat(parent.Get(), name.c_str(), kPrivateMode);
    Descriptor folder = OpenFolderAt(parent.Get(), name);
    return MakePrivate(folder) ? std::move(folder) : Descriptor();
}

NamedFolder MakeNewPrivateFolder(const Descriptor& parent, const Path& prefix)
{
    if (!parent.Valid())
        return NamedFolder{Path(), Descriptor()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        Path name = prefix + RandomLettersAndDigits(6);
        if (::mkdirat(parent.Get(), name.c_str(), kPrivateMode) != 0) {
            if (errno == EEXIST)
                continue;
            return NamedFolder{Path(), Descriptor()};
        }
        // Someone may have swapped the name already: what is opened must be the user's own.
        Descriptor folder = OpenFolderAt(parent.Get(), name);
        if (MakePrivate(folder))
            return {std::move(name), std::move(folder)};
    }
    return NamedFolder{Path(), Descriptor()};
}

void RemovePrivateFolder(const Descriptor& parent, const Path& name, const Descriptor& folder)
{
    if (!parent.Valid() || !folder.Valid())
        return;
    const int listing = ::dup(folder.Get());
    if (listing < 0)
        return;
    if (DIR* entries = ::fdopendir(listing)) {
        while (const dirent* entry = ::readdir(entries)) {
            const std::string entryName = entry->d_name;
            if (entryName != "." && entryName != "..")
                ::unlinkat(folder.Get(), entryName.c_str(), 0);
        }
        ::closedir(entries);
    } else {
        ::close(listing);
    }
    // The name may meanwhile hold another folder: only this one goes, and only when empty.
    struct stat opened;
    struct stat named;
    if (::fstat(folder.Get(), &opened) == 0 &&
        ::fstatat(parent.Get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(opened, named))
        ::unlinkat(parent.Get(), name.c_str(), AT_REMOVEDIR);
}

} // namespace runtime
