#include "util/SpeechCache.h"

#include "runtime/Files.h"
#include "runtime/MemoryFile.h"
#include "runtime/PrivateFolder.h"
#include "util/Digests.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>

namespace util {

namespace {

using runtime::Descriptor;

std::string UserFolderName()
{
    return "velmora-" + std::to_string(::geteuid());
}

std::string WithoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// velmora in the runtime folder, where that is the user's own and closed to others.
Descriptor OpenInRuntimeFolder(runtime::Path& shown)
{
    const char* variable = std::getenv("XDG_RUNTIME_DIR");
    if (!variable || variable[0] != '/')
        return Descriptor();
    const runtime::Path runtimeDir = WithoutTrailingSlashes(variable);
    const Descriptor parent = runtime::OpenFolder(runtimeDir, runtime::LastLink::Refuse);
    if (!runtime::IsClosedToOthers(parent))
        return Descriptor();
    Descriptor folder = runtime::OpenPrivateFolder(parent, "velmora");
    if (folder.Valid())
        shown = (runtimeDir == "/" ? "" : runtimeDir) + "/velmora/";
    return folder;
}

// A folder made because velmora-<uid> was taken: one for the process, removed when it ends. Both speech
// routines run on threads of their own.
class Fallback
{
  public:
    ~Fallback()
    {
        std::lock_guard lock(mutex_);
        Drop();
    }

    // A descriptor of its own of the folder in `temp`, made when missing, gone or moved to another
    // temporary directory.
    Descriptor Open(const runtime::Path& temp, const Descriptor& tempFolder, runtime::Path& shown)
    {
        std::lock_guard lock(mutex_);
        struct stat info;
        const bool gone = !folder_.Valid() || ::fstat(folder_.Get(), &info) != 0 || info.st_nlink == 0;
        if (gone || temp != temp_) {
            Drop();
            parent_.Reset(::dup(tempFolder.Get()));
            runtime::NamedFolder made = runtime::MakeNewPrivateFolder(parent_, UserFolderName() + "-");
            temp_ = temp;
            name_ = std::move(made.name);
            folder_ = std::move(made.folder);
        }
        // Narrowed again where the user widened it.
        if (!folder_.Valid() || ::fchmod(folder_.Get(), 0700) != 0)
            return Descriptor();
        shown = temp_ + name_ + "/";
        return Descriptor(::dup(folder_.Get()));
    }

    // The preferred folder serves again.
    void Release()
    {
        std::lock_guard lock(mutex_);
        Drop();
    }

  private:
    void Drop()
    {
        runtime::RemovePrivateFolder(parent_, name_, folder_);
        folder_.Reset(-1);
        parent_.Reset(-1);
    }

    std::mutex mutex_;
    runtime::Path temp_;
    runtime::Path name_;
    Descriptor parent_;
    Descriptor folder_;
};

Fallback& TheFallback()
{
    static Fallback fallback;
    return fallback;
}

// Writes the file `name` whole inside the user's private folder; no descriptor when it could not be written.
Descriptor WriteInFolder(const Descriptor& folder, const runtime::Path& name, const ByteBuffer& bytes)
{
    // Whatever stands there is the user's own to clear. A file, a link or a FIFO is replaced by the rename;
    // a folder must go first.
    struct stat entry;
    if (::fstatat(folder.Get(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(entry.st_mode))
        ::unlinkat(folder.Get(), name.c_str(), AT_REMOVEDIR);
    return runtime::WritePrivateFileAt(folder, name, bytes);
}

} // namespace

SpeechCacheFolder SpeechCacheFolder::Open()
{
    SpeechCacheFolder cache;
    cache.folder_ = OpenInRuntimeFolder(cache.path_);
    if (cache.folder_.Valid()) {
        TheFallback().Release();
        return cache;
    }
    const runtime::Path temp = TempDirectory();
    const Descriptor tempFolder = runtime::OpenFolder(temp, runtime::LastLink::Follow);
    cache.folder_ = runtime::OpenPrivateFolder(tempFolder, UserFolderName());
    if (cache.folder_.Valid()) {
        cache.path_ = temp + UserFolderName() + "/";
        TheFallback().Release();
        return cache;
    }
    if (tempFolder.Valid())
        cache.folder_ = TheFallback().Open(temp, tempFolder, cache.path_);
    if (!cache.folder_.Valid())
        cache.path_.clear();
    return cache;
}

runtime::Path SpeechCacheFolder::FileName(const ByteBuffer& key)
{
    return Md5Hex(key) + ".mp3";
}

Descriptor SpeechCacheFolder::OpenFile(const ByteBuffer& key) const
{
    Descriptor file = runtime::OpenOwnFileAt(folder_, FileName(key));
    // Files of earlier versions may be open to others.
    struct stat info;
    if (file.Valid() && ::fstat(file.Get(), &info) == 0 && (info.st_mode & 077) != 0)
        (void)!::fchmod(file.Get(), 0600);
    return file;
}

Descriptor SpeechCacheFolder::WriteFileOrHoldInMemory(const ByteBuffer& key, const ByteBuffer& bytes) const
{
    Descriptor written = Valid() ? WriteInFolder(folder_, FileName(key), bytes) : Descriptor();
    return written.Valid() ? std::move(written) : runtime::MemoryFile(bytes);
}

} // namespace util
