/*
 * Tests the reminder records file at three levels: parsing record text into loaded records,
 * reading and writing the file's bytes, and the load and save handlers on the real main window.
 * The helpers build record lines as CP936 bytes, so expected records hold exactly the bytes the
 * parser and the file hold, and each expected record carries its whole line ending in CR LF. The
 * handler tests run in a temporary program directory that is also the current directory. A load
 * returns before its rows are in, so the fixture waits by running the event loop until the status
 * text changes. The slice size a test may set is put back to 0 in teardown.
 */
#include "MainWindowFixture.h"

#include "reminder/RecordsFile.h"
#include "reminder/RecordsHandlers.h"
#include "runtime/Files.h"

#include "platform/CodePage.h"
#include "support/AsUser.h"
#include "support/StoppedWriterLock.h"

#include <QTimer>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using reminder::LoadedRecord;
using runtime::Text;

namespace {

// CP936 bytes of a UTF-8 literal.
Text G(const std::string& utf8)
{
    // Every field, separator and status in the helpers below goes through here, so expected values
    // compare as the bytes the file and parser hold, not as UTF-8.
    return platform::GbkFromUtf8(utf8);
}

// A record line in the file's layout.
Text Line(int index, const std::string& name, const std::string& time, const std::string& eventText,
          const std::string& status = "等待执行")
{
    // The index and the CR LF are ASCII; everything else is converted. For example, Line(1, "甲",
    // "t", "e") gives "[1]", four blanks, the name, time and event inside their separators, the
    // status in angle brackets, then CR LF, all as CP936.
    return G("[" + std::to_string(index) + "]    姓名：【" + name + "】  时间：{" + time + "}   事件：（" +
             eventText + "）  <" + status + ">\r\n");
}

// A record line whose fields are given as CP936 bytes, valid or not.
Text RawLine(int index, const Text& name, const Text& time, const Text& eventText)
{
    // Only the separators and status go through G; the three fields are appended as given, so
    // bytes that are not valid CP936 never pass through the conversion.
    return "[" + std::to_string(index) + G("]    姓名：【") + name + G("】  时间：{") + time +
           G("}   事件：（") + eventText + G("）  <等待执行>") + "\r\n";
}

// The same line with `ending` (line end, blanks after ">") in place of its CR LF.
Text LineEndingIn(const Text& line, const Text& ending)
{
    // Assumes the line ends in CR LF, as every Line result does: the last two bytes are cut and
    // `ending` is put in their place, so with ending "\r" the line ends in ">\r".
    return line.substr(0, line.size() - 2) + ending;
}

// The expected loaded record, in field order: the index with its brackets, then name, time, event
// and status as CP936, then the whole line exactly as Line builds it, ending in CR LF whatever
// ending the parsed text had.
LoadedRecord Record(int index, const std::string& name, const std::string& time, const std::string& eventText,
                    const std::string& status = "等待执行")
{
    return {"[" + std::to_string(index) + "]",         G(name), G(time), G(eventText), G(status),
            Line(index, name, time, eventText, status)};
}

// Binary mode keeps every CR byte. A file that cannot be opened yields a marker text, so a missing
// file never compares equal to an expected empty file.
Text ReadAll(const runtime::Path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "<unreadable>";
    return Text(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Truncates any earlier content. The fatal assertion returns from this helper only, so a failed
// write shows up as a test failure while the calling test goes on.
void WriteAll(const runtime::Path& path, const Text& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    ASSERT_TRUE(out.write(text.data(), static_cast<std::streamsize>(text.size())).flush());
}

// False when stat fails as well as when the path names anything but a directory; stat follows
// symbolic links.
bool IsDirectory(const runtime::Path& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Lowers the largest file this process may write, so a save fails part-way even for root.
class FileSizeLimit
{
  public:
    // Only the soft limit is lowered, which needs no privilege, and the hard limit stays as it
    // was, so the destructor can raise the soft limit again. SIGXFSZ is ignored before the limit
    // drops, so a write past the limit fails with an error instead of ending the process.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit goes back first and the handler after it, so no write between the two steps can
    // raise SIGXFSZ under the restored handler.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    // The whole soft and hard pair as it was before the constructor changed it.
    rlimit saved_{};
    // Whatever std::signal returned for SIGXFSZ, put back by the destructor.
    void (*previousHandler_)(int) = nullptr;
};

// The process acts as another user while this lives, so that file modes bind the program's reads as they
// bind a user's (root reads every file); glibc changes the ids of every thread. A process that is no root
// stays as it is: the modes bind it already.
class ActingAs
{
  public:
    // The group changes before the user: once the effective user is not root, the process can no
    // longer set its effective group. EXPECT reports a failed switch and lets the test go on as it
    // is.
    explicit ActingAs(uid_t id) : root_(::geteuid() == 0)
    {
        if (root_) {
            EXPECT_TRUE(::setegid(id) == 0 && ::seteuid(id) == 0);
        }
    }
    ~ActingAs()
    {
        // The user goes back to root first, because only a root effective user may set the group
        // to 0. This works because the saved set-user-ID stays 0. If seteuid fails, setegid is not
        // tried.
        if (root_ && (::seteuid(0) != 0 || ::setegid(0) != 0))
            ADD_FAILURE() << "cannot act as root again";
    }
    ActingAs(const ActingAs&) = delete;
    ActingAs& operator=(const ActingAs&) = delete;

  private:
    // Recorded once in the constructor, so the destructor switches back only when the constructor
    // switched.
    bool root_;
};

} // namespace

// Three date-time spellings and a second status load field for field. Empty text gives no records,
// and so do lines that only start like one, such as "[1]" followed by other text.
TEST(RecordsParse, ReadsAFileWrittenByHandInTheRecordLayout)
{
    const Text text = Line(1, "张三", "2030-01-01 10:05", "开会") + Line(2, "李四", "2030/1/1 10:5", "吃饭") +
                      Line(3, "王五", "2030年1月1日10时5分", "看书", "已执行");
    const std::vector<LoadedRecord> expected = {Record(1, "张三", "2030-01-01 10:05", "开会"),
                                                Record(2, "李四", "2030/1/1 10:5", "吃饭"),
                                                Record(3, "王五", "2030年1月1日10时5分", "看书", "已执行")};
    EXPECT_EQ(reminder::ParseRecords(text), expected);
    EXPECT_TRUE(reminder::ParseRecords("").empty());
    EXPECT_TRUE(reminder::ParseRecords(G("不是记录\r\n[1] 其他\r\n")).empty());
}

// Each odd record sits between two plain ones, and all three must load unchanged. So a field's end
// is not taken at the first closing bracket or line break inside it, and a record-like "[3]" after
// a line break inside the event starts no record.
TEST(RecordsParse, FieldsHoldingLineBreaksAndBracketsLoadWholeWithoutShiftingLaterRecords)
{
    struct Case
    {
        const char* what;
        std::string name;
        std::string eventText;
    };
    const Case cases[] = {
        {"event over two lines", "张三", "第一行\r\n第二行"},
        {"event over three lines with bare LF", "张三", "a\nb\r\nc"},
        {"closing brackets inside", "张】三", "开会（三楼）】>"},
        {"record-like number inside", "[7]", "带上[12]号文件\r\n[3] 不是记录"},
        {"empty fields", "", ""},
    };
    // SCOPED_TRACE names the case in every failure inside this pass of the loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Text text = Line(1, "前", "t1", "e1") + Line(2, c.name, "2030-01-01 10:05", c.eventText) +
                          Line(3, "后", "t3", "e3");
        const std::vector<LoadedRecord> expected = {Record(1, "前", "t1", "e1"),
                                                    Record(2, c.name, "2030-01-01 10:05", c.eventText),
                                                    Record(3, "后", "t3", "e3")};
        EXPECT_EQ(reminder::ParseRecords(text), expected);
    }
}

// Record 2 has no closing separator and no status, and the stray line matches no record. Neither
// is returned, and record 3 loads with its own fields instead of being taken into record 2's
// event.
TEST(RecordsParse, BrokenRecordsAndStrayLinesNeverSwallowTheirNeighbours)
{
    // The second record lost its end; the third must still load with its own fields.
    const Text broken = G("[2]    姓名：【半】  时间：{t2}   事件：（没有结尾\r\n");
    const Text text = Line(1, "甲", "t1", "e1") + G("杂项一行\r\n") + broken + Line(3, "丙", "t3", "e3");
    const std::vector<LoadedRecord> expected = {Record(1, "甲", "t1", "e1"), Record(3, "丙", "t3", "e3")};
    EXPECT_EQ(reminder::ParseRecords(text), expected);
}

// Each ending is checked twice: once with the last record ending like the others, and once with it
// cut before its first CR or LF. In both, the flag reporting a whole parse must stay true.
TEST(RecordsParse, RecordLinesEndInCrInLfInCrLfOrInCrCrLfAndMayHaveBlanksAfterTheStatus)
{
    const struct
    {
        const char* what;
        Text ending;
    } cases[] = {
        {"CR", "\r"},
        {"LF", "\n"},
        {"CR CR LF", "\r\r\n"},
        {"blanks then CR LF", " \t \r\n"},
        {"blanks then CR", "  \r"},
        {"blanks then CR CR LF", " \r\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool lastEnds : {true, false}) {
            // For " \t \r\n", find_first_of gives 3 and the last line keeps " \t " with no break.
            // For "\r\r\n" it gives 0 and the line ends right after ">".
            const Text last = lastEnds ? c.ending : Text(c.ending.substr(0, c.ending.find_first_of("\r\n")));
            const Text text = LineEndingIn(Line(1, "甲", "t1", "e1"), c.ending) +
                              LineEndingIn(Line(2, "乙", "t2", "第一行\r\n第二行"), c.ending) +
                              LineEndingIn(Line(3, "丙", "t3", "e3"), last);
            // Starts false, so only the parser can make it true.
            bool whole = false;
            EXPECT_TRUE(reminder::ParseRecords(text, &whole) ==
                        (std::vector<LoadedRecord>{Record(1, "甲", "t1", "e1"),
                                                   Record(2, "乙", "t2", "第一行\r\n第二行"),
                                                   Record(3, "丙", "t3", "e3")}))
                << lastEnds;
            EXPECT_TRUE(whole) << lastEnds;
        }
    }

    // In a file of bare CRs an event over two lines keeps its CR; the record line still ends in CR LF.
    const Text crOnly =
        LineEndingIn(Line(1, "甲", "t1", "一\r二"), "\r") + LineEndingIn(Line(2, "乙", "t2", "e2"), "\r");
    // The event keeps its bare CR, while each record line is the CR LF form from Line, not the
    // CR-ended text that was parsed.
    const std::vector<LoadedRecord> expected = {Record(1, "甲", "t1", "一\r二"), Record(2, "乙", "t2", "e2")};
    bool whole = false;
    EXPECT_TRUE(reminder::ParseRecords(crOnly, &whole) == expected);
    EXPECT_TRUE(whole);
    // Saved again, those record lines read back as the same records.
    EXPECT_TRUE(reminder::ParseRecords(expected[0].recordLine + expected[1].recordLine, &whole) == expected);
    EXPECT_TRUE(whole);
}

// A line ending in LF alone and a last line with no ending both come back with a record line
// ending in CR LF.
TEST(RecordsParse, EveryLoadedRecordLineEndsInCrLf)
{
    const Text lfOnly = G("[1]    姓名：【甲】  时间：{t}   事件：（e）  <等待执行>\n");
    const Text noEnd = G("[2]    姓名：【乙】  时间：{t}   事件：（e）  <等待执行>");
    const std::vector<LoadedRecord> records = reminder::ParseRecords(lfOnly + noEnd);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].recordLine, Line(1, "甲", "t", "e"));
    EXPECT_EQ(records[1].recordLine, Line(2, "乙", "t", "e"));
}

