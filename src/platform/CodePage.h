#pragma once

#include <string>
#include <string_view>

namespace platform {

// Code page identifiers as Windows numbers them.
constexpr int kAnsiCodePage = 0; // the ANSI code page, which is 936 here
constexpr int kGbkCodePage = 936;
constexpr int kUtf8CodePage = 65001;
constexpr int kUtf16LeCodePage = 1200;

// Bytes of the given page to UTF-16. Invalid input is replaced with U+FFFD (or '?' for 936), never a crash.
std::u16string ToWide(int codePage, std::string_view bytes);

// UTF-16 to bytes of the given page. A character the page lacks becomes the page's default character
// ('?' for 936); lone surrogates likewise.
std::string FromWide(int codePage, std::u16string_view wide);

// Shorthands for the edges of the program.
std::string Utf8FromGbk(std::string_view gbk);
std::string GbkFromUtf8(std::string_view utf8);

} // namespace platform
