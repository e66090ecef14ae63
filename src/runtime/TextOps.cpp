/*
 * Searches, replaces, trims, splits and cuts CP936 text by walking it one character at a time with
 * CharLength, so the two halves of a double-byte character are never taken as separate characters.
 * The private Scanner is the search engine they share: std::string_view::find proposes a position,
 * and the scanner keeps it only when its forward walk lands exactly there. For case-insensitive
 * calls, SearchForm lower-cases both strings first. LowerAscii leaves every byte where it was, so
 * positions found in the lowered copy apply directly to the original text.
 */
#include "runtime/TextOps.h"

#include <algorithm>
#include <string_view>

namespace runtime {
namespace {

bool IsLead(char c)
{
    return static_cast<unsigned char>(c) >= 0x80;
}

// Bytes of the character that begins at `i`: two for a lead byte with a byte after it, else one.
size_t CharLength(std::string_view text, size_t i)
{
    // A lead byte in the last position has no partner, so it counts as one byte; this is what
    // keeps every walk inside the text.
    return IsLead(text[i]) && i + 1 < text.size() ? 2 : 1;
}

bool IsSpaceAt(std::string_view text, size_t i, size_t length)
{
    if (length == 1)
        return text[i] == ' ';
    // For a double-byte character only the pair A1 A1 is a space. Testing whole characters means
    // an A1 that trails another lead byte never counts as a space.
    return static_cast<unsigned char>(text[i]) == 0xA1 && static_cast<unsigned char>(text[i + 1]) == 0xA1;
}

// Finds occurrences of `sought` that begin and end on character boundaries of `text`, moving only forwards,
// so a whole pass over a text costs one walk of its characters plus the searches.
class Scanner
{
  public:
    Scanner(std::string_view text, std::string_view sought) : text_(text), sought_(sought)
    {
        // A lone lead byte closing `sought` must not match the first half of a character in `text`.
        size_t i = 0;
        size_t last = 0;
        // Walks `sought` by character, so `last` ends as the width of its final character; a width
        // of 1 on a lead byte means that byte stands alone.
        while (i < sought.size()) {
            last = CharLength(sought, i);
            i += last;
        }
        endsWithLoneLead_ = !sought.empty() && last == 1 && IsLead(sought.back());
    }

    // 0-based position of the first occurrence at or after `from`, or npos. Calls must not go backwards.
    size_t Next(size_t from)
    {
        // Skips to the first boundary at or after `from`; boundary_ never moves back, so a `from`
        // below an earlier call's has no effect.
        WalkTo(from);
        while (boundary_ < text_.size()) {
            const size_t p = text_.find(sought_, boundary_);
            if (p == std::string_view::npos)
                return p;
            // A hit that the walk steps over starts inside a character, and the loop searches
            // again from the boundary beyond it. Example: text B0 41 41 and sought 41: find gives
            // 1, the walk jumps from 0 to 2, and the next search accepts 2.
            WalkTo(p);
            if (boundary_ == p) {
                const size_t end = p + sought_.size();
                // Unless the match reaches the end of the text, its closing lone lead byte is the
                // first half of a character in the text; such a match is rejected and the search
                // resumes one character later.
                if (!endsWithLoneLead_ || end == text_.size())
                    return p;
                boundary_ += CharLength(text_, boundary_);
            }
        }
        return std::string_view::npos;
    }

  private:
    void WalkTo(size_t position)
    {
        while (boundary_ < position && boundary_ < text_.size())
            boundary_ += CharLength(text_, boundary_);
    }

