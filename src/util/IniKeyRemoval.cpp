#include "util/IniKeyRemoval.h"

#include "runtime/Files.h"
#include "runtime/Ini.h"
#include "runtime/TextOps.h"

#include <string_view>

namespace util {
namespace {

// "真" in CP936.
constexpr std::string_view kTrue = "\xD5\xE6";

struct Cut
{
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

// The bytes to cut for the line that holds byte `at` (0-based). Between CR LF lines the cut keeps the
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

bool IniRemoveKeyBytes(runtime::ByteBuffer& bytes, const Text& section, const Text& key)
{
    // The marker goes in first, so that a key that was missing leaves its section behind.
    runtime::ByteBuffer marked = bytes;
    if (!runtime::IniWriteBytes(marked, section, key, kIniRemoveMarker))
        return false;
    // The key's own line, as the profile functions find it: the marker text anywhere else in the file
    // (another key's value, a comment) must never decide which line goes. The search ends at the first
    // zero byte, so a file whose text hides its keys (UTF-16) stays as it was.
    const Text text = runtime::TextFromBytes(marked);
    const auto line = runtime::IniFindKeyLine(text, section, key);
    if (!line || std::string_view(text).substr(line->begin, line->end - line->begin).find(kIniRemoveMarker) ==
                     std::string_view::npos)
        return false;
    const Cut cut = KeyLineCut(text, line->begin);
    // Bytes after a zero byte are kept: the cut only ever touches the key's line.
    bytes.assign(marked.begin(), marked.begin() + static_cast<std::ptrdiff_t>(cut.from));
    bytes.insert(bytes.end(), marked.begin() + static_cast<std::ptrdiff_t>(cut.to), marked.end());
    return true;
}

void IniRemoveKey(const runtime::Path& file, const Text& section, const Text& key)
{
    // The marker and the cut are made in memory: the file is replaced once, whole, or not at all. A missing
    // file stays missing.
    runtime::UpdateFile(file, [&](runtime::ByteBuffer& bytes, bool existed) {
        return existed && IniRemoveKeyBytes(bytes, section, key);
    });
}

bool IniRewriteKey(const runtime::Path& file, const Text& section, const Text& key, const Text& value)
{
    // A missing file: the removal leaves it missing, the write creates it. Where the removal would leave the
    // file as it is, the write alone decides.
    return runtime::UpdateFile(file, [&](runtime::ByteBuffer& bytes, bool) {
        IniRemoveKeyBytes(bytes, section, key);
        return runtime::IniWriteBytes(bytes, section, key, value);
    });
}

bool TextToBool(const Text& text, bool value, int mode)
{
    if (mode == 2)
        return value;
    return text == kTrue;
}

} // namespace util
