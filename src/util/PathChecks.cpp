/*
 * Thin path helpers. The directory test asks std::filesystem with an error code, so a failure
 * gives false instead of throwing, and the others defer to the runtime.
 */
#include "util/PathChecks.h"

#include "runtime/Files.h"

#include <filesystem>
#include <system_error>

namespace util {

bool IsDirectory(const Path& path)
{
    std::error_code error;
    return !path.empty() && std::filesystem::is_directory(std::filesystem::path(path), error);
}

bool FileExists(const Path& path)
{
    return runtime::FileExists(path);
}

void CopyFileTo(const Path& source, const Path& target, bool failIfExists)
{
    runtime::CopyFile(source, target, failIfExists);
}

} // namespace util
