/*
 * Reads and writes key=value entries of INI files by parsing the bytes into an IniDocument, which
 * holds the whole text plus a table of line offsets into it. Section and key lookups walk that
 * table. A write makes exactly one edit to the text and then turns the document back into bytes.
 * IniWrite runs that edit inside UpdateFile, so reading and replacing the file happen under its
 * lock. Text marked UTF-16LE by a byte-order mark is worked on as CP936 and converted back when
 * written.
 */
#include "runtime/Ini.h"

#include "runtime/Encoding.h"
#include "runtime/Files.h"
#include "runtime/TextOps.h"

#include <optional>
#include <string_view>
#include <vector>

namespace runtime {
namespace {

constexpr std::string_view kUtf16Bom = "\xFF\xFE";
constexpr std::string_view kCrLf = "\r\n";

struct Line
{
    size_t begin;
    // end is where the next line begins, so content plus break spans [begin, end).
    size_t contentEnd; // the line break, if any, lies in [contentEnd, end)
    size_t end;
};

// Lines end at CR LF, LF or a lone CR.
std::vector<Line> SplitLines(std::string_view text)
{
    std::vector<Line> lines;
    size_t begin = 0;
    // Empty text gives no lines, and a final line break does not add an empty last line.
    while (begin < text.size()) {
        size_t i = begin;
        while (i < text.size() && text[i] != '\r' && text[i] != '\n')
            ++i;
        size_t end = i;
        if (end < text.size())
            end += text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1;
        lines.push_back({begin, i, end});
        begin = end;
    }
    return lines;
}

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

bool SameName(std::string_view a, std::string_view b)
{
    // The sizes are compared first, then the LowerAscii forms, so names that differ only in letter
    // case match.
    return a.size() == b.size() && LowerAscii(Text(a)) == LowerAscii(Text(b));
}

// The section name of a "[name]" line.
std::optional<std::string_view> SectionName(std::string_view line)
{
    line = TrimBlanks(line);
    if (line.empty() || line.front() != '[')
        return std::nullopt;
    line.remove_prefix(1);
    // Without a ']' the rest of the line is the name, so "[abc" gives "abc"; anything after ']' is
    // ignored.
    return TrimBlanks(line.substr(0, line.find(']')));
}

struct Entry
{
    std::string_view key;
    std::string_view value;
};

// A line without "=" is a key without a value.
Entry EntryOf(std::string_view line)
{
    // Only the first '=' splits, so "a=b=c" gives key "a" and value "b=c".
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return {TrimBlanks(line), {}};
    return {TrimBlanks(line.substr(0, equals)), TrimBlanks(line.substr(equals + 1))};
}

class IniDocument
{
  public:
    // The bytes of a file; a byte-order mark makes them UTF-16LE unless the text is known to be CP936.
    explicit IniDocument(std::string_view raw, bool mayBeUtf16 = true)
    {
        // IniFindKeyLine passes false so that the offsets it returns stay positions in the
        // caller's own text.
        utf16_ = mayBeUtf16 && raw.substr(0, kUtf16Bom.size()) == kUtf16Bom;
        text_ = utf16_ ? Cp936FromUtf16Le(raw.substr(kUtf16Bom.size())) : Text(raw);
        // Offsets index text_, and no edit below updates them, so a document takes at most one
        // edit before Bytes.
        lines_ = SplitLines(text_);
    }

    std::size_t LineBegin(size_t line) const { return lines_[line].begin; }
    std::size_t LineContentEnd(size_t line) const { return lines_[line].contentEnd; }

    std::string_view Content(size_t line) const
    {
        return std::string_view(text_).substr(lines_[line].begin,
                                              lines_[line].contentEnd - lines_[line].begin);
    }

    // Index of the first line of the first matching section, and one past its last line.
    std::optional<std::pair<size_t, size_t>> FindSection(std::string_view section) const
    {
        for (size_t i = 0; i < lines_.size(); ++i) {
            const auto name = SectionName(Content(i));
            if (!name || !SameName(*name, section))
                continue;
            // A section runs up to the next line that parses as a header. Only the first section
            // with the name is found, so later duplicates are never read or written.
            size_t end = i + 1;
            while (end < lines_.size() && !SectionName(Content(end)))
                ++end;
            return std::make_pair(i, end);
        }
        return std::nullopt;
    }

    std::optional<size_t> FindKey(std::pair<size_t, size_t> section, std::string_view key) const
    {
        // The search starts after the header line, and the first matching key wins over any
        // duplicates.
        for (size_t i = section.first + 1; i < section.second; ++i)
            if (SameName(EntryOf(Content(i)).key, key))
                return i;
        return std::nullopt;
    }

    void ReplaceContent(size_t line, const Text& content)
    {
        // Only the content is replaced; the line's break stays as it was.
        text_.replace(lines_[line].begin, lines_[line].contentEnd - lines_[line].begin, content);
    }

