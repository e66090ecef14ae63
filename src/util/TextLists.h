#pragma once

#include "runtime/Types.h"

#include <optional>
#include <vector>

namespace util {

using runtime::Text;

// The items of the text (split at the delimiter; without one, its characters), each kept at its first
// occurrence, joined with the delimiter. Linear in the length of the text.
Text RemoveDuplicateItems(const Text& text, const std::optional<Text>& delimiter = std::nullopt);

// Replaces `items` with the text's characters: a byte 0x81..0xFF with the byte after it, CR LF together,
// any other byte (and a lead byte in the last position) alone. Returns the number of items.
int SplitIntoCharacters(const Text& text, std::vector<Text>& items);

// The 1-based index of the first element equal to the text byte for byte, or -1.
int FindTextInArray(const std::vector<Text>& items, const Text& text);

} // namespace util
