#include "util/SpeechCache.h"

#include "runtime/Files.h"
#include "runtime/PrivateFolder.h"
#include "util/Digests.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>

namespace util {

namespace {

std::string UserPrefix()
{
    return "velmora-" + std::to_string(::geteuid());
}

// The folder to use when nothing is in the way.
runtime::Path PreferredFolder(const runtime::Path& temp)
{
    if (const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR"); runtimeDir && runtimeDir[0] == '/') {
        runtime::Path dir = runtimeDir;
        while (!dir.empty() && dir.back() == '/')
            dir.pop_back();
        return dir + "/velmora";
    }
    return temp + UserPrefix();
}

// The folder made where the preferred one was taken, with the temporary directory it was made in. Both
// speech routines run on threads of their own.
struct Fallback
{
    runtime::Path temp;
    runtime::Path folder;
};
std::mutex fallbackMutex;
Fallback fallback;

} // namespace

runtime::Path SpeechCacheDirectory()
{
    const runtime::Path temp = TempDirectory();
    const runtime::Path preferred = PreferredFolder(temp);
    if (runtime::MakePrivateFolder(preferred))
        return preferred + "/";

    std::lock_guard lock(fallbackMutex);
    if (fallback.temp != temp || !runtime::IsPrivateFolder(fallback.folder))
        fallback = {temp, runtime::MakeNewPrivateFolder(temp + UserPrefix() + "-")};
    return fallback.folder.empty() ? runtime::Path() : fallback.folder + "/";
}

runtime::Path SpeechCacheFile(const ByteBuffer& key)
{
    const runtime::Path folder = SpeechCacheDirectory();
    return folder.empty() ? runtime::Path() : folder + Md5Hex(key) + ".mp3";
}

bool WriteSpeechCacheFile(const runtime::Path& path, const ByteBuffer& bytes)
{
    if (path.empty())
        return false;
    struct stat entry;
    if (::lstat(path.c_str(), &entry) == 0 &&
        (!S_ISREG(entry.st_mode) || entry.st_uid != ::geteuid() || entry.st_nlink != 1 ||
         ::faccessat(AT_FDCWD, path.c_str(), R_OK | W_OK, AT_EACCESS) != 0)) {
        // Inside the user's private folder: whatever stands there is the user's own to clear.
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
    return runtime::WriteFile(path, bytes);
}

} // namespace util