// 20000 copies of a piece that ends in CR LF make one event of 20000 line breaks. It loads whole,
// and the next record still loads after it.
TEST(RecordsParse, ALongEventStillLoads)
{
    std::string longEvent;
    for (int i = 0; i < 20000; ++i)
        longEvent += "很长的事件\r\n";
    const Text text = Line(1, "甲", "t", longEvent) + Line(2, "乙", "t", "e");
    const std::vector<LoadedRecord> records = reminder::ParseRecords(text);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].eventText, G(longEvent));
    EXPECT_EQ(records[1].name, G("乙"));
}

// The event repeats full-width parentheses, "】>" and CR LF to over 6 MiB, and the name is 3 MiB of
// 'n'. Since ASCII bytes are the same in CP936, the name compares with the plain string.
// EXPECT_TRUE over == keeps a failure from printing megabytes of values.
TEST(RecordsParse, FieldsOfManyMegabytesLoad)
{
    std::string hugeEvent;
    while (hugeEvent.size() < 6 * 1024 * 1024)
        hugeEvent += "很长很长的事件（第二段）】>\r\n";
    const std::string hugeName(3 * 1024 * 1024, 'n');
    const Text text = Line(1, "甲", "t", hugeEvent) + Line(2, hugeName, "t", "e") + Line(3, "丙", "t", "e");
    bool whole = false;
    const std::vector<LoadedRecord> records = reminder::ParseRecords(text, &whole);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_TRUE(records[0].eventText == G(hugeEvent));
    EXPECT_TRUE(records[1].name == hugeName);
    EXPECT_EQ(records[2], Record(3, "丙", "t", "e"));
    EXPECT_TRUE(whole);
}

