/*
 * Tests the list control that holds the reminder list, through the exui_*_SuperlistboxEx free
 * functions and the widget's own accessors. ListTest's SetUp adds five columns with widths and
 * alignment codes, and AddRows appends rows with "[n]" in column 1 so rows can still be told apart
 * after deletes. The free functions take 1-based rows and columns while QTableWidget calls take
 * 0-based ones, so list.item(row - 1, column - 1) is the cell a function addresses. The tests
 * cover insert positions, the row lifetime, exact text round trips up to 4 MiB, bad and null
 * arguments, selection, right clicks, scrolling and calls from a worker thread.
 */
#include "kit/ListCommands.h"
#include "kit/QtText.h"
#include "kit/SuperlistboxEx.h"
#include "platform/CodePage.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QStyledItemDelegate>
#include <QTest>
#include <gtest/gtest.h>

#include "KitTestWait.h"

#include <atomic>
#include <thread>

namespace {

using kit::SuperlistboxEx;

runtime::Text Gbk(const char* utf8)
{
    return platform::GbkFromUtf8(utf8);
}

// The reminder list as the main window sets it up: five columns, the first centred.
class ListTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The five widths add up to 50 + 75 + 175 + 260 + 75 = 635 pixels, which fits in 717; 288
        // pixels of height hold only a few rows.
        list.resize(717, 288);
        const struct
        {
            const char* title;
            int width;
            // Code 1 gives a centred column and 0 a left-aligned one (checked below); the same
            // code is passed for header and cells.
            int alignment;
        } columns[] = {{"序号", 50, 1}, {"名字", 75, 0}, {"时间", 175, 0}, {"事件", 260, 0}, {"状态", 75, 0}};
        for (const auto& column : columns)
            kit::exui_charulie_SuperlistboxEx(&list, 0, column.width, Gbk(column.title), column.alignment,
                                              column.alignment);
    }

    void AddRows(int count)
    {
        for (int i = 0; i < count; ++i) {
            // Returns the 1-based number of the new row, so the first row gets "[1]" in column 1.
            const int row = kit::exui_jiaruxiangmu_SuperlistboxEx(&list);
            kit::exui_zhiwenben_SuperlistboxEx(&list, row, 1, "[" + std::to_string(row) + "]");
        }
    }

    SuperlistboxEx list;
};

