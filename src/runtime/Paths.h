#pragma once

#include "runtime/Types.h"

#include <optional>

// The program's directory and the process's current directory, as file-system paths without a trailing
// "/", and the one crossing between a path and a CP936 text.
namespace runtime {

// Directory of the running executable (or the one set for testing).
Path ProgramDirectory();

// Points ProgramDirectory at `path`; an empty path restores the real one. For tests.
void SetProgramDirectoryForTesting(const Path& path);

// "" when it cannot be determined.
Path CurrentDirectory();

// False when the directory cannot be entered.
bool SetCurrentDirectoryTo(const Path& path);

// A relative path resolved against the current directory now, byte for byte; an absolute path, or any path
// while the current directory cannot be determined, as it is.
Path AbsolutePath(const Path& path);

// The path a CP936 text names (a path stored in a GBK file): its characters in UTF-8.
Path PathFromText(const Text& text);

// The path as CP936 text, for storing it in a GBK file; nullopt when the page cannot hold it, so that the
// text would name another file.
std::optional<Text> TextFromPath(const Path& path);

} // namespace runtime
