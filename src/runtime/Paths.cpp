#include "runtime/Paths.h"

#include "runtime/Encoding.h"

#include <unistd.h>

#include <mutex>
#include <string>

namespace runtime {
namespace {

std::mutex pathsMutex;

Text& ProgramDirectoryOverride()
{
    static Text path;
    return path;
}

Text ExecutableDirectory()
{
    std::string buffer(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length <= 0 || static_cast<size_t>(length) >= buffer.size())
        return Text();
    buffer.resize(static_cast<size_t>(length));
    const size_t slash = buffer.rfind('/');
    return slash == std::string::npos ? Text() : Cp936FromUtf8(buffer.substr(0, slash == 0 ? 1 : slash));
}

} // namespace

Text ProgramDirectory()
{
    {
        std::lock_guard lock(pathsMutex);
        if (!ProgramDirectoryOverride().empty())
            return ProgramDirectoryOverride();
    }
    static const Text directory = ExecutableDirectory();
    return directory;
}

void SetProgramDirectoryForTesting(const Text& path)
{
    std::lock_guard lock(pathsMutex);
    ProgramDirectoryOverride() = path;
}

Text CurrentDirectory()
{
    std::string buffer(4096, '\0');
    if (!::getcwd(buffer.data(), buffer.size()))
        return Text();
    buffer.resize(buffer.find('\0'));
    return Cp936FromUtf8(buffer);
}

bool SetCurrentDirectoryTo(const Text& path)
{
    return !path.empty() && ::chdir(Utf8FromCp936(path).c_str()) == 0;
}

} // namespace runtime
