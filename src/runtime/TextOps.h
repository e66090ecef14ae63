#pragma once

#include "runtime/Types.h"

#include <string_view>
#include <vector>

// Text operations on code page 936 bytes. Positions count bytes from 1. A byte of 0x80 or above and the
// byte after it form one character, which is never split; a match begins only where a character begins;
// a lone lead byte at the very end is one character. Nothing reads past the end of a text.
namespace runtime {

// First occurrence of `sought` at or after `start` (below 1: from 1), or -1. An empty `sought` is found
// at 1 when at least one byte lies at or after `start`, else nowhere. A match never ends inside a character.
int FindText(const Text& text, const Text& sought, int start = 1, bool ignoreCase = false);

// Last occurrence lying wholly within the first start-1 bytes (start < 0: anywhere; 0 or 1: nowhere), or -1.
// An empty `sought` gives -1.
int FindTextReverse(const Text& text, const Text& sought, int start = -1, bool ignoreCase = false);

// Replaces every occurrence from left to right without searching the replacement again.
Text ReplaceText(const Text& text, const Text& sought, const Text& replacement, bool ignoreCase = false);

// Removes the space 0x20 and the full-width space A1A1 at both ends / everywhere (tab, CR, LF are kept).
Text TrimSpaces(const Text& text);
Text RemoveAllSpaces(const Text& text);

// Cuts at every delimiter, keeping empty pieces but none after a final delimiter; "" gives no pieces and an
// empty delimiter gives the whole text as the one piece.
std::vector<Text> SplitText(const Text& text, const Text& delimiter);
// The same pieces as views into `text`.
std::vector<std::string_view> SplitTextViews(std::string_view text, std::string_view delimiter);

// The first / last n bytes: "" for n <= 0, the whole text beyond its length.
Text LeftText(const Text& text, int n);
Text RightText(const Text& text, int n);
// n bytes from byte position start (1-based), cut short at the end;
// "" for a start outside the text or n <= 0.
Text MiddleText(const Text& text, int start, int n);

// ASCII A..Z to a..z only; the trail byte of a double-byte character is never changed.
Text LowerAscii(const Text& text);

// Byte-for-byte equality.
inline bool TextEquals(const Text& a, const Text& b)
{
    return a == b;
}

// The text's bytes up to the first zero byte (bytes to text of the runtime).
Text TextFromBytes(const ByteBuffer& bytes);
ByteBuffer BytesFromText(const Text& text);

} // namespace runtime
