#pragma once

#include "runtime/Types.h"

#include <string>
#include <string_view>

// Code page 936 conversions for the whole program. Bytes that cannot be converted become '?' (never a
// crash, never an empty result for non-empty input).
//
// The page is the Windows one: ASCII, 0x80 the euro sign, 0xFF U+F8F5, and every pair of a lead byte
// 0x81..0xFE and a trail byte 0x40..0x7E or 0x80..0xFE one character of its own, the user-defined areas
// included (they map to the private-use area from U+E000 on). The pairs come from glibc's GB18030 table,
// whose two-byte range is that page; the few codes that editions of GB18030 map differently are pinned
// to one choice, and the private-use characters that the Windows table gives some of those codes convert
// back to the same bytes. A lead byte makes one character with the byte after it only when that byte can
// trail it; otherwise, and at the end, the lead byte is a '?' by itself and the byte after it (a NUL, 0x1A,
// a line break, a digit) is a character of its own.
namespace runtime {

// Converts between two iconv encodings. Each input unit iconv cannot take becomes `replacement` (bytes
// of the target encoding) and `unitBytes` input bytes are stepped over (2 for UTF-16, else 1). Not for
// code page 936: glibc's "CP936" lacks codes of the page; use the routines below.
std::string ConvertEncoding(const char* to, const char* from, std::string_view input,
                            std::string_view replacement, std::size_t unitBytes);

// Bytes of the character at the start of `rest` (0 for an empty view): 2 for a lead byte followed by a
// byte that can trail it, else 1, so a stray lead byte never swallows the line break or digit after it.
// Each such character converts to exactly one UTF-16 unit.
std::size_t Cp936CharacterLength(std::string_view rest);

// One UTF-16 unit per character; '?' for a lead byte without its trail byte.
std::u16string Utf16FromCp936(std::string_view cp936);
// One '?' per UTF-16 unit the page lacks (each half of a surrogate pair included).
Text Cp936FromUtf16(std::u16string_view utf16);

std::string Utf8FromCp936(std::string_view cp936);
// One '?' per character the page lacks and per invalid UTF-8 sequence.
Text Cp936FromUtf8(std::string_view utf8);

// UTF-16 little-endian bytes (no byte-order mark) to and from code page 936; an odd last byte is a '?'.
Text Cp936FromUtf16Le(std::string_view utf16le);
std::string Utf16LeFromCp936(std::string_view cp936);

} // namespace runtime