// The flag is false whenever the text holds something that is no record: an unfinished tail, a
// stray first line, a broken record or plain junk. Blank lines around records and empty text leave
// it true. In every case the records that are there still load.
TEST(RecordsParse, WhatNoRecordHoldsIsReportedAndHidesNoRecord)
{
    const Text good = Line(1, "甲", "t1", "e1") + Line(2, "乙", "t2", "e2") + Line(3, "丙", "t3", "e3");
    const std::vector<LoadedRecord> expected = {Record(1, "甲", "t1", "e1"), Record(2, "乙", "t2", "e2"),
                                                Record(3, "丙", "t3", "e3")};
    // A record head followed by 3 MiB with no further separator and no line end.
    const Text tail = G("[4]    姓名：【") + Text(3 * 1024 * 1024, 'x');
    const struct
    {
        const char* what;
        Text text;
        std::vector<LoadedRecord> records;
        bool whole;
    } cases[] = {
        {"the records alone", good, expected, true},
        {"blank lines around them", "\r\n" + good + "\r\n  \r\n", expected, true},
        {"an unfinished record of megabytes at the end", good + tail, expected, false},
        {"the same without its line end", good + G("[4]    姓名：【甲】  时间：{t}"), expected, false},
        {"a stray line first", G("标题\r\n") + good, expected, false},
        {"a broken record in the middle",
         Line(1, "甲", "t1", "e1") + G("[2]    姓名：【乙】  时间：{t2}   事件：（没有结尾\r\n") +
             Line(3, "丙", "t3", "e3"),
         {Record(1, "甲", "t1", "e1"), Record(3, "丙", "t3", "e3")},
         false},
        {"nothing but junk", G("随便写的\r\n"), {}, false},
        {"empty", "", {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Set to the opposite of the expected value, so each case proves the parser wrote the
        // flag.
        bool whole = !c.whole;
        EXPECT_TRUE(reminder::ParseRecords(c.text, &whole) == c.records);
        EXPECT_EQ(whole, c.whole);
    }
}

// Both the fields and the record line are compared as raw bytes, so none of them may be changed,
// dropped or cut where the bytes are no valid CP936.
TEST(RecordsParse, RecordsKeepTheirBytesValidCp936OrNot)
{
    // A lone 0xFF, an undefined pair, the euro byte, a lead byte before a line feed and before a byte that
    // cannot trail, and a lead byte right before a separator.
    const Text odd = "\xFF\xA2\xA0\x80\xB0\n\xFE\xFF";
    const Text first = RawLine(1, odd, "t", odd + "\xB0");
    // One-byte fields sit directly between two separators.
    const Text second = RawLine(2, "\x81", "\xFE", "e\xFF");
    const std::vector<LoadedRecord> records = reminder::ParseRecords(first + second);
    const std::vector<LoadedRecord> expected = {{"[1]", odd, "t", odd + "\xB0", G("等待执行"), first},
                                                {"[2]", "\x81", "\xFE", "e\xFF", G("等待执行"), second}};
    EXPECT_EQ(records, expected);
}

// RecordFieldsLoadBack says whether a record saved with these fields would parse back unchanged.
// It refuses a whole record or a record head after a CR LF or a lone CR, the name's own separator
// inside the name, and 0x1A or NUL bytes, at which reading stops. Every accepted case is then
// parsed in the middle of other records to confirm it.
TEST(RecordsParse, TheRecordFileCanHoldWhatLoadsBackUnchanged)
{
    const struct
    {
        const char* what;
        std::string name;
        std::string eventText;
        bool holds;
    } cases[] = {
        {"plain", "张三", "开会", true},
        {"a status-like ending inside the event", "甲", "a）  <b>\r\nc", true},
        {"a record start inside the event", "乙", "x\r\n[9]    姓名：【y", true},
        {"the event is a closing separator", "丙", "）  <等待执行>", true},
        {"the event ends like a record", "丁", "e）  <x>", true},
        {"line breaks only", "戊", "\r\n", true},
        {"separators of the other fields inside", "】  时间：", "}   事件：（ 】  时间：{", true},
        {"brackets everywhere", "【[1]】", "（）<>{}【】", true},
        {"a whole record inside the event", "己",
         "x\r\n[5]    姓名：【n】  时间：{t}   事件：（e）  <等待执行>\r\ny", false},
        {"the head of a record inside the event", "庚", "x\r\n[9]    姓名：【y】  时间：{t}   事件：（z",
         false},
        {"the name separator inside the name", "a】  时间：{b", "e", false},
        {"an end-of-file byte", "辛",
         "a\x1A"
         "b",
         false},
        {"a NUL byte", std::string("a\0b", 3), "e", false},
        {"a lone CR in the name and in the event", "甲\r乙", "a\rb\r", true},
        {"blanks after a status-like ending inside the event", "壬", "a）  <b>  \r\nc", true},
        {"a whole record after a lone CR inside the event", "癸",
         "x\r[5]    姓名：【n】  时间：{t}   事件：（e）  <等待执行>\ry", false},
        {"the head of a record after a lone CR inside the name", "a\r[5]    姓名：【b", "e", false},
        {"an end-of-file byte after the euro sign", "子", "\xE2\x82\xAC\x1A", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The predicate takes CP936 bytes; the time is the same in every case, so only name and
        // event decide.
        EXPECT_EQ(reminder::RecordFieldsLoadBack(G(c.name), G("2030-01-01 10:05"), G(c.eventText)), c.holds);
        // A refused text would not come back unchanged, so it is not parsed.
        if (!c.holds)
            continue;
        // What the file can hold loads back from the middle of other records, field for field.
        const Text text = Line(1, "前", "t1", "e1") + Line(2, c.name, "2030-01-01 10:05", c.eventText) +
                          Line(3, "后", "t3", "e3");
        bool whole = false;
        EXPECT_TRUE(reminder::ParseRecords(text, &whole) ==
                    (std::vector<LoadedRecord>{Record(1, "前", "t1", "e1"),
                                               Record(2, c.name, "2030-01-01 10:05", c.eventText),
                                               Record(3, "后", "t3", "e3")}));
        EXPECT_TRUE(whole);
    }
}

TEST(RecordsFileIo, WritesAndReadsTheExactBytes)
{
    ForeignFolder dir;
    ASSERT_TRUE(dir.Valid());
    // ForeignFolder gives an empty temporary directory; RecordsFile is the file name that the
    // handlers also use.
    const runtime::Path path = dir.FilePath(reminder::RecordsFile());
    const Text text = Line(1, "张三", "2030-01-01 10:05", "开\r\n会");

    // With no file there is no value at all. An empty file at 379 instead reads as empty text, so
    // callers can tell the two apart.
    EXPECT_FALSE(reminder::ReadRecordsFile(path).has_value());
    ASSERT_TRUE(reminder::WriteRecordsFile(path, text));
    EXPECT_EQ(ReadAll(path), text);
    EXPECT_EQ(reminder::ReadRecordsFile(path), text);

    ASSERT_TRUE(reminder::WriteRecordsFile(path, ""));
    EXPECT_TRUE(runtime::FileExists(path));
    EXPECT_EQ(ReadAll(path), "");
    EXPECT_EQ(reminder::ReadRecordsFile(path), Text());
    // Nothing but the file is left in the directory.
    EXPECT_EQ(EntryNames(dir.Path()), std::vector<std::string>{reminder::RecordsFile()});
}

// Reading ends at the first NUL or 0x1A byte, even right after a byte that would lead a
// double-byte character, and the bytes after it are dropped.
TEST(RecordsFileIo, ReadingStopsAtNulAndAtEndOfFileMarkerOutsideDoubleByteCharacters)
{
    ForeignFolder dir;
    const runtime::Path path = dir.FilePath("records.txt");
    const struct
    {
        Text content;
        Text expected;
    } cases[] = {
        {Text("ab\0cd", 5), "ab"},
        {"ab\x1A"
         "cd",
         "ab"},
        // No byte that can trail a lead byte is 0x1A: after a lead byte it still ends the text.
        {"a\xB0\x1A"
         "b",
         "a\xB0"},
        {"\x81\x1A"
         "b",
         "\x81"},
        {"\x80\x1A"
         "b",
         "\x80"},
        {"\xFF\x1A"
         "b",
         "\xFF"},
        {"\xB0\xA1\x1A"
         "b",
         "\xB0\xA1"},
        {Text("a\xB0\0b", 4), "a\xB0"},
    };
    for (const auto& c : cases) {
        WriteAll(path, c.content);
        EXPECT_EQ(reminder::ReadRecordsFile(path), c.expected);
    }
    // A directory is no records file.
    EXPECT_FALSE(reminder::ReadRecordsFile(dir.Path()).has_value());

    // Reading that stops before the end of the file is no whole read, unless only stop bytes follow.
    const struct
    {
        Text content;
        bool whole;
    } wholes[] = {{"ab", true},
                  {"ab\x1A", true},
                  {Text("ab\x1A\0\x1A", 5), true},
                  {"ab\x1A"
                   "cd",
                   false},
                  {Text("ab\0\r\n", 5), false}};
    for (const auto& c : wholes) {
        WriteAll(path, c.content);
        // Set to the opposite of the expected value, so the reader must write it.
        bool whole = !c.whole;
        EXPECT_EQ(reminder::ReadRecordsFile(path, &whole), "ab");
        EXPECT_EQ(whole, c.whole);
    }
}

TEST(RecordsFileIo, AFailedWriteReportsFalseAndKeepsTheOldFile)
{
    ForeignFolder dir;
    ASSERT_TRUE(dir.Valid());
    const runtime::Path path = dir.FilePath(reminder::RecordsFile());
    const Text old = Line(1, "旧", "t", "e");
    ASSERT_TRUE(reminder::WriteRecordsFile(path, old));

    // Failing at once, and failing after a short write that the buffered writer does not report itself.
    const struct
    {
        rlim_t limit;
        std::size_t size;
    } cases[] = {{64 * 1024, 256 * 1024}, {old.size() + 10, 3 * old.size()}};
    for (const auto& c : cases) {
        {
            FileSizeLimit limit(c.limit);
            EXPECT_FALSE(reminder::WriteRecordsFile(path, Text(c.size, 'x'))) << c.size;
        }
        // A failed write leaves the old bytes as they were, and the directory check after the loop
        // shows it leaves no other file behind.
        EXPECT_EQ(ReadAll(path), old);
    }
    EXPECT_EQ(EntryNames(dir.Path()), std::vector<std::string>{reminder::RecordsFile()});

    // A missing parent directory and a path that is a directory both fail, and the directory stays
    // a directory.
    EXPECT_FALSE(reminder::WriteRecordsFile(dir.FilePath("missing/records.txt"), old));
    ASSERT_EQ(::mkdir(dir.FilePath("folder").c_str(), 0755), 0);
    EXPECT_FALSE(reminder::WriteRecordsFile(dir.FilePath("folder"), old));
    EXPECT_TRUE(IsDirectory(dir.FilePath("folder")));
}

// The handlers on the real main window, in a temporary program directory that is the current directory.
class RecordsTest : public MainWindowFixture
{
  protected:
    // The slice goes back to 0 after the window is torn down, so no later test keeps the slice of
    // 10 set below.
    void TearDown() override
    {
        MainWindowFixture::TearDown();
        reminder::SetRecordsLoadSliceForTesting(0);
    }

    // Built from the current directory at each call, since the handlers follow the current
    // directory and not the program's.
    static runtime::Path RecordsPath() { return runtime::CurrentDirectory() + "/" + reminder::RecordsFile(); }

    // Clicks 读取记录 and waits until the load has ended.
    void LoadRecords()
    {
        // The click returns while the load is still under way and the waiting status is shown;
        // ProcessUntil runs the event loop until that status is replaced.
        reminder::OnLoadRecordsClicked();
        ASSERT_TRUE(ProcessUntil([] { return StatusText() != "读取记录成功，请稍后..."; }));
    }

    // The list starts empty again, while the files in the directory stay.
    void Restart()
    {
        EndProgramForTest();
        StartProgramForTest();
    }

    // The five cells of a row in UTF-8.
    static std::vector<std::string> RowCells(int row)
    {
        std::vector<std::string> cells;
        for (int column = 1; column <= 5; ++column)
            cells.push_back(Cell(row, column));
        return cells;
    }

    // Three date-time spellings, an event with CR LF and one with full-width parentheses.
    void AddThree()
    {
        AddReminder("张三", "2030-01-01 10:05", "开会");
        AddReminder("李四", "2030/1/2 8:0", "第一行\r\n第二行");
        AddReminder("王五", "2030年1月3日10时5分", "看书（第三章）");
    }

    // The bytes saving AddThree's rows gives: indexes 1 to 3, each line ending in CR LF.
    Text ThreeLines() const
    {
        return Line(1, "张三", "2030-01-01 10:05", "开会") +
               Line(2, "李四", "2030/1/2 8:0", "第一行\r\n第二行") +
               Line(3, "王五", "2030年1月3日10时5分", "看书（第三章）");
    }

    // The index column shows the index read from the file, not the row number: loaded at row 4,
    // the rows still show [1] to [3].
    void ExpectThreeRowsFrom(int firstRow)
    {
        using Cells = std::vector<std::string>;
        EXPECT_EQ(RowCells(firstRow), (Cells{"[1]", "张三", "2030-01-01 10:05", "开会", "等待执行"}));
        EXPECT_EQ(RowCells(firstRow + 1),
                  (Cells{"[2]", "李四", "2030/1/2 8:0", "第一行\r\n第二行", "等待执行"}));
        EXPECT_EQ(RowCells(firstRow + 2),
                  (Cells{"[3]", "王五", "2030年1月3日10时5分", "看书（第三章）", "等待执行"}));
    }

    // The table holds what an add would have stored for each loaded row.
    void ExpectThreeEntriesFrom(int firstRow)
    {
        const reminder::ReminderEntry first = reminder::Reminders()->Entry(firstRow);
        EXPECT_EQ(first.dueTime, runtime::DateTimeFromParts({2030, 1, 1, 10, 5, 0}).value());
        EXPECT_EQ(first.personName, G("张三"));
        EXPECT_EQ(first.eventText, G("开会"));
        EXPECT_EQ(first.recordLine, Line(1, "张三", "2030-01-01 10:05", "开会"));
        const reminder::ReminderEntry second = reminder::Reminders()->Entry(firstRow + 1);
        EXPECT_EQ(second.dueTime, runtime::DateTimeFromParts({2030, 1, 2, 8, 0, 0}).value());
        EXPECT_EQ(second.eventText, G("第一行\r\n第二行"));
        const reminder::ReminderEntry third = reminder::Reminders()->Entry(firstRow + 2);
        EXPECT_EQ(third.dueTime, runtime::DateTimeFromParts({2030, 1, 3, 10, 5, 0}).value());
        EXPECT_EQ(third.recordLine, Line(3, "王五", "2030年1月3日10时5分", "看书（第三章）"));
    }
};

TEST_F(RecordsTest, SavingAnEmptyListLeavesAnEmptyFile)
{
    // The fixture makes the program directory current, so the file lands beside the program.
    EXPECT_EQ(runtime::CurrentDirectory(), ProgramDirectory());
    reminder::OnSaveRecordsClicked();
    EXPECT_TRUE(runtime::FileExists(RecordsPath()));
    EXPECT_EQ(ReadAll(RecordsPath()), "");
    EXPECT_EQ(StatusText(), "保存记录成功");
    EXPECT_EQ(MessageBoxesShown(), 0);
}

TEST_F(RecordsTest, ThreeRemindersSaveAsExactlyThreeRecordLines)
{
    AddThree();
    ASSERT_EQ(Rows(), 3);
    reminder::OnSaveRecordsClicked();
    EXPECT_EQ(ReadAll(RecordsPath()), ThreeLines());
    EXPECT_EQ(StatusText(), "保存记录成功");
}

TEST_F(RecordsTest, LoadingAppendsRowsAndStoresTheRemindersAsAddingDoes)
{
    WriteAll(RecordsPath(), ThreeLines());
    // Taken before the load, to see that loading changes it.
    const std::uint64_t generation = reminder::Reminders()->Generation();

    LoadRecords();
    ASSERT_EQ(Rows(), 3);
    ExpectThreeRowsFrom(1);
    ExpectThreeEntriesFrom(1);
    EXPECT_EQ(StatusText(), "导入成功");
    EXPECT_NE(reminder::Reminders()->Generation(), generation); // the scan workers hear of it

    // Loading again appends the same records after them.
    LoadRecords();
    ASSERT_EQ(Rows(), 6);
    ExpectThreeRowsFrom(4);
    ExpectThreeEntriesFrom(4);
    EXPECT_EQ(MessageBoxesShown(), 0);
}

TEST_F(RecordsTest, FilesWhoseLineEndsAnotherToolChangedLoadWholeAndSaveBackWithCrLf)
{
    // Lone CR, CR CR LF, lone LF, blanks then CR LF, and blanks then CR.
    const Text endings[] = {"\r", "\r\r\n", "\n", "  \r\n", " \t\r"};
    for (const Text& ending : endings) {
        SCOPED_TRACE(::testing::PrintToString(ending));
        // A fresh program each time, so every ending loads into an empty list and its file is
        // written anew.
        Restart();
        WriteAll(RecordsPath(),
                 LineEndingIn(Line(1, "张三", "2030-01-01 10:05", "开会"), ending) +
                     LineEndingIn(Line(2, "李四", "2030/1/2 8:0", "第一行\r\n第二行"), ending) +
                     LineEndingIn(Line(3, "王五", "2030年1月3日10时5分", "看书（第三章）"), ending));
        LoadRecords();
        ASSERT_EQ(Rows(), 3);
        ExpectThreeRowsFrom(1);
        ExpectThreeEntriesFrom(1);
        EXPECT_EQ(StatusText(), "导入成功");
        EXPECT_EQ(MessageBoxesShown(), 0);
        // The save writes every record with CR LF, so the file no longer has the ending it was
        // loaded with.
        reminder::OnSaveRecordsClicked();
        EXPECT_EQ(ReadAll(RecordsPath()), ThreeLines());
    }
}

TEST_F(RecordsTest, LoadingIntoAListOfTwoRowsStartsAtRowThree)
{
    WriteAll(RecordsPath(), ThreeLines());
    AddReminder("甲", "2030-02-01 10:00", "一");
    AddReminder("乙", "2030-02-02 10:00", "二");

    LoadRecords();
    ASSERT_EQ(Rows(), 5);
    // The rows added before the load stay in place, both in the cells and in the table.
    EXPECT_EQ(Cell(2, 2), "乙");
    EXPECT_EQ(reminder::Reminders()->Entry(2).personName, G("乙"));
    ExpectThreeRowsFrom(3);
    ExpectThreeEntriesFrom(3);

    // Saving now writes the two added records, then the three loaded ones as they were read.
    reminder::OnSaveRecordsClicked();
    EXPECT_EQ(ReadAll(RecordsPath()), Line(1, "甲", "2030-02-01 10:00", "一") +
                                          Line(2, "乙", "2030-02-02 10:00", "二") + ThreeLines());
}

TEST_F(RecordsTest, SaveLoadSaveGivesTheSameBytes)
{
    AddThree();
    // Brackets and a record-like start in both fields, which the file can still hold.
    AddReminder("[9]】）", "2030-01-04 00:00", "带括号】）<x>\r\n[5]    姓名：");
    reminder::OnSaveRecordsClicked();
    const Text saved = ReadAll(RecordsPath());
    ASSERT_FALSE(saved.empty());

    Restart();
    ASSERT_EQ(Rows(), 0);
    LoadRecords();
    ASSERT_EQ(Rows(), 4);
    EXPECT_EQ(Cell(4, 2), "[9]】）");
    EXPECT_EQ(Cell(4, 4), "带括号】）<x>\r\n[5]    姓名：");
    reminder::OnSaveRecordsClicked();
    // A second save after a load gives identical bytes.
    EXPECT_EQ(ReadAll(RecordsPath()), saved);
}

// Only a name with nothing under it is a missing file. What is there but cannot be read now is said to be
// so: told "not found", a user may save the list over records that are still there.
TEST_F(RecordsTest, AMissingFileAndOneThatCannotBeReadAreToldApartAndChangeNothing)
{
    AddReminder("甲", "2030-02-01 10:00", "一");
    const std::string statusBefore = StatusText();
    ASSERT_EQ(::chmod(ProgramDirectory().c_str(), 0711), 0); // an unprivileged reader reaches the file
    const struct
    {
        const char* what;
        std::function<std::shared_ptr<void>()> prepare; // what must last while the load runs
        bool missing;
    } cases[] = {
        {"missing", [] { return nullptr; }, true},
        {"no read permission",
         [] {
             WriteAll(RecordsPath(), Line(1, "张三", "2030-01-01 10:05", "开会"));
             EXPECT_EQ(::chmod(RecordsPath().c_str(), 0), 0);
             // The shared_ptr<void> still runs ActingAs's destructor, because the deleter is fixed
             // when the shared_ptr is made.
             return std::make_shared<ActingAs>(AsUser::kNobody);
         },
         false},
        {"a lock a stopped writer keeps past the wait",
         [] {
             WriteAll(RecordsPath(), Line(1, "张三", "2030-01-01 10:05", "开会"));
             auto held = std::make_shared<testsupport::StoppedWriterLock>(RecordsPath());
             EXPECT_TRUE(held->Held());
             return held;
         },
         false},
        // Never opened: opening a FIFO would block until a writer came.
        {"a FIFO", [] { EXPECT_EQ(::mkfifo(RecordsPath().c_str(), 0600), 0); return nullptr; }, false},
    };
    // One message box is expected per case, whatever its kind.
    int boxes = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // The identity or lock lasts only while the load runs, and is given up before the file
            // is removed below.
            const std::shared_ptr<void> held = c.prepare();
            LoadRecords();
        }
        EXPECT_EQ(MessageBoxesShown(), ++boxes);
        EXPECT_EQ(LastMessageBoxText(), c.missing ? "没有找到记录文件" : "记录文件无法读取");
        EXPECT_EQ(kit::LastShownMessageBoxForTesting().title, QString::fromUtf8("提示"));
        // A missing file leaves the status alone; a file that cannot be read sets the failure
        // status.
        EXPECT_EQ(StatusText(), c.missing ? statusBefore : "读取记录失败");
        // In every case the row added before stays the only row.
        EXPECT_EQ(Rows(), 1);
        EXPECT_EQ(reminder::Reminders()->Entry(1).personName, G("甲"));
        // Each case starts with no file; the FIFO is removed as well.
        std::filesystem::remove(RecordsPath());
    }
}

TEST_F(RecordsTest, AFailedSaveSaysSoAndKeepsTheOldFile)
{
    AddThree();
    const Text old = Line(1, "旧", "2030-01-01 10:00", "旧事");
    WriteAll(RecordsPath(), old);
    // The new content is over twice the old, so a limit ten bytes past the old size stops the save
    // part-way.
    ASSERT_GT(ThreeLines().size(), 2 * old.size());
    {
        FileSizeLimit limit(old.size() + 10);
        reminder::OnSaveRecordsClicked();
    }
    EXPECT_EQ(MessageBoxesShown(), 1);
    EXPECT_EQ(LastMessageBoxText(), "保存记录失败");
    // The failed save leaves the status as the adds left it.
    EXPECT_EQ(StatusText(), "添加成功");
    EXPECT_EQ(ReadAll(RecordsPath()), old);

    // The records path is a directory.
    ASSERT_EQ(::unlink(RecordsPath().c_str()), 0);
    ASSERT_EQ(::mkdir(RecordsPath().c_str(), 0755), 0);
    reminder::OnSaveRecordsClicked();
    EXPECT_EQ(MessageBoxesShown(), 2);
    EXPECT_EQ(LastMessageBoxText(), "保存记录失败");
    // The directory is not replaced by a file.
    EXPECT_TRUE(IsDirectory(RecordsPath()));
}

// A zip made on a Chinese system unpacks 资料 as its GBK bytes, and Linux allows any bytes in a name: the
// records are found and saved back in such a folder.
class RecordsInAnyFolderTest : public RecordsTest, public ::testing::WithParamInterface<std::string>
{
  protected:
    // The fixture creates the program folder under the name given as the test parameter.
    std::string ProgramFolderName() const override { return GetParam(); }
};

TEST_P(RecordsInAnyFolderTest, LoadAndSaveFindTheFileBesideTheProgram)
{
    ASSERT_EQ(runtime::CurrentDirectory(), ProgramDirectory());
    WriteAll(RecordsPath(), ThreeLines());
    LoadRecords();
    EXPECT_EQ(MessageBoxesShown(), 0);
    ASSERT_EQ(Rows(), 3);
    ExpectThreeRowsFrom(1);
    reminder::OnSaveRecordsClicked();
    EXPECT_EQ(StatusText(), "保存记录成功");
    EXPECT_EQ(ReadAll(RecordsPath()), ThreeLines());
    // Nothing but the records file is left beside the program.
    EXPECT_EQ(EntryNames(ProgramDirectory()), std::vector<std::string>{reminder::RecordsFile()});
}

INSTANTIATE_TEST_SUITE_P(FolderNames, RecordsInAnyFolderTest,
                         ::testing::Values(kGbkFolderName, kNoUtf8FolderName),
                         [](const ::testing::TestParamInfo<std::string>& param) {
                             // Test names come from the position of the parameter.
                             return param.index == 0 ? std::string("Gbk") : std::string("NoUtf8");
                         });

TEST_F(RecordsTest, TheFileNameFollowsTheCurrentDirectory)
{
    ForeignFolder other(kGbkFolderName);
    ASSERT_TRUE(other.Valid());
    AddReminder("甲", "2030-02-01 10:00", "一");
    // After the change of directory, save and load both use the other folder.
    ASSERT_TRUE(runtime::SetCurrentDirectoryTo(other.Path()));
    reminder::OnSaveRecordsClicked();
    EXPECT_FALSE(runtime::FileExists(ProgramDirectory() + "/" + reminder::RecordsFile()));
    EXPECT_EQ(ReadAll(other.FilePath(reminder::RecordsFile())), Line(1, "甲", "2030-02-01 10:00", "一"));
    LoadRecords();
    EXPECT_EQ(Rows(), 2);
    // The loaded row is the second one but keeps its file index, [1].
    EXPECT_EQ(Cell(2, 1), "[1]");
}

TEST_F(RecordsTest, ARecordOfManyMegabytesLoadsWithTheOthersAndSavesBack)
{
    // Megabytes are enough here: the parse of far larger fields is tested above, and every cell goes
    // through the code-page conversion, which is slow under the thread sanitizer.
    std::string hugeEvent;
    while (hugeEvent.size() < 2 * 1024 * 1024)
        hugeEvent += "很长的事件（第二段）】>\r\n";
    const Text text = Line(1, "甲", "2030-01-01 10:00", "一") + Line(2, "乙", "2030-01-01 11:00", hugeEvent) +
                      Line(3, "丙", "2030-01-01 12:00", "三");
    WriteAll(RecordsPath(), text);
    LoadRecords();
    ASSERT_EQ(Rows(), 3);
    EXPECT_TRUE(reminder::Reminders()->Entry(2).eventText == G(hugeEvent));
    EXPECT_EQ(Cell(3, 2), "丙");
    EXPECT_EQ(StatusText(), "导入成功");
    EXPECT_EQ(MessageBoxesShown(), 0);
    ::unlink(RecordsPath().c_str());
    reminder::OnSaveRecordsClicked();
    EXPECT_TRUE(ReadAll(RecordsPath()) == text);
}

TEST_F(RecordsTest, AFileThatCannotBeReadWholeSaysSoAndKeepsEveryRecordRead)
{
    AddReminder("甲", "2030-02-01 10:00", "一");
    const struct
    {
        const char* what;
        Text tail;
    } cases[] = {
        {"an unfinished record of megabytes", G("[4]    姓名：【") + Text(3 * 1024 * 1024, 'x')},
        {"text after an end-of-file byte", Text("\x1A") + Line(4, "丁", "t", "e")},
    };
    // Each case appends three more rows after those already there.
    int rows = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteAll(RecordsPath(), ThreeLines() + c.tail);
        const int boxes = MessageBoxesShown();
        LoadRecords();
        ASSERT_EQ(Rows(), rows + 3);
        EXPECT_EQ(Cell(1, 2), "甲");
        ExpectThreeRowsFrom(rows + 1);
        ExpectThreeEntriesFrom(rows + 1);
        // The records that were read are all kept, and one box tells what could not be read.
        EXPECT_EQ(StatusText(), "导入不完整");
        EXPECT_EQ(MessageBoxesShown(), boxes + 1);
        EXPECT_EQ(LastMessageBoxText(), "记录文件中有无法读取的内容，只导入了其中能读取的记录");
        rows += 3;
    }
}

