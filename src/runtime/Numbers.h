#pragma once

#include "runtime/Types.h"

#include <cstdint>

// Numbers to text and back as the program's settings and edit boxes need them. Texts are CP936 bytes.
namespace runtime {

// Full-width ASCII forms (A3A1..A3FE) become 0x21..0x7E and the full-width space A1A1 a space;
// every other character is kept. Double-byte characters are never split.
Text FoldFullWidth(const Text& text);

// After folding: leading white space skipped, an optional sign, decimal digits up to the first other
// character; no digits give 0. Values beyond the int range saturate at INT_MIN / INT_MAX.
int TextToInt(const Text& text);

// The low 8 bits of TextToInt ("300" gives 44, "-1" gives 255).
std::uint8_t TextToByte(const Text& text);
std::uint8_t IntToByte(long long value);

// Decimal, "-" for negatives, no padding.
Text IntToText(long long value);

// "真" for true, "假" for false (CP936 bytes).
Text BoolToText(bool value);

} // namespace runtime