TEST_F(ListTest, ColumnsKeepTitlesWidthsAndAlignments)
{
    ASSERT_EQ(list.ColumnCount(), 5);
    const QStringList titles{"序号", "名字", "时间", "事件", "状态"};
    const int widths[] = {50, 75, 175, 260, 75};
    for (int column = 1; column <= 5; ++column) {
        EXPECT_EQ(list.horizontalHeaderItem(column - 1)->text(), titles[column - 1]);
        EXPECT_EQ(list.columnWidth(column - 1), widths[column - 1]);
        // Unlike the Qt calls above, HeaderAlignment and CellAlignment take the 1-based column
        // number.
        EXPECT_EQ(list.HeaderAlignment(column), column == 1 ? 1 : 0);
        EXPECT_EQ(list.CellAlignment(column), column == 1 ? 1 : 0);
    }
    EXPECT_EQ(list.horizontalHeader()->height(), SuperlistboxEx::kHeaderHeight);

    // The cells of a column take its alignment, vertically centred.
    AddRows(1);
    // Column 1 already has an item from AddRows; this write creates item (0, 1), so both
    // alignments can be read.
    kit::exui_zhiwenben_SuperlistboxEx(&list, 1, 2, "x");
    EXPECT_EQ(Qt::Alignment(list.item(0, 0)->textAlignment()), Qt::AlignHCenter | Qt::AlignVCenter);
    EXPECT_EQ(Qt::Alignment(list.item(0, 1)->textAlignment()), Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_EQ(list.rowHeight(0), SuperlistboxEx::kRowHeight);
}

TEST_F(ListTest, InsertPositionInsideRangeInsertsOtherwiseAppends)
{
    const struct
    {
        int position;
        int expectedColumn;
    } cases[] = {{1, 1}, {3, 3}, {0, 8}, {-1, 9}, {99, 10}};
    for (const auto& c : cases) {
        const int column = kit::exui_charulie_SuperlistboxEx(&list, c.position, 40, "new", 2, 2);
        EXPECT_EQ(column, c.expectedColumn) << "position " << c.position;
        EXPECT_EQ(list.horizontalHeaderItem(column - 1)->text(), "new");
        EXPECT_EQ(list.CellAlignment(column), 2);
    }
    // The original first column moved right by the one insert before it.
    EXPECT_EQ(list.horizontalHeaderItem(1)->text(), QStringLiteral("序号"));
    // Alignment moves with its column: the old first column, now number 2, still reports code 1.
    EXPECT_EQ(list.CellAlignment(2), 1);
}

TEST_F(ListTest, RowsAppendDeleteAndClear)
{
    EXPECT_EQ(kit::exui_jiaruxiangmu_SuperlistboxEx(&list), 1);
    EXPECT_EQ(kit::exui_jiaruxiangmu_SuperlistboxEx(&list), 2);
    EXPECT_EQ(kit::exui_jiaruxiangmu_SuperlistboxEx(&list), 3);
    for (int row = 1; row <= 3; ++row)
        kit::exui_zhiwenben_SuperlistboxEx(&list, row, 1, "[" + std::to_string(row) + "]");

    // A new row is empty.
    EXPECT_EQ(kit::exui_quwenben_SuperlistboxEx(&list, 3, 4), "");

    // Deleting row 2 moves row 3 up to number 2, and the next append gets number 3 from the new
    // count of 2.
    EXPECT_TRUE(kit::exui_shanchuxiangmu_SuperlistboxEx(&list, 2));
    EXPECT_EQ(kit::exui_quzongxiangmushu_SuperlistboxEx(&list), 2);
    EXPECT_EQ(kit::exui_quwenben_SuperlistboxEx(&list, 1, 1), "[1]");
    EXPECT_EQ(kit::exui_quwenben_SuperlistboxEx(&list, 2, 1), "[3]");
    EXPECT_EQ(kit::exui_jiaruxiangmu_SuperlistboxEx(&list), 3);

    // Clearing drops every row but keeps the columns; CurrentRow reports 0 when no row is current,
    // and numbering restarts at 1.
    kit::exui_shanchuquanbu_SuperlistboxEx(&list);
    EXPECT_EQ(kit::exui_quzongxiangmushu_SuperlistboxEx(&list), 0);
    EXPECT_EQ(list.ColumnCount(), 5);
    EXPECT_EQ(list.CurrentRow(), 0);
    EXPECT_EQ(kit::exui_jiaruxiangmu_SuperlistboxEx(&list), 1);
}

TEST_F(ListTest, CellTextsRoundTripExactly)
{
    AddRows(1);
    // Empty text, a CRLF break and outer spaces must all come back byte for byte, with no trimming
    // or line-end change.
    const runtime::Text texts[] = {Gbk("张三"), "", Gbk("开会\r\n带材料"), "  spaces  ", Gbk("已执行")};
    for (const runtime::Text& text : texts) {
        ASSERT_TRUE(kit::exui_zhiwenben_SuperlistboxEx(&list, 1, 4, text));
        EXPECT_EQ(kit::exui_quwenben_SuperlistboxEx(&list, 1, 4), text);
    }
}

// A row is one line high: a cell of several lines draws each line's text, the breaks as spaces, exactly as
// the same text written on one line; the stored text keeps its breaks.
TEST_F(ListTest, AMultiLineCellDrawsEveryLineAsOneLine)
{
    const struct
    {
        const char* lines;
        const char* oneLine;
    } cases[] = {{"aa\r\nbb", "aa bb"}, {"\r\nbb", " bb"}, {"aa\nbb\rcc", "aa bb cc"}};
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        // Cleared for each case so rows 1 to 3 start empty.
        kit::exui_shanchuquanbu_SuperlistboxEx(&list);
        AddRows(3);
        kit::exui_zhiwenben_SuperlistboxEx(&list, 1, 4, Gbk(c.lines));
        kit::exui_zhiwenben_SuperlistboxEx(&list, 2, 4, Gbk(c.oneLine));
        // Row 3 stays blank, giving the picture of a cell without text.
        kit::exui_zhiwenben_SuperlistboxEx(&list, 3, 4, "");
        EXPECT_EQ(kit::exui_quwenben_SuperlistboxEx(&list, 1, 4), Gbk(c.lines));
        auto drawnCell = [&](int row) {
            // Grabs the viewport pixels under the cell, so the comparison is of drawn output, not
            // of stored text.
            return list.viewport()->grab(list.visualItemRect(list.item(row - 1, 3))).toImage();
        };
        EXPECT_EQ(drawnCell(1), drawnCell(2));
        EXPECT_NE(drawnCell(2), drawnCell(3)); // text was drawn at all
    }
}

