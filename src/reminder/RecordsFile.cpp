#include "reminder/RecordsFile.h"

#include "reminder/Gbk.h"
#include "runtime/Encoding.h"
#include "runtime/Files.h"

#include <algorithm>
#include <string_view>

namespace reminder {
namespace {

// The fixed pieces of a record line.
struct Layout
{
    runtime::Text nameOpen = Gbk("]    姓名：【"); // after "[" and the digits
    runtime::Text nameClose = Gbk("】  时间：{");
    runtime::Text timeClose = Gbk("}   事件：（");
    runtime::Text eventClose = Gbk("）  <"); // then the status, ">" and the line end
    runtime::Text waiting = Gbk("等待执行");
};

const Layout& RecordLayout()
{
    static const Layout layout;
    return layout;
}

// A line that starts like a record line.
struct RecordStart
{
    std::size_t at = 0;        // the "["
    std::size_t nameBegin = 0; // past "【"
};

// A line that ends like a record line: "）  <", a status without "<" or ">", ">", blanks, the line end.
struct RecordEnding
{
    std::size_t close = 0;       // the "）"
    std::size_t statusBegin = 0; // past "<"
    std::size_t statusEnd = 0;   // the ">"
    std::size_t next = 0;        // past the line end: the start of the next line, or the end of the text
};

std::vector<std::size_t> Occurrences(std::string_view text, std::string_view what)
{
    std::vector<std::size_t> found;
    for (std::size_t at = text.find(what); at != std::string_view::npos;
         at = text.find(what, at + what.size()))
        found.push_back(at);
    return found;
}

// The first occurrence at or after `from` that ends by `limit`.
std::optional<std::size_t> FirstWithin(const std::vector<std::size_t>& occurrences, std::size_t from,
                                       std::size_t length, std::size_t limit)
{
    const auto found = std::lower_bound(occurrences.begin(), occurrences.end(), from);
    if (found == occurrences.end() || *found + length > limit)
        return std::nullopt;
    return *found;
}

bool IsBlank(std::string_view text)
{
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// Where reading a file's text stops: the first NUL, or the first 0x1A outside a double-byte character. No
// byte that can trail a lead byte is either (runtime::Cp936CharacterLength), so a lead byte before one of
// them makes no character with it, and the first such byte anywhere ends the text.
std::size_t ReadableLength(std::string_view text)
{
    return std::min({text.find('\0'), text.find('\x1A'), text.size()});
}

// Where the line that starts at `line` ends, and where the next one starts.
struct LineBounds
{
    std::size_t end = 0;
    std::size_t next = 0;
};

// The lines of a text from first to last: CR LF, a lone CR and a lone LF each end a line, so a CR CR LF ends
// one line and an empty one. The next CR and the next LF are each looked for once over any stretch of text.
class LineEnds
{
  public:
    explicit LineEnds(std::string_view text) : text_(text), nextCr_(Find('\r', 0)), nextLf_(Find('\n', 0)) {}

    // `line` grows from call to call.
    LineBounds At(std::size_t line)
    {
        if (nextCr_ < line)
            nextCr_ = Find('\r', line);
        if (nextLf_ < line)
            nextLf_ = Find('\n', line);
        const std::size_t end = std::min(nextCr_, nextLf_);
        if (end == text_.size())
            return {end, end};
        const bool crLf = end == nextCr_ && nextLf_ == end + 1 && nextLf_ < text_.size();
        return {end, end + (crLf ? 2 : 1)};
    }

  private:
    std::size_t Find(char what, std::size_t from) const
    {
        return std::min(text_.find(what, from), text_.size());
    }

    std::string_view text_;
    std::size_t nextCr_;
    std::size_t nextLf_;
};

} // namespace

runtime::Path RecordsFile()
{
    return "待办事件.txt";
}

runtime::Text RecordsText(const std::vector<ReminderEntry>& entries, int rows)
{
    runtime::Text text;
    for (int i = 0; i < rows && i < static_cast<int>(entries.size()); ++i)
        text += entries[static_cast<std::size_t>(i)].recordLine;
    return text;
}

std::vector<LoadedRecord> ParseRecords(const runtime::Text& text, bool* whole)
{
    const Layout& layout = RecordLayout();
    const std::string_view all(text);

    // One pass over the lines finds where records may start and where they may end.
    std::vector<RecordStart> starts;
    std::vector<RecordEnding> endings;
    LineEnds lines(all);
    for (std::size_t line = 0; line < all.size();) {
        const auto [end, next] = lines.At(line);
        if (all[line] == '[') {
            std::size_t digits = line + 1;
            while (digits < all.size() && all[digits] >= '0' && all[digits] <= '9')
                ++digits;
            if (all.substr(digits).starts_with(layout.nameOpen))
                starts.push_back({line, digits + layout.nameOpen.size()});
        }
        std::size_t last = end; // blanks after the ">" are allowed
        while (last > line && (all[last - 1] == ' ' || all[last - 1] == '\t'))
            --last;
        if (last > line && all[last - 1] == '>') {
            std::size_t status = last - 1;
            while (status > line && all[status - 1] != '<' && all[status - 1] != '>')
                --status;
            const std::size_t closeLength = layout.eventClose.size();
            if (status >= line + closeLength &&
                all.substr(status - closeLength, closeLength) == layout.eventClose)
                endings.push_back({status - closeLength, status, last - 1, next});
        }
        line = next;
    }
    const std::vector<std::size_t> nameCloses = Occurrences(all, layout.nameClose);
    const std::vector<std::size_t> timeCloses = Occurrences(all, layout.timeClose);

    // From the last start to the first: a start begins a record when the text up to the next record holds
    // the record's separators in order and a line ending after them; the record then takes the last such
    // ending. A start that does not is part of the record before it, or of no record.
    std::vector<LoadedRecord> records;
    records.reserve(starts.size());
    std::size_t nextRecord = all.size();
    std::size_t uncovered = 0; // bytes of the text that belong to no record and are not blank
    std::size_t gapEnd = all.size();
    for (auto start = starts.rbegin(); start != starts.rend(); ++start) {
        const auto nameClose = FirstWithin(nameCloses, start->nameBegin, layout.nameClose.size(), nextRecord);
        if (!nameClose)
            continue;
        const std::size_t timeBegin = *nameClose + layout.nameClose.size();
        const auto timeClose = FirstWithin(timeCloses, timeBegin, layout.timeClose.size(), nextRecord);
        if (!timeClose)
            continue;
        const std::size_t eventBegin = *timeClose + layout.timeClose.size();
        auto ending = std::lower_bound(endings.begin(), endings.end(), nextRecord,
                                       [](const RecordEnding& e, std::size_t at) { return e.close < at; });
        if (ending == endings.begin() || (--ending)->close < eventBegin)
            continue;

        const std::size_t numberEnd = start->nameBegin - layout.nameOpen.size() + 1; // past "]"
        LoadedRecord record;
        record.number = text.substr(start->at, numberEnd - start->at);
        record.name = text.substr(start->nameBegin, *nameClose - start->nameBegin);
        record.dueTime = text.substr(timeBegin, *timeClose - timeBegin);
        record.eventText = text.substr(eventBegin, ending->close - eventBegin);
        record.status = text.substr(ending->statusBegin, ending->statusEnd - ending->statusBegin);
        // Every record line ends in CR LF, also one read from a file with other line ends, blanks after the
        // status or no line end at all.
        record.recordLine = text.substr(start->at, ending->statusEnd + 1 - start->at) + "\r\n";
        records.push_back(std::move(record));

        if (!IsBlank(all.substr(ending->next, gapEnd - ending->next)))
            uncovered += gapEnd - ending->next;
        gapEnd = start->at;
        nextRecord = start->at;
    }
    if (!IsBlank(all.substr(0, gapEnd)))
        uncovered += gapEnd;
    if (whole)
        *whole = uncovered == 0;
    std::reverse(records.begin(), records.end());
    return records;
}

bool RecordFieldsLoadBack(const runtime::Text& name, const runtime::Text& dueTime,
                          const runtime::Text& eventText)
{
    const Layout& layout = RecordLayout();
    const runtime::Text line = "[1" + layout.nameOpen + name + layout.nameClose + dueTime + layout.timeClose +
                               eventText + layout.eventClose + layout.waiting + ">\r\n";
    if (ReadableLength(line) != line.size())
        return false;
    // A line that reads back alone as itself, whole, reads back the same between any other such lines: a
    // record's extent depends only on the starts of the records after it.
    bool whole = false;
    const std::vector<LoadedRecord> records = ParseRecords(line, &whole);
    return whole && records.size() == 1 && records[0].name == name && records[0].dueTime == dueTime &&
           records[0].eventText == eventText && records[0].recordLine == line;
}

runtime::Text UnstorableRecordNotice()
{
    return Gbk("记录文件无法保存这样的内容，请修改后再试");
}

bool WriteRecordsFile(const runtime::Path& path, const runtime::Text& text)
{
    return runtime::WriteFile(path, runtime::ByteBuffer(text.begin(), text.end()));
}

std::optional<runtime::Text> ReadRecordsFile(const runtime::Path& path, bool* whole)
{
    // Only a regular file is read: a FIFO or a device under the records name never blocks the load.
    const std::optional<runtime::ByteBuffer> bytes = runtime::TryReadFile(path);
    if (!bytes)
        return std::nullopt;
    runtime::Text text(bytes->begin(), bytes->end());
    const std::size_t length = ReadableLength(text);
    if (whole)
        *whole = text.find_first_not_of(std::string_view("\0\x1A", 2), length) == runtime::Text::npos;
    text.resize(length);
    return text;
}

} // namespace reminder
