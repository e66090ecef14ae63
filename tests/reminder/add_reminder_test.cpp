/*
 * Tests the main window's add and get-time handlers against the fixture's clock, which starts at
 * 2030-01-01 09:00:00 unless a test sets it, with message boxes answered at once. Each test fills
 * the name, time and event boxes, either through AddReminder or directly, and then calls the
 * handler. It checks the list rows and cells, the table entries, the record line bytes, the status
 * label and the message boxes shown. A refused add must leave the list, insertIndex and the table
 * as they were. Texts cross between UTF-8 and GBK in both directions, so expectations are written
 * in UTF-8.
 */
#include "MainWindowFixture.h"

#include "reminder/AddHandlers.h"
#include "runtime/DateTime.h"

class AddReminderTest : public MainWindowFixture
{
protected:
    // Nothing was added and the status label still shows the start-up text.
    void ExpectNothingAdded()
    {
        EXPECT_EQ(Rows(), 0);
        // insertIndex is 3 after three adds, so 0 here means no add got through.
        EXPECT_EQ(reminder::insertIndex, 0);
        // The first slot still equals a default entry, so a refusal wrote nothing into the table.
        EXPECT_EQ(reminder::Reminders()->Entry(1), reminder::ReminderEntry{});
        // A successful add replaces this start-up text with "添加成功".
        EXPECT_EQ(StatusText(), "启动成功");
    }
};

TEST_F(AddReminderTest, AnEmptyBoxIsIncomplete)
{
    struct Case
    {
        const char* name;
        const char* time;
        const char* eventText;
    };
    // The time "abc" would fail its own check: completeness is decided first.
    for (const Case& c : {Case{"", "", ""}, Case{"张三", "", "开会"}, Case{"", "2030-01-01 10:05", "开会"},
                          Case{"张三", "abc", ""}}) {
        SCOPED_TRACE(std::string(c.name) + "|" + c.time + "|" + c.eventText);
        // The count is taken for each case because boxes from earlier iterations stay in
        // MessageBoxesShown; each case must add exactly one.
        const int before = MessageBoxesShown();
        AddReminder(c.name, c.time, c.eventText);
        EXPECT_EQ(MessageBoxesShown(), before + 1);
        EXPECT_EQ(LastMessageBoxText(), "请填写完整的待办事项");
        EXPECT_EQ(kit::LastShownMessageBoxForTesting().title.toStdString(), "友情提醒");
        ExpectNothingAdded();
    }
}

TEST_F(AddReminderTest, SpacesAreContent)
{
    // Single spaces are not trimmed: the add passes without a box, and the space reaches both the
    // cell and the entry.
    AddReminder(" ", "2030-01-01 10:05", " ");
    EXPECT_EQ(MessageBoxesShown(), 0);
    ASSERT_EQ(Rows(), 1);
    EXPECT_EQ(Cell(1, 2), " ");
    EXPECT_EQ(reminder::Reminders()->Entry(1).eventText, " ");
}

TEST_F(AddReminderTest, ATimeThatIsPastOrNoDateIsRefused)
{
    // Now is 10:05:00, so "10:04:59" is one second late; every other time here is either before
    // now or no valid date.
    SetNow(2030, 1, 1, 10, 5, 0);
    for (const char* time : {"2030-01-01 10:04:59", "2029-12-31", "abc", "2031-02-30 10:00", "100-01-01",
                             "2030-13-01", "1999-01-01 00:00:00"}) {
        SCOPED_TRACE(time);
        AddReminder("张三", time, "开会");
        EXPECT_EQ(LastMessageBoxText(), "请填写正确的时间");
        ExpectNothingAdded();
    }
}

TEST_F(AddReminderTest, TheCurrentSecondPassesAndFailsOneSecondLater)
{
    SetNow(2030, 1, 1, 10, 5, 0);
    // A due time equal to the current second is accepted.
    AddReminder("张三", "2030-01-01 10:05:00", "开会");
    EXPECT_EQ(MessageBoxesShown(), 0);
    EXPECT_EQ(Rows(), 1);
    EXPECT_EQ(StatusText(), "添加成功");

    SetNow(2030, 1, 1, 10, 5, 1);
    // The boxes keep their text after an add, so pressing again re-checks the same time against a
    // clock one second later, which puts it in the past.
    reminder::OnAddReminderClicked();
    EXPECT_EQ(LastMessageBoxText(), "请填写正确的时间");
    EXPECT_EQ(Rows(), 1);
}

