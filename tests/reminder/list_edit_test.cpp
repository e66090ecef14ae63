/*
 * Tests the reminder list's right-click menu and its edit, delete and clear handlers, on top of a
 * fixture that starts the main window and adds three reminders. Each test selects a row, runs a
 * handler directly or through the list menu's Trigger, and then checks two things: the visible
 * cells, read through Cell and Column, and the stored ReminderEntry, read through Entry. Input
 * boxes and popup menus are answered by test hooks, so each answer must be queued before the
 * handler call that asks for it.
 */
#include "MainWindowFixture.h"

#include "reminder/ListEditHandlers.h"

#include <QStringList>

class ListEditTest : public MainWindowFixture
{
protected:
    // Rows 1 to 3 hold the three reminders in the order they are added, and the tests rely on row
    // n matching Entry(n).
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        AddReminder("甲", "2030-01-01 10:00", "一");
        AddReminder("乙", "2030-01-01 11:00", "二");
        AddReminder("丙", "2030-01-01 12:00", "三");
    }

    // The handlers act on the selected row, so every test selects a row first.
    static void Select(int row)
    {
        kit::exui_zhixuanzhong_SuperlistboxEx(reminder::ReminderList(), row, true, true, false);
    }
    static reminder::ReminderEntry Entry(int index) { return reminder::Reminders()->Entry(index); }
    // Reads rows 1 through Rows() inclusive, so row numbers here start at 1, not 0.
    static std::vector<std::string> Column(int column)
    {
        std::vector<std::string> cells;
        for (int row = 1; row <= Rows(); ++row)
            cells.push_back(Cell(row, column));
        return cells;
    }
};

TEST_F(ListEditTest, RightClickSelectsTheRowAndOpensTheListMenu)
{
    QStringList shown;
    // The hook records each menu title it is asked to show, which proves that the right click
    // opened exactly one menu.
    kit::PopupMenu::SetPopupHookForTesting([&](const kit::PopupMenu& menu) {
        shown << menu.Title();
        return QStringLiteral("信息"); // does nothing
    });
    // Row 1 is selected first to show that the right click on row 2 moves the selection rather
    // than adding to it.
    Select(1);
    reminder::OnListRowMenuRequested(2);
    EXPECT_EQ(shown, QStringList({"超级列表框菜单"}));
    EXPECT_EQ(reminder::ReminderList()->CurrentRow(), 2);
    EXPECT_FALSE(reminder::ReminderList()->IsRowSelected(1));
    EXPECT_EQ(Column(2), (std::vector<std::string>{"甲", "乙", "丙"}));
    EXPECT_EQ(Rows(), 3);
}

TEST_F(ListEditTest, EditsRewriteTheCellAndTheStoredReminder)
{
    struct Case
    {
        const char* path;
        int column;
        const char* title;
        const char* typed;
    };
    // Each case edits one column of row 2 (2 for the name, 3 for the time, 4 for the event). The
    // edits build on each other, so after the loop entry 2 carries all three new values.
    for (const Case& c : {Case{"修改/名字", 2, "修改名字", "小明"}, Case{"修改/时间", 3, "修改时间", "2030/2/1 8:30"},
                          Case{"修改/事件", 4, "修改事件", "开会"}}) {
        SCOPED_TRACE(c.title);
        Select(2);
        const std::string before = Cell(2, c.column);
        // The answer is given in GBK, as the handlers store it, while the cells are compared as
        // UTF-8.
        kit::InputBox::SetNextAnswerForTesting(true, Gbk(c.typed));
        ASSERT_TRUE(reminder::ListMenu()->Trigger(QString::fromUtf8(c.path)));
        const kit::InputBox::Request asked = kit::InputBox::LastRequestForTesting();
        EXPECT_EQ(Utf8(asked.prompt), "请输入修改后的信息");
        EXPECT_EQ(Utf8(asked.title), c.title);
        // The input box is seeded with the cell's current text, so the user edits the existing
        // value.
        EXPECT_EQ(Utf8(asked.initial), before);
        EXPECT_EQ(Cell(2, c.column), c.typed);
    }
    const reminder::ReminderEntry entry = Entry(2);
    EXPECT_EQ(Utf8(entry.personName), "小明");
    EXPECT_EQ(Utf8(entry.eventText), "开会");
    // The slashed, unpadded text "2030/2/1 8:30" is accepted and parsed as 2030-02-01 08:30:00.
    EXPECT_EQ(entry.dueTime, runtime::DateTimeFromParts({2030, 2, 1, 8, 30, 0}).value());
    // The record line keeps the time exactly as typed, not the parsed value.
    EXPECT_EQ(Utf8(entry.recordLine), Utf8(reminder::RecordLine(2, Gbk("小明"), "2030/2/1 8:30", Gbk("开会"))));
    // The other rows keep what they had.
    EXPECT_EQ(Utf8(Entry(1).personName), "甲");
    EXPECT_EQ(Utf8(Entry(3).personName), "丙");
}

