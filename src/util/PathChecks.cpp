#include "util/PathChecks.h"

#include "runtime/Encoding.h"
#include "runtime/Files.h"

#include <filesystem>
#include <system_error>

namespace util {

namespace {

std::filesystem::path OsPath(const Text& path)
{
    return std::filesystem::path(runtime::Utf8FromCp936(path));
}

} // namespace

bool IsDirectory(const Text& path)
{
    std::error_code error;
    return !path.empty() && std::filesystem::is_directory(OsPath(path), error);
}

bool FileExists(const Text& path)
{
    return runtime::FileExists(path);
}

void CopyFileTo(const Text& source, const Text& target, bool failIfExists)
{
    runtime::CopyFile(source, target, failIfExists);
}

} // namespace util
