#pragma once

#include "runtime/Types.h"

// Path tests and copies on CP936 paths; failures give false or leave nothing behind, silently.
namespace util {

using runtime::Text;

// True exactly when the path names an existing directory.
bool IsDirectory(const Text& path);

// True when a file or a directory exists at the path; the empty path gives false.
bool FileExists(const Text& path);

// Copies a regular file, replacing the target whole unless `failIfExists`; a failed copy leaves the target
// as it was. The outcome is not reported.
void CopyFileTo(const Text& source, const Text& target, bool failIfExists = false);

} // namespace util