TEST_F(AddReminderTest, DueTimesLongAfter2038AreAccepted)
{
    // 2040 lies beyond the 2038 limit of a 32-bit time_t, yet the stored due time must still match
    // DateTimeFromParts.
    AddReminder("张三", "2040-06-01 08:00", "开会");
    EXPECT_EQ(MessageBoxesShown(), 0);
    ASSERT_EQ(Rows(), 1);
    EXPECT_EQ(reminder::Reminders()->Entry(1).dueTime, runtime::DateTimeFromParts({2040, 6, 1, 8, 0, 0}).value());
}

TEST_F(AddReminderTest, TheThreeTimeFormsGiveOneDueTimeWhileTheTextStaysAsTyped)
{
    const runtime::DateTime expected = runtime::DateTimeFromParts({2030, 1, 1, 10, 5, 0}).value();
    const char* forms[] = {"2030-01-01 10:05:00", "2030/1/1 10:5", "2030年1月1日10时5分"};
    // Each form is added as its own row, so row N holds forms[N-1].
    for (const char* form : forms)
        AddReminder("张三", form, "开会");
    ASSERT_EQ(Rows(), 3);
    for (int row = 1; row <= 3; ++row) {
        SCOPED_TRACE(row);
        const reminder::ReminderEntry entry = reminder::Reminders()->Entry(row);
        EXPECT_EQ(entry.dueTime, expected);
        EXPECT_EQ(Cell(row, 3), forms[row - 1]);
        // The record line carries the time as typed, inside braces.
        EXPECT_NE(Utf8(entry.recordLine).find(std::string("{") + forms[row - 1] + "}"), std::string::npos);
    }
}

TEST_F(AddReminderTest, RowCellsTableEntryAndRecordLineBytes)
{
    AddReminder("李四", "2030-01-01 09:30", "写报告");
    AddReminder("王五", "2030-01-01 09:40", "打电话");
    AddReminder("张三", "2030-01-01 10:05", "开会");
    ASSERT_EQ(Rows(), 3);
    // The bracketed row number "[3]" follows insertIndex.
    EXPECT_EQ(reminder::insertIndex, 3);
    const std::vector<std::string> cells = {Cell(3, 1), Cell(3, 2), Cell(3, 3), Cell(3, 4), Cell(3, 5)};
    EXPECT_EQ(cells, (std::vector<std::string>{"[3]", "张三", "2030-01-01 10:05", "开会", "等待执行"}));
    EXPECT_EQ(Cell(1, 1), "[1]");

    const reminder::ReminderEntry entry = reminder::Reminders()->Entry(3);
    EXPECT_EQ(entry.personName, Gbk("张三"));
    EXPECT_EQ(entry.eventText, Gbk("开会"));
    // The fixed pieces byte for byte: full-width colon A3BA, 【 A1BE, 】 A1BF, （ A3A8, ） A3A9, CR LF.
    const runtime::Text expected = "[3]    " + Gbk("姓名") + "\xA3\xBA\xA1\xBE" + Gbk("张三") + "\xA1\xBF  " +
                                   Gbk("时间") + "\xA3\xBA{2030-01-01 10:05}   " + Gbk("事件") + "\xA3\xBA\xA3\xA8" +
                                   Gbk("开会") + "\xA3\xA9  <" + Gbk("等待执行") + ">\r\n";
    EXPECT_EQ(entry.recordLine, expected);
    // RecordLine built from the index, the name, the typed time and the event gives the same bytes
    // as the stored line.
    EXPECT_EQ(reminder::RecordLine(3, Gbk("张三"), "2030-01-01 10:05", Gbk("开会")), expected);
    // The boxes keep their contents after an add.
    EXPECT_EQ(Utf8(reminder::NameBox()->Text()), "张三");
}

