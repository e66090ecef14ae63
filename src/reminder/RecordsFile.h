#pragma once

#include "reminder/ReminderTable.h"
#include "runtime/Types.h"

#include <QString>

#include <optional>
#include <vector>

// The records file: the record lines of the reminders back to back, CP936 text with CR LF line ends.
namespace reminder {

// "待办事件.txt", relative to the current directory.
QString RecordsFile();

// One record as read back: the cells of its list row and the record line itself.
struct LoadedRecord
{
    runtime::Text number;     // "[3]": brackets and digits as they stand
    runtime::Text name;       // between 【 and 】
    runtime::Text dueTime;    // between { and }, as typed
    runtime::Text eventText;  // between （ and ）, line breaks included
    runtime::Text status;     // between < and >
    runtime::Text recordLine; // the whole record, ending in CR LF

    bool operator==(const LoadedRecord&) const = default;
};

// The file content for list rows 1..rows: each row's record line, nothing between them; an entry without
// one contributes nothing.
runtime::Text RecordsText(const std::vector<ReminderEntry>& entries, int rows);

// Every complete record of the text, in order. A record is one record line; its name, time and event may
// hold line breaks and brackets, and it ends at the first "）  <status>" with a line end (or the end of the
// text) before the next line that starts a record. Lines that are no record are skipped.
std::vector<LoadedRecord> ParseRecords(const runtime::Text& text);

// Replaces the file with `text` atomically: a temporary file in the same directory is written, flushed and
// renamed over it, so a failed save leaves the old file whole. False when the file cannot be written.
bool WriteRecordsFile(const QString& path, const runtime::Text& text);

// The file's text up to the first NUL byte or the first 0x1A outside a double-byte character; nullopt when
// the file cannot be opened for reading.
std::optional<runtime::Text> ReadRecordsFile(const QString& path);

} // namespace reminder
