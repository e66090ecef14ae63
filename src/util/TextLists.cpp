#include "util/TextLists.h"

#include "runtime/TextOps.h"
#include "util/ViewSet.h"

#include <algorithm>
#include <string_view>

namespace util {
namespace {

// The length of the character at byte i (0-based): a byte 0x81..0xFF takes the next byte along, and so
// does CR before LF; a byte in the last position stands alone.
std::size_t CharacterLength(const Text& text, std::size_t i)
{
    if (i + 1 >= text.size())
        return 1;
    const auto b = static_cast<unsigned char>(text[i]);
    return b > 0x80 || (b == '\r' && text[i + 1] == '\n') ? 2 : 1;
}

// Keeps the first occurrence of each item, joined with the separator and without the last separator.
class FirstOccurrences
{
  public:
    FirstOccurrences(std::size_t sizeHint, std::size_t itemsHint, const Text& separator)
        : separator_(separator), kept_(itemsHint)
    {
        joined_.reserve(sizeHint);
    }

    void Add(std::string_view item)
    {
        if (!kept_.Insert(item))
            return;
        joined_ += item;
        joined_ += separator_;
    }

    Text Result()
    {
        joined_.resize(joined_.size() - std::min(joined_.size(), separator_.size()));
        return std::move(joined_);
    }

  private:
    const Text& separator_;
    ViewSet kept_;
    Text joined_;
};

} // namespace

Text RemoveDuplicateItems(const Text& text, const std::optional<Text>& delimiter)
{
    if (delimiter) {
        const std::vector<std::string_view> items = runtime::SplitTextViews(text, *delimiter);
        FirstOccurrences unique(text.size(), items.size(), *delimiter);
        for (const std::string_view item : items)
            unique.Add(item);
        return unique.Result();
    }
    // Without a delimiter the items are the characters, viewed in place.
    const Text none;
    FirstOccurrences unique(0, 0, none);
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = CharacterLength(text, i);
        unique.Add(std::string_view(text).substr(i, length));
        i += length;
    }
    return unique.Result();
}

int SplitIntoCharacters(const Text& text, std::vector<Text>& items)
{
    items.clear();
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = CharacterLength(text, i);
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