    // Inserts a CR LF terminated line after `line`, giving that line a break if it had none.
    void InsertAfter(size_t line, const Text& content)
    {
        size_t at = lines_[line].end;
        // Only the text's last line can lack a break.
        if (lines_[line].contentEnd == lines_[line].end) {
            text_.insert(at, kCrLf);
            at += kCrLf.size();
        }
        text_.insert(at, content + Text(kCrLf));
    }

    void Append(const Text& content)
    {
        // A final line without a break gets CR LF first, so the new content starts on a line of
        // its own.
        if (!text_.empty() && text_.back() != '\n' && text_.back() != '\r')
            text_ += kCrLf;
        text_ += content;
    }

    ByteBuffer Bytes() const
    {
        // The mark is written back, so the file keeps its encoding.
        const std::string bytes = utf16_ ? Text(kUtf16Bom) + Utf16LeFromCp936(text_) : text_;
        return ByteBuffer(bytes.begin(), bytes.end());
    }

  private:
    Text text_;
    bool utf16_ = false;
    std::vector<Line> lines_;
};

bool HasLineBreak(const Text& text)
{
    return text.find_first_of("\r\n") != Text::npos;
}

// Quotes around the value go only as a matching pair.
std::string_view Unquote(std::string_view value)
{
    // Only a matching pair is stripped, so "'a\"" and a lone quote character are returned
    // unchanged.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// Cuts to what the read buffer holds, never leaving half of a double-byte character.
Text CutToBuffer(std::string_view value)
{
    // A byte of 0x80 or more counts together with the byte after it. Such a pair that would pass
    // the room is left out whole; a high byte that is the value's last byte counts alone.
    const size_t room = kIniReadBufferSize - 1;
    size_t end = 0;
    while (end < value.size()) {
        const size_t length =
            static_cast<unsigned char>(value[end]) >= 0x80 && end + 1 < value.size() ? 2 : 1;
        if (end + length > room)
            break;
        end += length;
    }
    return Text(value.substr(0, end));
}

std::string_view View(const ByteBuffer& bytes)
{
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

bool ValidNames(const Text& section, const Text& key, const Text& value)
{
    // An empty value is allowed, which writes "key=".
    return !section.empty() && !key.empty() && !HasLineBreak(section) && !HasLineBreak(key) &&
           !HasLineBreak(value);
}

void WriteEntry(IniDocument& document, const Text& section, const Text& key, const Text& value)
{
    const auto range = document.FindSection(section);
    if (!range) {
        // A missing section is added at the end of the text, holding just this entry.
        document.Append("[" + section + "]" + Text(kCrLf) + key + "=" + value + Text(kCrLf));
    } else if (const auto line = document.FindKey(*range, key)) {
        // The key keeps its existing spelling, while the old value and any blanks around '=' are
        // dropped.
        document.ReplaceContent(*line, Text(EntryOf(document.Content(*line)).key) + "=" + value);
    } else {
        // The entry goes after the section's last non-blank line, so blank lines before the next
        // header stay after it. A section holding only blank lines gets the entry right after its
        // header.
        size_t last = range->first;
        for (size_t i = range->first + 1; i < range->second; ++i)
            if (!TrimBlanks(document.Content(i)).empty())
                last = i;
        document.InsertAfter(last, key + "=" + value);
    }
}

} // namespace

Text IniRead(const Path& file, const Text& section, const Text& key)
{
    if (file.empty() || section.empty() || key.empty())
        return Text();
    // ReadFile gives empty bytes when the file is missing or unreadable, so such a file reads as
    // holding no entries.
    const ByteBuffer bytes = ReadFile(file);
    const IniDocument document(View(bytes));
    const auto range = document.FindSection(section);
    if (!range)
        return Text();
    const auto line = document.FindKey(*range, key);
    if (!line)
        return Text();
    return CutToBuffer(Unquote(EntryOf(document.Content(*line)).value));
}

bool IniWrite(const Path& file, const Text& section, const Text& key, const Text& value)
{
    if (file.empty() || !ValidNames(section, key, value))
        return false;
    return UpdateFile(file,
                      [&](ByteBuffer& bytes, bool) { return IniWriteBytes(bytes, section, key, value); });
}

bool IniWriteBytes(ByteBuffer& bytes, const Text& section, const Text& key, const Text& value)
{
    if (!ValidNames(section, key, value))
        return false;
    IniDocument document(View(bytes));
    WriteEntry(document, section, key, value);
    bytes = document.Bytes();
    return true;
}

std::optional<IniLine> IniFindKeyLine(std::string_view text, const Text& section, const Text& key)
{
    if (section.empty() || key.empty())
        return std::nullopt;
    const IniDocument document(text, false);
    const auto range = document.FindSection(section);
    if (!range)
        return std::nullopt;
    const auto line = document.FindKey(*range, key);
    if (!line)
        return std::nullopt;
    // Both offsets index `text`, and the range excludes the line break.
    return IniLine{document.LineBegin(*line), document.LineContentEnd(*line)};
}

} // namespace runtime
