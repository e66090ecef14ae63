/*
 * Finds the program's directory from /proc/self/exe, with a test override kept under a mutex,
 * wraps getcwd and chdir, resolves relative paths, and converts between UTF-8 paths and CP936
 * texts.
 */
#include "runtime/Paths.h"

#include "runtime/Encoding.h"

#include <unistd.h>

#include <mutex>
#include <string>

namespace runtime {
namespace {

std::mutex pathsMutex;

Path& ProgramDirectoryOverride()
{
    static Path path;
    return path;
}

Path ExecutableDirectory()
{
    std::string buffer(4096, '\0');
    // readlink adds no terminating NUL, and a result that fills the whole buffer may be cut off,
    // so that case gives an empty path.
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length <= 0 || static_cast<size_t>(length) >= buffer.size())
        return Path();
    buffer.resize(static_cast<size_t>(length));
    const size_t slash = buffer.rfind('/');
    // An executable directly under the root, such as /prog, gives "/" instead of an empty path.
    return slash == std::string::npos ? Path() : buffer.substr(0, slash == 0 ? 1 : slash);
}

} // namespace

Path ProgramDirectory()
{
    {
        std::lock_guard lock(pathsMutex);
        if (!ProgramDirectoryOverride().empty())
            return ProgramDirectoryOverride();
    }
    // The real directory is computed only once; the override is checked again on every call, so a
    // test can set and clear it.
    static const Path directory = ExecutableDirectory();
    return directory;
}

void SetProgramDirectoryForTesting(const Path& path)
{
    std::lock_guard lock(pathsMutex);
    ProgramDirectoryOverride() = path;
}

Path CurrentDirectory()
{
    std::string buffer(4096, '\0');
    if (!::getcwd(buffer.data(), buffer.size()))
        return Path();
    // getcwd writes a NUL-terminated string, so the buffer is cut at the first NUL.
    buffer.resize(buffer.find('\0'));
    return buffer;
}

bool SetCurrentDirectoryTo(const Path& path)
{
    return !path.empty() && ::chdir(path.c_str()) == 0;
}

Path AbsolutePath(const Path& path)
{
    if (path.empty() || path.front() == '/')
        return path;
    const Path current = CurrentDirectory();
    if (current.empty())
        return path;
    return current.back() == '/' ? current + path : current + "/" + path;
}

Path PathFromText(const Text& text)
{
    return Utf8FromCp936(text);
}

std::optional<Text> TextFromPath(const Path& path)
{
    Text text = Cp936FromUtf8(path);
    // A round trip that does not give back the same path means some character has no CP936 form.
    if (Utf8FromCp936(text) != path)
        return std::nullopt;
    return text;
}

} // namespace runtime
