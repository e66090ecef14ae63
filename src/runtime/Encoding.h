#pragma once

#include "runtime/Types.h"

#include <string>
#include <string_view>

// Code page 936 conversions for the edges of the runtime (file names handed to the OS, UTF-16 files).
// Bytes that cannot be converted become '?' (never a crash, never an empty result for non-empty input).
namespace runtime {

// Converts between two iconv encodings. Each input unit iconv cannot take becomes `replacement` (bytes
// of the target encoding) and `unitBytes` input bytes are stepped over (2 for UTF-16, else 1).
std::string ConvertEncoding(const char* to, const char* from, std::string_view input,
                            std::string_view replacement, std::size_t unitBytes);

std::string Utf8FromCp936(std::string_view cp936);
Text Cp936FromUtf8(std::string_view utf8);

// UTF-16 little-endian bytes (no byte-order mark) to and from code page 936.
Text Cp936FromUtf16Le(std::string_view utf16le);
std::string Utf16LeFromCp936(std::string_view cp936);

} // namespace runtime
