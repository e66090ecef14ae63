#pragma once

#include <string>
#include <string_view>

namespace platform {

// Code page identifiers as Windows numbers them.
constexpr int kAnsiCodePage = 0; // the ANSI code page, which is 936 here
constexpr int kGbkCodePage = 936;
constexpr int kUtf8CodePage = 65001;
constexpr int kUtf16LeCodePage = 1200;

// Bytes of the given page to UTF-16. Invalid input is replaced with U+FFFD, never a crash. Page 936 is the
// Windows page as runtime/Encoding.h describes it: one unit per character (runtime::Cp936CharacterLength
// gives its bytes), '?' for a broken pair or a lone lead byte.
std::u16string ToWide(int codePage, std::string_view bytes);

// UTF-16 to bytes of the given page. A character the page lacks becomes the page's default character
// ('?' for 936); lone surrogates likewise.
std::string FromWide(int codePage, std::u16string_view wide);

// Shorthands for the edges of the program.
std::string Utf8FromGbk(std::string_view gbk);
std::string GbkFromUtf8(std::string_view utf8);

} // namespace platform
