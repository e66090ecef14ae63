#include "util/TextLists.h"

#include "runtime/TextOps.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

namespace util {

Text RemoveDuplicateItems(const Text& text, const std::optional<Text>& delimiter)
{
    std::vector<Text> items;
    if (delimiter)
        items = runtime::SplitText(text, *delimiter);
    else
        SplitIntoCharacters(text, items);
    const Text separator = delimiter.value_or(Text());

    std::unordered_set<std::string_view> kept;
    kept.reserve(items.size());
    Text joined;
    joined.reserve(text.size() + separator.size());
    for (const Text& item : items) {
        if (!kept.insert(item).second)
            continue;
        joined += item;
        joined += separator;
    }
    joined.resize(joined.size() - std::min(joined.size(), separator.size()));
    return joined;
}

int SplitIntoCharacters(const Text& text, std::vector<Text>& items)
{
    items.clear();
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        std::size_t length = 1;
        if (i + 1 < n) {
            const auto b = static_cast<unsigned char>(text[i]);
            if (b > 0x80 || (b == '\r' && text[i + 1] == '\n'))
                length = 2;
        }
        items.push_back(text.substr(i, length));
        i += length;
    }
    return static_cast<int>(items.size());
}

int FindTextInArray(const std::vector<Text>& items, const Text& text)
{
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i] == text)
            return static_cast<int>(i) + 1;
    }
    return -1;
}

} // namespace util
