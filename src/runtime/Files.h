#pragma once

#include "runtime/Types.h"

// Whole-file access. Paths are CP936 texts; they become UTF-8 only where they meet the OS.
namespace runtime {

// The whole file; empty bytes when the path is empty or the file cannot be read.
ByteBuffer ReadFile(const Text& path);

// Creates or truncates the file and writes the bytes (an empty file for none). False when the path is
// empty or the file cannot be opened or written.
bool WriteFile(const Text& path, const ByteBuffer& bytes);

// True when an entry (file or directory) exists at the path.
bool FileExists(const Text& path);

} // namespace runtime
