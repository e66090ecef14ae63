#pragma once

#include "runtime/Types.h"

// The program's directory and the process's current directory, as CP936 texts without a trailing "/".
namespace runtime {

// Directory of the running executable (or the one set for testing).
Text ProgramDirectory();

// Points ProgramDirectory at `path`; an empty path restores the real one. For tests.
void SetProgramDirectoryForTesting(const Text& path);

// "" when it cannot be determined.
Text CurrentDirectory();

// False when the directory cannot be entered.
bool SetCurrentDirectoryTo(const Text& path);

} // namespace runtime