TEST_F(ListEditTest, CancelKeepsTheCellAndAnEmptyEditEmptiesIt)
{
    Select(1);
    const reminder::ReminderEntry before = Entry(1);
    // A cancelled box is ignored even when it holds text; neither the cell nor the entry changes.
    kit::InputBox::SetNextAnswerForTesting(false, Gbk("不要"));
    reminder::OnEditNameSelected();
    EXPECT_EQ(Cell(1, 2), "甲");
    EXPECT_EQ(Entry(1), before);

    // A confirmed empty answer is applied, not treated as a cancel, and it also rewrites the
    // record line.
    kit::InputBox::SetNextAnswerForTesting(true, "");
    reminder::OnEditEventSelected();
    EXPECT_EQ(Cell(1, 4), "");
    EXPECT_EQ(Entry(1).eventText, "");
    EXPECT_EQ(Utf8(Entry(1).recordLine), Utf8(reminder::RecordLine(1, Gbk("甲"), "2030-01-01 10:00", "")));

    // The same text written back changes nothing.
    kit::InputBox::SetNextAnswerForTesting(true, Gbk("甲"));
    reminder::OnEditNameSelected();
    EXPECT_EQ(Cell(1, 2), "甲");
}

TEST_F(ListEditTest, AnEditedTimeMustBeADateTimeNotInThePast)
{
    Select(3);
    // The fixture's clock reads 2030-01-01 09:00:00. These inputs are letters, a time one second
    // before the new year, an impossible date and an empty string, and each is refused with a
    // message while the old value stays.
    for (const char* typed : {"abc", "2029-12-31 23:59:59", "2030-02-30", ""}) {
        SCOPED_TRACE(typed);
        kit::InputBox::SetNextAnswerForTesting(true, typed);
        reminder::OnEditTimeSelected();
        EXPECT_EQ(LastMessageBoxText(), "请填写正确的时间");
        EXPECT_EQ(Cell(3, 3), "2030-01-01 12:00");
        EXPECT_EQ(Entry(3).dueTime, runtime::DateTimeFromParts({2030, 1, 1, 12, 0, 0}).value());
    }
    // The current second itself is accepted.
    kit::InputBox::SetNextAnswerForTesting(true, "2030-01-01 09:00:00");
    reminder::OnEditTimeSelected();
    EXPECT_EQ(Cell(3, 3), "2030-01-01 09:00:00");
    EXPECT_EQ(Entry(3).dueTime, Now());
}

TEST_F(ListEditTest, DeletingTheMiddleRowMovesLaterRemindersUp)
{
    // Entry 3 is copied before the delete so the test can check that the table shifts it up by one
    // slot.
    const reminder::ReminderEntry third = Entry(3);
    Select(2);
    reminder::OnDeleteRowSelected();
    // The labels in column 1 are not renumbered, so deleting row 2 leaves "[1]" and "[3]". The
    // table compacts instead and empties its last used slot.
    EXPECT_EQ(Column(1), (std::vector<std::string>{"[1]", "[3]"}));
    EXPECT_EQ(Entry(2), third);
    EXPECT_EQ(Entry(3), reminder::ReminderEntry{});

    // The new reminder fills table slot 3 and gets the label "[3]", so a second row carries that
    // label.
    AddReminder("丁", "2030-01-01 13:00", "四");
    EXPECT_EQ(Column(1), (std::vector<std::string>{"[1]", "[3]", "[3]"}));
    EXPECT_EQ(Utf8(Entry(3).personName), "丁");
    EXPECT_EQ(Entry(2), third);
    EXPECT_EQ(StatusText(), "添加成功");
}

TEST_F(ListEditTest, ClearingEmptiesListAndTable)
{
    // Clearing removes every row but keeps the five columns, and it resets every table slot.
    reminder::OnClearListSelected();
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(reminder::ReminderList()->ColumnCount(), 5);
    for (const reminder::ReminderEntry& entry : reminder::Reminders()->Snapshot())
        ASSERT_EQ(entry, reminder::ReminderEntry{});

    // After a clear, slots and labels start again at 1.
    AddReminder("戊", "2030-01-01 14:00", "五");
    EXPECT_EQ(Column(1), (std::vector<std::string>{"[1]"}));
    EXPECT_EQ(Utf8(Entry(1).personName), "戊");
    EXPECT_EQ(Entry(2), reminder::ReminderEntry{});
}
