#include "util/IniKeyRemoval.h"

#include "runtime/Files.h"
#include "runtime/Ini.h"
#include "runtime/TextOps.h"

#include <string_view>

namespace util {
namespace {

// "真" in CP936.
constexpr std::string_view kTrue = "\xD5\xE6";

struct Cut {
    std::size_t from;
    std::size_t to;
};

bool IsBreak(char c)
{
    return c == '\r' || c == '\n';
}

bool CrLfAt(const Text& text, std::size_t i)
{
    return i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n';
}

// The bytes to cut for the line holding the marker (0-based `at`). Between CR LF lines the cut keeps the
// CR before the line and the LF after it, so one CR LF joins the neighbours; a line first in the text
// leaves the LF of its break, one at the end the CR before it. Next to LF or lone CR breaks the line goes
// with the break after it (a last line alone), never a neighbour.
Cut KeyLineCut(const Text& text, std::size_t at)
{
    std::size_t begin = at;
    while (begin > 0 && !IsBreak(text[begin - 1]))
        --begin;
    std::size_t end = at;
    while (end < text.size() && !IsBreak(text[end]))
        ++end;
    const bool first = begin == 0;
    const bool last = end == text.size();
    const bool crLfBefore = begin >= 2 && CrLfAt(text, begin - 2);
    const bool crLfAfter = CrLfAt(text, end);
    if ((first || crLfBefore) && (last || crLfAfter))
        return {first ? 0 : begin - 1, last ? end : end + 1};
    if (!last)
        return {begin, end + (crLfAfter ? 2 : 1)};
    return {begin, end}; // the line before keeps its LF or CR
}

} // namespace

void IniRemoveKey(const Text& file, const Text& section, const Text& key)
{
    if (!runtime::FileExists(file))
        return;
    const runtime::ByteBuffer before = runtime::ReadFile(file);
    if (!runtime::IniWrite(file, section, key, kIniRemoveMarker))
        return;
    const runtime::ByteBuffer after = runtime::ReadFile(file);
    const Text text = runtime::TextFromBytes(after);
    const int marker = runtime::FindText(text, kIniRemoveMarker);
    if (marker == -1) {
        if (after != before)
            runtime::WriteFile(file, before);
        return;
    }
    const Cut cut = KeyLineCut(text, static_cast<std::size_t>(marker - 1));
    // Bytes after a zero byte are kept: the cut only ever touches the key's line.
    runtime::ByteBuffer result(after.begin(), after.begin() + static_cast<std::ptrdiff_t>(cut.from));
    result.insert(result.end(), after.begin() + static_cast<std::ptrdiff_t>(cut.to), after.end());
    runtime::WriteFile(file, result);
}

bool TextToBool(const Text& text, bool value, int mode)
{
    if (mode == 2)
        return value;
    return text == kTrue;
}

} // namespace util