    std::string_view text_;
    std::string_view sought_;
    bool endsWithLoneLead_ = false;
    size_t boundary_ = 0;
};

// The same text for a case-sensitive search, or a lower-cased copy kept alive by `storage`.
std::string_view SearchForm(const Text& text, bool ignoreCase, Text& storage)
{
    if (!ignoreCase)
        return text;
    storage = LowerAscii(text);
    return storage;
}

} // namespace

int FindText(const Text& text, const Text& sought, int start, bool ignoreCase)
{
    // Example: "abcabc", sought "c", start 4 gives from 3; the scanner finds 5, returned as 6.
    const size_t from = start < 1 ? 0 : static_cast<size_t>(start) - 1;
    if (from >= text.size())
        return -1;
    // Once the range check has passed, an empty `sought` is found at 1, not at `start`.
    if (sought.empty())
        return 1;
    Text textStorage;
    Text soughtStorage;
    Scanner scanner(SearchForm(text, ignoreCase, textStorage), SearchForm(sought, ignoreCase, soughtStorage));
    const size_t p = scanner.Next(from);
    return p == std::string_view::npos ? -1 : static_cast<int>(p) + 1;
}

int FindTextReverse(const Text& text, const Text& sought, int start, bool ignoreCase)
{
    if (sought.empty() || (start >= 0 && start < 2))
        return -1;
    // Matches must end by `limit`, and any start below 0 means the whole text. Example: start 4
    // gives limit 3.
    const size_t limit = start < 0 ? text.size() : std::min(text.size(), static_cast<size_t>(start) - 1);
    if (sought.size() > limit)
        return -1;
    Text textStorage;
    Text soughtStorage;
    Scanner scanner(SearchForm(text, ignoreCase, textStorage), SearchForm(sought, ignoreCase, soughtStorage));
    int found = -1;
    // Matches come left to right, overlaps included, and the last one ending by `limit` is kept.
    // All matches are equally long, so the first one ending past `limit` stops the loop. Example:
    // "abab", "ab", start 4: the match at 0 ends at 2 and is kept; the match at 2 ends at 4, so
    // the result is 1.
    for (size_t p = scanner.Next(0); p != std::string_view::npos && p + sought.size() <= limit;
         p = scanner.Next(p + 1))
        found = static_cast<int>(p) + 1;
    return found;
}

Text ReplaceText(const Text& text, const Text& sought, const Text& replacement, bool ignoreCase)
{
    if (sought.empty() || text.empty())
        return text;
    Text textStorage;
    Text soughtStorage;
    Scanner scanner(SearchForm(text, ignoreCase, textStorage), SearchForm(sought, ignoreCase, soughtStorage));
    Text result;
    result.reserve(text.size());
    size_t position = 0;
    // The search resumes after each replaced occurrence, so occurrences never overlap. Bytes are
    // copied from the original text, so a case-insensitive call keeps the original case outside
    // the matches.
    for (size_t p = scanner.Next(0); p != std::string_view::npos; p = scanner.Next(position)) {
        result.append(text, position, p - position);
        result += replacement;
        position = p + sought.size();
    }
    result.append(text, position, Text::npos);
    return result;
}

Text TrimSpaces(const Text& text)
{
    // `begin` starts past the end and `end` at 0, so a text made only of spaces leaves begin >=
    // end and gives the empty text.
    size_t begin = text.size();
    size_t end = 0;
    for (size_t i = 0; i < text.size();) {
        const size_t length = CharLength(text, i);
        if (!IsSpaceAt(text, i, length)) {
            begin = std::min(begin, i);
            end = i + length;
        }
        i += length;
    }
    return begin < end ? text.substr(begin, end - begin) : Text();
}

Text RemoveAllSpaces(const Text& text)
{
    Text result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t length = CharLength(text, i);
        if (!IsSpaceAt(text, i, length))
            result.append(text, i, length);
        i += length;
    }
    return result;
}

std::vector<Text> SplitText(const Text& text, const Text& delimiter)
{
    const std::vector<std::string_view> views = SplitTextViews(text, delimiter);
    return std::vector<Text>(views.begin(), views.end());
}

std::vector<std::string_view> SplitTextViews(std::string_view text, std::string_view delimiter)
{
    std::vector<std::string_view> pieces;
    if (text.empty())
        return pieces;
    if (delimiter.empty()) {
        pieces.push_back(text);
        return pieces;
    }
    Scanner scanner(text, delimiter);
    size_t position = 0;
    for (size_t p = scanner.Next(0); p != std::string_view::npos; p = scanner.Next(position)) {
        pieces.push_back(text.substr(position, p - position));
        position = p + delimiter.size();
    }
    // A delimiter at the very end leaves `position` at the size, so no empty last piece is added.
    // Example: "a,,b," cut at "," gives "a", "" and "b".
    if (position < text.size())
        pieces.push_back(text.substr(position));
    return pieces;
}

Text LeftText(const Text& text, int n)
{
    if (n <= 0)
        return Text();
    return text.substr(0, std::min(text.size(), static_cast<size_t>(n)));
}

Text RightText(const Text& text, int n)
{
    if (n <= 0)
        return Text();
    const size_t count = std::min(text.size(), static_cast<size_t>(n));
    return text.substr(text.size() - count);
}

Text MiddleText(const Text& text, int start, int n)
{
    if (start < 1 || n <= 0 || static_cast<size_t>(start) > text.size())
        return Text();
    // substr shortens the count at the end. Example: "abcdef", start 5, n 10 gives "ef".
    return text.substr(static_cast<size_t>(start) - 1, static_cast<size_t>(n));
}

Text LowerAscii(const Text& text)
{
    Text result = text;
    for (size_t i = 0; i < result.size();) {
        const size_t length = CharLength(result, i);
        // Only one-byte characters change, so a trail byte between 0x41 and 0x5A stays as it is,
        // and the length never changes.
        if (length == 1 && result[i] >= 'A' && result[i] <= 'Z')
            result[i] = static_cast<char>(result[i] - 'A' + 'a');
        i += length;
    }
    return result;
}

Text TextFromBytes(const ByteBuffer& bytes)
{
    size_t length = 0;
    // With no zero byte, the whole buffer becomes the text.
    while (length < bytes.size() && bytes[length] != 0)
        ++length;
    return Text(reinterpret_cast<const char*>(bytes.data()), length);
}

ByteBuffer BytesFromText(const Text& text)
{
    // Every byte is copied, zero bytes included.
    return ByteBuffer(text.begin(), text.end());
}

} // namespace runtime