TEST_F(RecordsTest, TypedNamesAndEventsSurviveSaveThenLoad)
{
    // The same texts that RecordFieldsLoadBack accepts above, entered as a user would enter them.
    const std::vector<std::pair<std::string, std::string>> typed = {
        {"甲", "a）  <b>\r\nc"},
        {"乙", "x\r\n[9]    姓名：【y"},
        {"丙", "）  <等待执行>"},
        {"丁", "e）  <x>"},
        {"】  时间：", "}   事件：（ 】  时间：{"},
        {"【[1]】", "（）<>{}【】\r\n\r\n"},
    };
    for (const auto& [name, eventText] : typed)
        AddReminder(name, "2030-01-04 00:00", eventText);
    ASSERT_EQ(Rows(), static_cast<int>(typed.size()));
    EXPECT_EQ(MessageBoxesShown(), 0);
    reminder::OnSaveRecordsClicked();
    const Text saved = ReadAll(RecordsPath());

    Restart();
    LoadRecords();
    ASSERT_EQ(Rows(), static_cast<int>(typed.size()));
    EXPECT_EQ(StatusText(), "导入成功");
    for (int row = 1; row <= Rows(); ++row) {
        const auto& [name, eventText] = typed[static_cast<std::size_t>(row - 1)];
        // Saved from one list, the indexes follow the rows.
        EXPECT_EQ(RowCells(row), (std::vector<std::string>{"[" + std::to_string(row) + "]", name,
                                                           "2030-01-04 00:00", eventText, "等待执行"}));
    }
    reminder::OnSaveRecordsClicked();
    EXPECT_EQ(ReadAll(RecordsPath()), saved);
}

