/*
 * Handles the main window's add-reminder and get-time buttons. An add must pass three checks in
 * order before anything changes: all boxes filled, a parsable due time not in the past, and fields
 * that RecordFieldsLoadBack accepts. Then it appends a list row and uses that row index for the
 * stored ReminderEntry, its record line and the row's "[n]" cell.
 */
#include "reminder/AddHandlers.h"

#include "kit/EditBox.h"
#include "kit/LabelEx.h"
#include "kit/ListCommands.h"
#include "reminder/AppState.h"
#include "reminder/Gbk.h"
#include "reminder/MainWindowDesign.h"
#include "reminder/RecordsFile.h"
#include "reminder/ReminderTable.h"
#include "runtime/Clock.h"
#include "runtime/DateTime.h"
#include "runtime/Numbers.h"
#include "util/DesktopWindows.h"

namespace reminder {

runtime::Text RecordLineFromCells(const runtime::Text& numberCell, const runtime::Text& name,
                                  const runtime::Text& dueTimeText, const runtime::Text& eventText)
{
    return numberCell + Gbk("    姓名：【") + name + Gbk("】  时间：{") + dueTimeText + Gbk("}   事件：（") +
           eventText + Gbk("）  <等待执行>") + "\r\n";
}

runtime::Text RecordLine(int index, const runtime::Text& name, const runtime::Text& dueTimeText,
                         const runtime::Text& eventText)
{
    // Index 3 gives the cell "[3]", the same text that column 1 of the row receives.
    return RecordLineFromCells("[" + runtime::IntToText(index) + "]", name, dueTimeText, eventText);
}

bool IsAcceptableDueTime(const runtime::Text& dueTimeText)
{
    const std::optional<runtime::DateTime> due = runtime::TryTextToDateTime(dueTimeText);
    // A due time equal to the current second still passes (0 seconds); text that does not parse
    // gives no value and fails.
    return due && runtime::SecondsBetween(runtime::CurrentDateTime(), *due) >= 0;
}

void OnAddReminderClicked()
{
    kit::EditBox* nameBox = NameBox();
    kit::EditBox* timeBox = TimeBox();
    kit::EditBox* eventBox = EventBox();
    // A box is not read once an earlier one was found empty; spaces count as content.
    if (nameBox->Text().empty() || timeBox->Text().empty() || eventBox->Text().empty()) {
        util::MessageBoxAutoClose(Gbk("请填写完整的待办事项"));
        return;
    }
    if (!IsAcceptableDueTime(timeBox->Text())) {
        util::MessageBoxAutoClose(Gbk("请填写正确的时间"));
        return;
    }
    // Checked before a row is appended, so a refused record leaves the list untouched.
    if (!RecordFieldsLoadBack(nameBox->Text(), timeBox->Text(), eventBox->Text())) {
        util::MessageBoxAutoClose(UnstorableRecordNotice());
        return;
    }

    kit::SuperlistboxEx* list = ReminderList();
    // The row index becomes the table key, the number in the record line and the column 1 text,
    // keeping all three aligned.
    const int index = kit::exui_jiaruxiangmu_SuperlistboxEx(list);
    insertIndex = index;

    const runtime::Text name = nameBox->Text();
    const runtime::Text dueText = timeBox->Text();
    const runtime::Text eventText = eventBox->Text();
    ReminderEntry entry;
    // Parses the same text that IsAcceptableDueTime just accepted.
    entry.dueTime = runtime::TextToDateTime(dueText);
    entry.personName = name;
    entry.eventText = eventText;
    entry.recordLine = RecordLine(index, name, dueText, eventText);
    Reminders()->SetEntry(index, entry);

    kit::exui_zhiwenben_SuperlistboxEx(list, index, 1, "[" + runtime::IntToText(index) + "]");
    kit::exui_zhiwenben_SuperlistboxEx(list, index, 2, name);
    kit::exui_zhiwenben_SuperlistboxEx(list, index, 3, dueText);
    kit::exui_zhiwenben_SuperlistboxEx(list, index, 4, eventText);
    kit::exui_zhiwenben_SuperlistboxEx(list, index, 5, Gbk("等待执行"));
    kit::exui_baozhengxianshi_SuperlistboxEx(list, index);
    StatusLabel()->SetCaption(Gbk("添加成功"));
    kit::exui_shuaxin_SuperlistboxEx(list);
}

void OnGetTimeClicked()
{
    TimeBox()->SetText(runtime::DateTimeToText(runtime::CurrentDateTime()));
}

} // namespace reminder
