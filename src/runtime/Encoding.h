#pragma once

#include "runtime/Types.h"

#include <string>
#include <string_view>

// Code page 936 conversions for the edges of the runtime (file names handed to the OS, UTF-16 files).
// Bytes that cannot be converted become '?' (never a crash, never an empty result for non-empty input).
namespace runtime {

std::string Utf8FromCp936(std::string_view cp936);
Text Cp936FromUtf8(std::string_view utf8);

// UTF-16 little-endian bytes (no byte-order mark) to and from code page 936.
Text Cp936FromUtf16Le(std::string_view utf16le);
std::string Utf16LeFromCp936(std::string_view cp936);

} // namespace runtime
