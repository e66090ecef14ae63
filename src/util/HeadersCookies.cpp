/*
 * Extracts pieces of CP936 text by the 1-based positions runtime::FindText reports, and merges
 * cookie lists. MergeCookies strips spaces from both lists and splits them into views of those
 * stripped copies. It keeps the received items first and adds each sent item whose name is new. It
 * then drops deleted items and joins the rest with "; ".
 */
#include "util/HeadersCookies.h"

#include "runtime/TextOps.h"
#include "util/TextLists.h"
#include "util/ViewSet.h"

#include <string_view>

namespace util {
namespace {

// "#引号" in CP936.
const Text kQuotePlaceholder = "#\xD2\xFD\xBA\xC5";
constexpr std::string_view kDeletedSuffix = "=deleted";

// CookieName of an item that holds no spaces: the bytes before the first "=" that begins a character.
std::string_view NameOfSpacelessItem(std::string_view item)
{
    for (std::size_t i = 0; i < item.size(); ++i) {
        if (item[i] == '=')
            return item.substr(0, i);
        if (static_cast<unsigned char>(item[i]) >= 0x80)
            ++i; // the byte after a lead byte belongs to its character
    }
    return item;
}

} // namespace

Text HeaderName(const Text& line)
{
    const int colon = runtime::FindText(line, ":");
    // FindText positions are 1-based, so the first colon - 1 bytes are exactly the name in front
    // of the ':'.
    return colon == -1 ? Text() : runtime::TrimSpaces(runtime::LeftText(line, colon - 1));
}

Text HeaderValue(const Text& line)
{
    const int colon = runtime::FindText(line, ":");
    // A 1-based colon position used as a 0-based index starts just after the ':'.
    return colon == -1 ? Text() : runtime::TrimSpaces(line.substr(static_cast<std::size_t>(colon)));
}

Text TextBefore(const Text& text, const Text& marker, int start, bool ignoreCase)
{
    const int found = runtime::FindText(text, marker, start < 1 ? 1 : start, ignoreCase);
    return found == -1 ? Text() : runtime::LeftText(text, found - 1);
}

Text TextBetween(const Text& text, const Text& startMarker, const Text& endMarker, int start, bool ignoreCase)
{
    const Text opening = runtime::ReplaceText(startMarker, kQuotePlaceholder, "\"");
    const Text closing = runtime::ReplaceText(endMarker, kQuotePlaceholder, "\"");
    const int found = runtime::FindText(text, opening, start, ignoreCase);
    if (found == -1)
        return {};
    // The 1-based position of the first byte after the start marker; the end marker is searched
    // from there.
    const int contentStart = found + static_cast<int>(opening.size());
    const int end = runtime::FindText(text, closing, contentStart, ignoreCase);
    if (end < contentStart) // also an empty end marker reported before the content
        return {};
    return text.substr(static_cast<std::size_t>(contentStart - 1),
                       static_cast<std::size_t>(end - contentStart));
}

Text CookieName(const Text& item)
{
    const int equals = runtime::FindText(item, "=");
    return runtime::TrimSpaces(equals == -1 ? item : runtime::LeftText(item, equals - 1));
}

bool CookieListHasName(const std::vector<Text>& items, const Text& name)
{
    for (const Text& item : items) {
        if (CookieName(item) == name)
            return true;
    }
    return false;
}

Text MergeCookies(Text& requestCookies, const Text& receivedCookies)
{
    const Text sent = runtime::RemoveAllSpaces(requestCookies);
    const Text received = runtime::RemoveAllSpaces(receivedCookies);
    // These views point into `received` and `sent`, which outlive every use of them below.
    std::vector<std::string_view> merged = runtime::SplitTextViews(received, ";");
    const std::vector<std::string_view> sentItems = runtime::SplitTextViews(sent, ";");

    merged.reserve(merged.size() + sentItems.size());

    // The names of `merged` so far: the same answers as CookieListHasName, without rescanning the list.
    ViewSet names(merged.size() + sentItems.size());
    for (const std::string_view item : merged)
        names.Insert(NameOfSpacelessItem(item));
    for (const std::string_view item : sentItems) {
        // A sent item is appended only when Insert takes its name as new, so a received value wins
        // over a sent one of the same name.
        if (names.Insert(NameOfSpacelessItem(item)))
            merged.push_back(item);
    }

    Text joined;
    joined.reserve(received.size() + sent.size() + 2 * merged.size());
    for (const std::string_view item : merged) {
        // Example: received "a=1; b=deleted" and sent "a=0; c=3" merge to a=1, b=deleted, c=3, and
        // this loop with the cut below gives "a=1; c=3".
        if (item.ends_with(kDeletedSuffix))
            continue;
        joined += item;
        joined += "; ";
    }
    // Drops the separator after the last item; with no item kept the result stays empty.
    if (joined.size() >= 2)
        joined.resize(joined.size() - 2);
    joined = RemoveDuplicateItems(joined, Text("; "));
    requestCookies = joined;
    return joined;
}

} // namespace util
