#pragma once

#include "runtime/Types.h"

// Path tests and copies; failures give false or leave nothing behind, silently.
namespace util {

using runtime::Path;

// True exactly when the path names an existing directory.
bool IsDirectory(const Path& path);

// True when a file or a directory exists at the path; the empty path gives false.
bool FileExists(const Path& path);

// Copies a regular file, replacing the target whole unless `failIfExists`; a failed copy leaves the target
// as it was. The outcome is not reported.
void CopyFileTo(const Path& source, const Path& target, bool failIfExists = false);

} // namespace util
