/*
 * Handles the reminder list's context menu: editing one cell of the current row, deleting a row,
 * or clearing the list, while keeping the reminder table in step with the list. An edit is asked
 * for in an input box and checked. It is then written to the cell, and only after that copied into
 * the table's entry, whose record line is rebuilt from the row's cells.
 */
#include "reminder/ListEditHandlers.h"

#include "kit/InputBox.h"
#include "kit/ListCommands.h"
#include "kit/PopupMenu.h"
#include "kit/SuperlistboxEx.h"
#include "reminder/AddHandlers.h"
#include "reminder/Gbk.h"
#include "reminder/MainWindowDesign.h"
#include "reminder/RecordsFile.h"
#include "reminder/ReminderTable.h"
#include "runtime/DateTime.h"
#include "util/DesktopWindows.h"

namespace reminder {

namespace {

constexpr int kNumberColumn = 1;
constexpr int kNameColumn = 2;
constexpr int kTimeColumn = 3;
constexpr int kEventColumn = 4;

// The stored reminder of a row follows its cells, so the scan, the greeting and saving see what the list
// shows.
void StoreEditedRow(kit::SuperlistboxEx* list, int row, int column, const runtime::Text& text)
{
    ReminderTable* table = Reminders();
    // Rows count from 1; a row beyond the list, or a missing table, changes nothing.
    if (!table || row < 1 || row > list->RowCount())
        return;
    ReminderEntry entry = table->Entry(row);
    if (column == kNameColumn)
        entry.personName = text;
    else if (column == kEventColumn)
        entry.eventText = text;
    else if (column == kTimeColumn)
        entry.dueTime = runtime::TextToDateTime(text);
    auto cell = [&](int c) { return kit::exui_quwenben_SuperlistboxEx(list, row, c); };
    // The record line is rebuilt from all four cells after the cell was set, so it carries the new
    // text.
    entry.recordLine =
        RecordLineFromCells(cell(kNumberColumn), cell(kNameColumn), cell(kTimeColumn), cell(kEventColumn));
    // The last argument tells EditEntry whether the due time changed.
    table->EditEntry(row, entry, column == kTimeColumn);
}

void EditCell(int column, const char* title)
{
    kit::SuperlistboxEx* list = ReminderList();
    if (!list)
        return;
    const runtime::Text current = kit::exui_quwenben_SuperlistboxEx(list, list->CurrentRow(), column);
    runtime::Text typed;
    // The current cell's text is the input's starting value; cancelling leaves everything as it
    // was.
    if (!kit::InputBox::Ask(Gbk("请输入修改后的信息"), Gbk(title), current, &typed, 1))
        return;
    if (column == kTimeColumn && !IsAcceptableDueTime(typed)) {
        util::MessageBoxAutoClose(Gbk("请填写正确的时间"));
        return;
    }
    // The row current now, after the dialog, receives the text.
    const int row = list->CurrentRow();
    auto field = [&](int c) { return c == column ? typed : kit::exui_quwenben_SuperlistboxEx(list, row, c); };
    // The row's fields, with the typed text in place of its cell, must read back unchanged from a
    // record line; otherwise saving could not restore them.
    if (!RecordFieldsLoadBack(field(kNameColumn), field(kTimeColumn), field(kEventColumn))) {
        util::MessageBoxAutoClose(UnstorableRecordNotice());
        return;
    }
    // The table follows only when the cell was actually written.
    if (kit::exui_zhiwenben_SuperlistboxEx(list, row, column, typed))
        StoreEditedRow(list, row, column, typed);
    kit::exui_shuaxin_SuperlistboxEx(list);
}

} // namespace

void OnListRowMenuRequested(int row)
{
    kit::exui_zhixuanzhong_SuperlistboxEx(ReminderList(), row, true, true, false);
    if (kit::PopupMenu* menu = ListMenu())
        menu->PopupAtCursor();
}

void OnEditNameSelected()
{
    EditCell(kNameColumn, "修改名字");
}

void OnEditTimeSelected()
{
    EditCell(kTimeColumn, "修改时间");
}

void OnEditEventSelected()
{
    EditCell(kEventColumn, "修改事件");
}

void OnDeleteRowSelected()
{
    kit::SuperlistboxEx* list = ReminderList();
    if (!list)
        return;
    const int row = list->CurrentRow();
    // The reminder is removed only when the list row was deleted and a table exists.
    if (kit::exui_shanchuxiangmu_SuperlistboxEx(list, row) && Reminders())
        Reminders()->Remove(row);
    kit::exui_shuaxin_SuperlistboxEx(list);
}

void OnClearListSelected()
{
    kit::SuperlistboxEx* list = ReminderList();
    if (!list)
        return;
    kit::exui_shanchuquanbu_SuperlistboxEx(list);
    if (Reminders())
        Reminders()->Clear();
    kit::exui_shuaxin_SuperlistboxEx(list);
}

} // namespace reminder
