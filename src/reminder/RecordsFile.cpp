#include "reminder/RecordsFile.h"

#include "platform/CodePage.h"
#include "runtime/Encoding.h"
#include "runtime/Files.h"
#include "util/RegexMatcher.h"

#include <QFile>

#include <string>

namespace reminder {
namespace {

// The pattern of one record, with the separators of the record line exactly. Group 1 is the number with its
// brackets, 2 the name, 3 the time, 4 the event, 5 the status and 6 the line end.
runtime::Text RecordPattern()
{
    // A field: any characters, line breaks too, as few as possible, but never into a line that starts the
    // next record, so a broken record cannot swallow the one after it.
    const std::string field = R"(((?:(?!\r?\n\[\d*\]    姓名：【)[\s\S])*?))";
    const std::string utf8 = R"(^(\[\d*\])    姓名：【)" + field + R"(】  时间：\{)" + field +
                             R"(\}   事件：（)" + field + R"(）  <([^<>\r\n]*)>(\r?\n|(?![\s\S])))";
    return platform::GbkFromUtf8(utf8);
}

} // namespace

QString RecordsFile()
{
    return QStringLiteral(u"待办事件.txt");
}

runtime::Text RecordsText(const std::vector<ReminderEntry>& entries, int rows)
{
    runtime::Text text;
    for (int i = 0; i < rows && i < static_cast<int>(entries.size()); ++i)
        text += entries[static_cast<std::size_t>(i)].recordLine;
    return text;
}

std::vector<LoadedRecord> ParseRecords(const runtime::Text& text)
{
    static const runtime::Text pattern = RecordPattern();
    util::RegexMatcher matcher;
    std::vector<LoadedRecord> records;
    if (!matcher.RegexExecute(pattern, text, true))
        return records;
    const int count = matcher.RegexMatchCount();
    records.reserve(static_cast<std::size_t>(count));
    for (int i = 1; i <= count; ++i) {
        LoadedRecord record;
        record.number = matcher.RegexSubmatchText(i, 1);
        record.name = matcher.RegexSubmatchText(i, 2);
        record.dueTime = matcher.RegexSubmatchText(i, 3);
        record.eventText = matcher.RegexSubmatchText(i, 4);
        record.status = matcher.RegexSubmatchText(i, 5);
        // Every record line ends in CR LF, also one read from a file with bare line feeds or none at the end.
        record.recordLine = matcher.RegexMatchText(i);
        const runtime::Text lineEnd = matcher.RegexSubmatchText(i, 6);
        record.recordLine.resize(record.recordLine.size() - lineEnd.size());
        record.recordLine += "\r\n";
        records.push_back(std::move(record));
    }
    return records;
}

bool WriteRecordsFile(const QString& path, const runtime::Text& text)
{
    return runtime::WriteFile(runtime::Cp936FromUtf8(path.toStdString()),
                              runtime::ByteBuffer(text.begin(), text.end()));
}

std::optional<runtime::Text> ReadRecordsFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    file.close();
    runtime::Text text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte == 0x00 || byte == 0x1A) {
            text.resize(i);
            break;
        }
        if (byte >= 0x80 && i + 1 < text.size() && text[i + 1] != '\0')
            ++i; // the trail byte of a double-byte character
    }
    return text;
}

} // namespace reminder