TEST_F(ListTest, AHugeCellKeepsItsTextAndShowsItsBeginningOnOneLine)
{
    AddRows(1);
    runtime::Text huge;
    // Grows by one piece per pass until the text holds at least 4 MiB of GBK bytes, each piece
    // ending in CRLF.
    while (huge.size() < 4 * 1024 * 1024)
        huge += Gbk("很长的事件\r\n");
    ASSERT_TRUE(kit::exui_zhiwenben_SuperlistboxEx(&list, 1, 4, huge));
    // EXPECT_TRUE with == reports a failure without printing both multi-megabyte texts.
    EXPECT_TRUE(kit::exui_quwenben_SuperlistboxEx(&list, 1, 4) == huge);

    const auto* delegate = qobject_cast<const QStyledItemDelegate*>(list.itemDelegate());
    ASSERT_NE(delegate, nullptr);
    // displayText gives what the delegate draws: a cut, one-line form, expected between 200 and
    // 1000 characters with its breaks turned into spaces.
    const QString shown = delegate->displayText(list.item(0, 3)->text(), QLocale());
    EXPECT_GE(shown.size(), 200);
    EXPECT_LE(shown.size(), 1000);
    EXPECT_TRUE(shown.startsWith(QString::fromUtf8("很长的事件 很长的事件 ")));
    EXPECT_FALSE(shown.contains(QLatin1Char('\n')));
    // A surrogate pair at the cut is never split.
    const QString pairs = QString::fromUtf8("a") + QString::fromUtf8("\U0001F600").repeated(2000);
    const QString cut = delegate->displayText(pairs, QLocale());
    EXPECT_FALSE(cut.back().isHighSurrogate());
    // Paints the viewport with the huge cell in it; nothing more is checked than that drawing
    // completes.
    list.viewport()->repaint();
}

TEST_F(ListTest, OutOfRangeRowsAndColumnsAreHarmless)
{
    AddRows(2);
    // Row 2 is made current first, so the checks below can see that no out-of-range call moved it.
    kit::exui_zhixuanzhong_SuperlistboxEx(&list, 2);
    const struct
    {
        int row;
        int column;
    } cells[] = {{0, 1}, {3, 1}, {-1, 1}, {1, 0}, {1, 6}, {1000, 1000}};
    for (const auto& c : cells) {
        EXPECT_FALSE(kit::exui_zhiwenben_SuperlistboxEx(&list, c.row, c.column, "x"));
        EXPECT_EQ(kit::exui_quwenben_SuperlistboxEx(&list, c.row, c.column), "");
    }
    for (int row : {0, 3, -5}) {
        EXPECT_FALSE(kit::exui_shanchuxiangmu_SuperlistboxEx(&list, row));
        EXPECT_FALSE(kit::exui_zhixuanzhong_SuperlistboxEx(&list, row));
        // These two return nothing; they must only leave the count, current row and texts
        // unchanged.
        kit::exui_baozhengxianshi_SuperlistboxEx(&list, row);
        kit::exui_shuaxin_SuperlistboxEx(&list, row);
    }
    EXPECT_EQ(kit::exui_quzongxiangmushu_SuperlistboxEx(&list), 2);
    EXPECT_EQ(list.CurrentRow(), 2);
    EXPECT_EQ(kit::exui_quwenben_SuperlistboxEx(&list, 2, 1), "[2]");

    // A null list gives empty results.
    EXPECT_EQ(kit::exui_jiaruxiangmu_SuperlistboxEx(nullptr), 0);
    EXPECT_EQ(kit::exui_quzongxiangmushu_SuperlistboxEx(nullptr), 0);
    EXPECT_EQ(kit::exui_quwenben_SuperlistboxEx(nullptr, 1, 1), "");
}