TEST_F(RecordsTest, TextsTheFileCannotHoldAreRefusedWhenAddedOrEdited)
{
    // The box text for a name or event the file could not hold unchanged.
    const std::string refusal = "记录文件无法保存这样的内容，请修改后再试";
    const std::pair<std::string, std::string> refused[] = {
        {"甲", "x\r\n[5]    姓名：【n】  时间：{t}   事件：（e）  <等待执行>\r\ny"},
        {"a】  时间：{b", "e"},
    };
    for (const auto& [name, eventText] : refused) {
        const int boxes = MessageBoxesShown();
        // A refused add shows one box and adds no row.
        AddReminder(name, "2030-01-04 00:00", eventText);
        EXPECT_EQ(MessageBoxesShown(), boxes + 1);
        EXPECT_EQ(LastMessageBoxText(), refusal);
        EXPECT_EQ(Rows(), 0);
    }

    AddReminder("乙", "2030-01-04 00:00", "二");
    ASSERT_EQ(Rows(), 1);
    kit::exui_zhixuanzhong_SuperlistboxEx(reminder::ReminderList(), 1, true, true, false);
    // The next input box answer is a refused name, used by the name edit that the menu triggers
    // next.
    kit::InputBox::SetNextAnswerForTesting(true, G("a】  时间：{b"));
    // True only when the menu has that entry and it runs.
    ASSERT_TRUE(reminder::ListMenu()->Trigger(QString::fromUtf8("修改/名字")));
    EXPECT_EQ(LastMessageBoxText(), refusal);
    // The refused edit changes neither the cell nor the table.
    EXPECT_EQ(Cell(1, 2), "乙");
    EXPECT_EQ(reminder::Reminders()->Entry(1).personName, G("乙"));
}

