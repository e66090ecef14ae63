#include "reminder/RecordsFile.h"

#include "platform/CodePage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/resource.h>
#include <vector>

using reminder::LoadedRecord;
using runtime::Text;

namespace {

// CP936 bytes of a UTF-8 literal.
Text G(const std::string& utf8) { return platform::GbkFromUtf8(utf8); }

// A record line in the file's layout.
Text Line(int index, const std::string& name, const std::string& time, const std::string& eventText,
          const std::string& status = "等待执行")
{
    return G("[" + std::to_string(index) + "]    姓名：【" + name + "】  时间：{" + time + "}   事件：（" + eventText +
             "）  <" + status + ">\r\n");
}

LoadedRecord Record(int index, const std::string& name, const std::string& time, const std::string& eventText,
                    const std::string& status = "等待执行")
{
    return {"[" + std::to_string(index) + "]", G(name), G(time), G(eventText), G(status),
            Line(index, name, time, eventText, status)};
}

Text ReadAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable>";
    const QByteArray bytes = file.readAll();
    return Text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void WriteAll(const QString& path, const Text& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.data(), static_cast<qint64>(text.size()));
}

// Lowers the largest file this process may write, so a save fails part-way even for root.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};

} // namespace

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

TEST(RecordsParse, BrokenRecordsAndStrayLinesNeverSwallowTheirNeighbours)
{
    // The second record lost its end; the third must still load with its own fields.
    const Text broken = G("[2]    姓名：【半】  时间：{t2}   事件：（没有结尾\r\n");
    const Text text = Line(1, "甲", "t1", "e1") + G("杂项一行\r\n") + broken + Line(3, "丙", "t3", "e3");
    const std::vector<LoadedRecord> expected = {Record(1, "甲", "t1", "e1"), Record(3, "丙", "t3", "e3")};
    EXPECT_EQ(reminder::ParseRecords(text), expected);
}

TEST(RecordsParse, EveryLoadedRecordLineEndsInCrLf)
{
    const Text lfOnly = G("[1]    姓名：【甲】  时间：{t}   事件：（e）  <等待执行>\n");
    const Text noEnd = G("[2]    姓名：【乙】  时间：{t}   事件：（e）  <等待执行>");
    const std::vector<LoadedRecord> records = reminder::ParseRecords(lfOnly + noEnd);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].recordLine, Line(1, "甲", "t", "e"));
    EXPECT_EQ(records[1].recordLine, Line(2, "乙", "t", "e"));
}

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

TEST(RecordsFileIo, WritesAndReadsTheExactBytes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(reminder::RecordsFile());
    const Text text = Line(1, "张三", "2030-01-01 10:05", "开\r\n会");

    EXPECT_FALSE(reminder::ReadRecordsFile(path).has_value());
    ASSERT_TRUE(reminder::WriteRecordsFile(path, text));
    EXPECT_EQ(ReadAll(path), text);
    EXPECT_EQ(reminder::ReadRecordsFile(path), text);

    ASSERT_TRUE(reminder::WriteRecordsFile(path, ""));
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(ReadAll(path), "");
    EXPECT_EQ(reminder::ReadRecordsFile(path), Text());
    // Nothing but the file is left in the directory.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{reminder::RecordsFile()});
}

TEST(RecordsFileIo, ReadingStopsAtNulAndAtEndOfFileMarkerOutsideDoubleByteCharacters)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("records.txt");
    const struct
    {
        Text content;
        Text expected;
    } cases[] = {
        {Text("ab\0cd", 5), "ab"},
        {"ab\x1A" "cd", "ab"},
        {"a\xB0\x1A" "b\x1A" "c", "a\xB0\x1A" "b"}, // the 0x1A after a lead byte belongs to its character
        {Text("a\xB0\0b", 4), "a\xB0"},
    };
    for (const auto& c : cases) {
        WriteAll(path, c.content);
        EXPECT_EQ(reminder::ReadRecordsFile(path), c.expected);
    }
    // A directory is no records file.
    EXPECT_FALSE(reminder::ReadRecordsFile(dir.path()).has_value());
}

TEST(RecordsFileIo, AFailedWriteReportsFalseAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(reminder::RecordsFile());
    const Text old = Line(1, "旧", "t", "e");
    ASSERT_TRUE(reminder::WriteRecordsFile(path, old));

    {
        FileSizeLimit limit(64 * 1024);
        EXPECT_FALSE(reminder::WriteRecordsFile(path, Text(256 * 1024, 'x')));
    }
    EXPECT_EQ(ReadAll(path), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{reminder::RecordsFile()});

    EXPECT_FALSE(reminder::WriteRecordsFile(dir.filePath("missing/records.txt"), old));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    EXPECT_FALSE(reminder::WriteRecordsFile(dir.filePath("folder"), old));
    EXPECT_TRUE(QFileInfo(dir.filePath("folder")).isDir());
}