TEST_F(AddReminderTest, AMultiLineEventKeepsItsLineBreaks)
{
    reminder::NameBox()->SetText(Gbk("张三"));
    reminder::TimeBox()->SetText("2030-01-01 10:05");
    // The event box gets a bare "\n"; afterwards the cell, the entry and the record line all hold
    // "\r\n".
    reminder::EventBox()->SetText(Gbk("第一行\n第二行"));
    reminder::OnAddReminderClicked();
    ASSERT_EQ(Rows(), 1);
    EXPECT_EQ(Cell(1, 4), "第一行\r\n第二行");
    EXPECT_EQ(Utf8(reminder::Reminders()->Entry(1).eventText), "第一行\r\n第二行");
    EXPECT_NE(Utf8(reminder::Reminders()->Entry(1).recordLine).find("（第一行\r\n第二行）"), std::string::npos);
}

TEST_F(AddReminderTest, AnyTypedCharacterSurvivesAsCp936)
{
    // Brackets of the record line, quotes, a backslash and a full-width space are kept as they are; a
    // character CP936 lacks becomes its default character.
    AddReminder("名【字】\"'\\　", "2030-01-01 10:05", "事件（）{}[9]<>😀€");
    ASSERT_EQ(Rows(), 1);
    const reminder::ReminderEntry entry = reminder::Reminders()->Entry(1);
    EXPECT_EQ(Utf8(entry.personName), "名【字】\"'\\　");
    EXPECT_EQ(Cell(1, 2), "名【字】\"'\\　");
    EXPECT_EQ(Utf8(entry.eventText), Cell(1, 4));
    // Only the text up to "<>" is compared, because the characters after it need not come back
    // unchanged.
    EXPECT_EQ(Cell(1, 4).substr(0, std::string("事件（）{}[9]<>").size()), "事件（）{}[9]<>");
    EXPECT_EQ(Cell(1, 4).find("😀"), std::string::npos);
    EXPECT_NE(Utf8(entry.recordLine).find("【名【字】\"'\\　】"), std::string::npos);
}

TEST_F(AddReminderTest, NoAddIsRefusedForRoom)
{
    // The loop adds two more than MaxReminders, and every add must succeed, so the table grows
    // past that number.
    for (int i = 1; i <= reminder::MaxReminders + 2; ++i)
        AddReminder("张三", "2030-01-01 10:05", "开会");
    const int last = reminder::MaxReminders + 2;
    ASSERT_EQ(Rows(), last);
    EXPECT_EQ(reminder::Reminders()->Size(), last);
    EXPECT_EQ(Cell(last, 1), "[" + std::to_string(last) + "]");
    EXPECT_EQ(reminder::Reminders()->Entry(last).recordLine.substr(0, 5), "[" + std::to_string(last) + "]");
}

TEST_F(AddReminderTest, GetTimeWritesTheCurrentDateTimeThatPassesInTheSameSecond)
{
    struct Case
    {
        int hour, minute, second;
        const char* text;
    };
    // Trailing zero parts are left out: 10:05:00 gives "10时5分", and 00:00:00 gives the date alone.
    for (const Case& c : {Case{10, 5, 3, "2030年1月1日10时5分3秒"}, Case{10, 5, 0, "2030年1月1日10时5分"},
                          Case{0, 0, 0, "2030年1月1日"}}) {
        SetNow(2030, 1, 1, c.hour, c.minute, c.second);
        reminder::OnGetTimeClicked();
        EXPECT_EQ(Utf8(reminder::TimeBox()->Text()), c.text);
    }
    reminder::NameBox()->SetText(Gbk("张三"));
    reminder::EventBox()->SetText(Gbk("开会"));
    // The time box still holds "2030年1月1日" and now is 00:00:00, so a time fetched in the same
    // second passes and becomes the due time.
    reminder::OnAddReminderClicked();
    EXPECT_EQ(Rows(), 1);
    EXPECT_EQ(reminder::Reminders()->Entry(1).dueTime, Now());
}