TEST_F(RecordsTest, LoadThenSaveGivesBackEveryByteOfEveryRecord)
{
    const Text odd = "\xFF\xA2\xA0\x80\xB0\n\xFE\xFF";
    // Invalid CP936 bytes in name and event, followed by a plain record.
    const Text text = RawLine(1, odd, "2030-01-01 10:00", odd + "\xB0") +
                      RawLine(2, "\x81", "2030-01-01 10:00", "e\xFF") +
                      Line(3, "丙", "2030-01-01 12:00", "三");
    WriteAll(RecordsPath(), text);
    LoadRecords();
    ASSERT_EQ(Rows(), 3);
    EXPECT_EQ(StatusText(), "导入成功");
    ::unlink(RecordsPath().c_str());
    reminder::OnSaveRecordsClicked();
    EXPECT_EQ(ReadAll(RecordsPath()), text);
}

TEST_F(RecordsTest, ALargeFileFillsTheListInSlicesWhileTheWindowKeepsWorking)
{
    Text text;
    for (int i = 1; i <= 55; ++i)
        text += Line(i, "名" + std::to_string(i), "2030-01-01 10:00", "事" + std::to_string(i));
    WriteAll(RecordsPath(), text);
    // Rows are added ten at a time.
    reminder::SetRecordsLoadSliceForTesting(10);

    // The file is read and parsed off the window thread, then the rows go in by slices; a timer that fires
    // at every turn of the event loop sees the list between slices.
    std::vector<int> rowsSeen;
    // An interval of 0 fires at each turn of the event loop, recording how many rows are in at
    // that moment.
    QTimer observer;
    QObject::connect(&observer, &QTimer::timeout, [&] { rowsSeen.push_back(Rows()); });
    observer.start(0);
    reminder::OnLoadRecordsClicked();
    // The click returns with the waiting status before any rows are in.
    EXPECT_EQ(StatusText(), "读取记录成功，请稍后...");
    ASSERT_TRUE(ProcessUntil([] { return StatusText() != "读取记录成功，请稍后..."; }));
    observer.stop();
    EXPECT_EQ(Rows(), 55);
    EXPECT_EQ(StatusText(), "导入成功");
    // At least one count between 0 and 55 shows the rows came in over several turns.
    EXPECT_TRUE(
        std::any_of(rowsSeen.begin(), rowsSeen.end(), [](int rows) { return rows > 0 && rows < 55; }));
    EXPECT_EQ(Cell(55, 2), "名55");
    EXPECT_EQ(reminder::Reminders()->Entry(55).eventText, G("事55"));

    // A save while a load is under way saves every record of the file.
    reminder::OnLoadRecordsClicked();
    // No events are processed between the two clicks, yet the list already holds 110 rows when the
    // save returns: the save first brings the pending load to its end, so the file gets both
    // copies.
    reminder::OnSaveRecordsClicked();
    EXPECT_EQ(Rows(), 110);
    EXPECT_EQ(StatusText(), "保存记录成功");
    EXPECT_EQ(ReadAll(RecordsPath()), text + text);

    // A second load while one is under way comes after it; the window may close in the middle.
    reminder::OnLoadRecordsClicked();
    reminder::OnLoadRecordsClicked();
    EXPECT_EQ(Rows(), 110 + 110);
    EXPECT_EQ(Cell(111, 2), "名1");
}
