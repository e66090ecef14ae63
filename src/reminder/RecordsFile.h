#pragma once

#include "reminder/ReminderTable.h"
#include "runtime/Types.h"

#include <optional>
#include <vector>

// The records file: the record lines of the reminders back to back, CP936 text; each line written ends in
// CR LF, and lines that another tool ended otherwise read as well.
namespace reminder {

// "待办事件.txt", relative to the current directory.
runtime::Path RecordsFile();

// One record as read back: the cells of its list row and the record line itself, each the file's own bytes.
struct LoadedRecord
{
    runtime::Text number;     // "[3]": brackets and digits as they stand
    runtime::Text name;       // between 【 and 】
    runtime::Text dueTime;    // between { and }, as typed
    runtime::Text eventText;  // between （ and ）, line breaks included
    runtime::Text status;     // between < and >
    runtime::Text recordLine; // the whole record up to its ">", then CR LF

    bool operator==(const LoadedRecord&) const = default;
};

// The file content for list rows 1..rows: each row's record line, nothing between them; an entry without
// one contributes nothing.
runtime::Text RecordsText(const std::vector<ReminderEntry>& entries, int rows);

// Every record of the text, in order, in time that grows with the text's length and with no limit on a
// field's size. A record starts at a line that starts like a record line ("[", digits, "]    姓名：【") and
// runs up to the next line that starts a record which can be read in full; its name ends at the first
// "】  时间：{", its time at the first "}   事件：（" after it, and its event at the last "）  <status>" that
// ends a line, blanks after the ">" allowed; CR LF, a lone CR and a lone LF each end a line. So an event may
// hold line breaks, brackets, status-like line ends and even lines that start like a record, and a record
// that cannot be read never takes a readable one with it. Text that belongs to no record (stray lines,
// broken records) is skipped; `whole`, when given, is set to false then (blank lines aside) and to true
// otherwise. Bytes are matched as they are, so fields keep bytes that are no valid CP936.
std::vector<LoadedRecord> ParseRecords(const runtime::Text& text, bool* whole = nullptr);

// Whether a record with these fields, once saved, loads back with exactly these fields wherever it stands
// in the file. False for the texts the layout cannot hold: a name holding "】  时间：{", a name or event
// holding lines (after CR or LF) that read as a record of their own, a NUL or end-of-file byte that ends the
// reading of the file.
bool RecordFieldsLoadBack(const runtime::Text& name, const runtime::Text& dueTime,
                          const runtime::Text& eventText);

// The notice for a name, time or event that RecordFieldsLoadBack refuses.
runtime::Text UnstorableRecordNotice();

// Replaces the file with `text` atomically: a temporary file in the same directory is written, flushed and
// renamed over it, so a failed save leaves the old file whole. False when the file cannot be written.
bool WriteRecordsFile(const runtime::Path& path, const runtime::Text& text);

// The file's text up to the first NUL byte or the first 0x1A outside a double-byte character; nullopt when
// the file cannot be opened or read. `whole`, when given, is set to false when anything but such stop bytes
// follows the point where the text ends.
std::optional<runtime::Text> ReadRecordsFile(const runtime::Path& path, bool* whole = nullptr);

} // namespace reminder
