#pragma once

#include "platform/CodePage.h"
#include "runtime/Types.h"

#include <cstdint>

namespace util {

using runtime::ByteBuffer;
using runtime::Text;

// Percent-encodes every byte as "%XX" (upper-case hex). With `keep`, "-", ".", digits and ASCII letters
// pass unchanged. With `utf8`, the CP936 text is turned into UTF-8 first. "" gives "".
Text UrlEncode(const Text& text, bool keep = false, bool utf8 = false);

// The UTF-8 bytes of a CP936 text (up to its first NUL).
Text AnsiToUtf8(const Text& text);

// A wide buffer: the UTF-16LE units of the text (up to its first NUL) read in the source page, then one
// zero unit. The buffer is sized from the source page, so no character is cut.
ByteBuffer CodePageToWide(const Text& text, int sourceCodePage = platform::kUtf8CodePage);

// The wide buffer's units up to the first zero unit (or its end) in the target page, up to the first NUL.
Text WideToCodePage(const ByteBuffer& wide, int targetCodePage = platform::kAnsiCodePage);

// The storage of a buffer (null for the empty buffer) and of a text.
const std::uint8_t* WideBufferData(const ByteBuffer& buffer);
std::uint8_t* WideBufferData(ByteBuffer& buffer);
const char* TextBufferData(const Text& text);
char* TextBufferData(Text& text);

} // namespace util
