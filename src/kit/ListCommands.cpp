/*
 * Adapts the program's list and combo commands to SuperlistboxEx and ComboboxEx. Most list
 * commands go through ReadList, which returns the given default for a null list and otherwise runs
 * the lambda through RunOnGuiThreadAndWait, writing the result into a captured local. Commands
 * with nothing to return hand back a dummy 0 to fit that shape. The cell write and the row count
 * take their own routes.
 */
#include "kit/ListCommands.h"

#include "kit/ComboboxEx.h"
#include "kit/GuiThread.h"
#include "kit/QtText.h"
#include "kit/SuperlistboxEx.h"
#include "kit/WindowEx.h"

#include <QPointer>

namespace kit {

namespace {

// Runs a read on the GUI thread and hands its result back; value when list is null.
template <typename Result, typename Read> Result ReadList(SuperlistboxEx* list, Result value, Read read)
{
    if (!list)
        return value;
    // value is captured by reference and written from the GUI thread; this relies on the call not
    // returning until read has run, as the header promises for reads.
    RunOnGuiThreadAndWait(list, [&] { value = read(); });
    return value;
}

} // namespace

int exui_charulie_SuperlistboxEx(SuperlistboxEx* list, int position, int width, const runtime::Text& title,
                                 int headerAlignment, int cellAlignment)
{
    return ReadList(list, 0, [&] {
        return list->InsertColumn(position, width, ToQString(title), headerAlignment, cellAlignment);
    });
}

int exui_jiaruxiangmu_SuperlistboxEx(SuperlistboxEx* list)
{
    return ReadList(list, 0, [&] { return list->AppendRow(); });
}

bool exui_zhiwenben_SuperlistboxEx(SuperlistboxEx* list, int row, int column, const runtime::Text& text,
                                   bool noRedraw)
{
    (void)noRedraw; // Qt coalesces repaints anyway
    if (!list)
        return false;
    // On the GUI thread the write runs at once and its own result is returned.
    if (OnGuiThread())
        return list->SetCellText(row, column, ToQString(text));
    // A worker's write lands on the GUI thread later; rows may have moved by then, as they may on the
    // GUI thread itself between a row count and a write.
    RunOnGuiThread(list,
                   [list, row, column, qtext = ToQString(text)] { list->SetCellText(row, column, qtext); });
    // The queued lambda captures list, row and column by value and the text as an already
    // converted QString, since it runs after this frame is gone. The answer is judged only from
    // the row count now, through the atomic RowCount, so row 0 or one past the end gives false at
    // once.
    return row >= 1 && row <= list->RowCount();
}

runtime::Text exui_quwenben_SuperlistboxEx(SuperlistboxEx* list, int row, int column)
{
    // The cell text is converted back to CP936 inside the GUI-thread call.
    return ReadList(list, runtime::Text(), [&] { return FromQString(list->CellText(row, column)); });
}

int exui_quzongxiangmushu_SuperlistboxEx(SuperlistboxEx* list)
{
    // RowCount reads an atomic mirror of the count, so this needs no GUI-thread round trip.
    return list ? list->RowCount() : 0;
}

bool exui_shanchuxiangmu_SuperlistboxEx(SuperlistboxEx* list, int row)
{
    return ReadList(list, false, [&] { return list->DeleteRow(row); });
}

void exui_shanchuquanbu_SuperlistboxEx(SuperlistboxEx* list)
{
    // The 0 exists only to fit ReadList's shape; the call still goes through the waiting path.
    ReadList(list, 0, [&] {
        list->DeleteAllRows();
        return 0;
    });
}

bool exui_zhixuanzhong_SuperlistboxEx(SuperlistboxEx* list, int row, bool selected, bool single,
                                      bool noRedraw)
{
    (void)noRedraw;
    return ReadList(list, false, [&] { return list->SelectRow(row, selected, single); });
}

void exui_baozhengxianshi_SuperlistboxEx(SuperlistboxEx* list, int row)
{
    ReadList(list, 0, [&] {
        list->EnsureRowVisible(row);
        return 0;
    });
}

void exui_shuaxin_SuperlistboxEx(SuperlistboxEx* list, int row)
{
    ReadList(list, 0, [&] {
        list->Refresh(row);
        return 0;
    });
}

int exui_jiaruxiangmu_ComboboxEx(ComboboxEx* combo, const runtime::Text& text, int value, int position)
{
    // Combo commands call the control directly on the calling thread.
    return combo ? combo->AddItem(text, value, position) : 0;
}

int exui_qushuzhi_ComboboxEx(ComboboxEx* combo, int item)
{
    return combo ? combo->ItemValue(item) : 0;
}

void exui_xiaohuiexzujian_kuozhanjiekou(WindowHandle window)
{
    // Off the GUI thread, or for a handle IsWindowHandle rejects, nothing is released.
    if (!OnGuiThread() || !IsWindowHandle(window))
        return;
    WindowEx::ReleaseAllOf(WidgetOf(window));
}

} // namespace kit