TEST_F(ListTest, SelectingARowMakesItTheOnlySelectedAndCurrentRow)
{
    AddRows(3);
    EXPECT_EQ(list.CurrentRow(), 0);
    EXPECT_TRUE(kit::exui_zhixuanzhong_SuperlistboxEx(&list, 1));
    // Selecting row 3 drops row 1: at most one row is selected at a time.
    EXPECT_TRUE(kit::exui_zhixuanzhong_SuperlistboxEx(&list, 3));
    EXPECT_EQ(list.CurrentRow(), 3);
    EXPECT_FALSE(list.IsRowSelected(1));
    EXPECT_TRUE(list.IsRowSelected(3));
    EXPECT_EQ(list.selectionModel()->selectedRows().size(), 1);

    // Passing false, false here leaves row 3 unselected.
    EXPECT_TRUE(kit::exui_zhixuanzhong_SuperlistboxEx(&list, 3, false, false));
    EXPECT_FALSE(list.IsRowSelected(3));
}

TEST_F(ListTest, RightClickOnARowRaisesItsNumberAndEmptySpaceRaisesNothing)
{
    AddRows(3);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QSignalSpy spy(&list, &SuperlistboxEx::rowRightClicked);

    for (int row : {2, 3, 1}) {
        // RowRect is in viewport coordinates and takes the 1-based row, which is also the number
        // the signal carries.
        QTest::mouseClick(list.viewport(), Qt::RightButton, {}, list.RowRect(row).center());
        ASSERT_EQ(spy.size(), 1);
        EXPECT_EQ(spy.takeFirst().at(0).toInt(), row);
    }
    // A point just above the viewport's bottom edge, expected to lie below the last of the three
    // rows.
    QTest::mouseClick(list.viewport(), Qt::RightButton, {}, QPoint(10, list.viewport()->height() - 5));
    EXPECT_EQ(spy.size(), 0);
    // A left click raises nothing either.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.RowRect(1).center());
    EXPECT_EQ(spy.size(), 0);
}

TEST_F(ListTest, ScrollIntoViewBringsALateRowOnScreen)
{
    // Sixty rows are far taller than the 288-pixel widget, so row 60 starts outside the viewport.
    AddRows(60);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    EXPECT_FALSE(list.viewport()->rect().contains(list.RowRect(60)));
    kit::exui_baozhengxianshi_SuperlistboxEx(&list, 60);
    // The whole rect of row 60, not just part of it, must now lie in the viewport.
    EXPECT_TRUE(list.viewport()->rect().contains(list.RowRect(60)));
}

TEST_F(ListTest, AWorkerThreadReadsCountAndItsCellWritesLandOnTheGuiThread)
{
    AddRows(3);
    // Plain variables written by the worker are read only after join, which orders the writes
    // before the reads.
    int countSeen = -1;
    runtime::Text textSeen;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        countSeen = kit::exui_quzongxiangmushu_SuperlistboxEx(&list);
        // This write is carried out on the GUI thread later, so the check for it below polls
        // instead of reading once.
        kit::exui_zhiwenben_SuperlistboxEx(&list, 2, 5, Gbk("已执行"));
        textSeen = kit::exui_quwenben_SuperlistboxEx(&list, 2, 1);
        done = true;
    });
    // The worker's read of a cell waits for the GUI thread; keep the event loop turning until it is done.
    EXPECT_TRUE(kittest::WaitUntil([&] { return done.load(); }));
    worker.join();
    // The worker read the "[2]" that AddRows wrote into row 2 on this thread.
    EXPECT_EQ(textSeen, runtime::Text("[2]"));
    EXPECT_EQ(countSeen, 3);
    // CellText also takes 1-based row and column and returns the decoded QString.
    EXPECT_TRUE(kittest::WaitUntil([&] { return list.CellText(2, 5) == QStringLiteral("已执行"); }));
}

} // namespace
