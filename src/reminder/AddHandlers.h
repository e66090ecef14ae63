#pragma once

#include "runtime/Types.h"

namespace reminder {

// One reminder as a line of the records file: "[n]    姓名：【name】  时间：{due}   事件：（event）  <等待执行>" CR LF.
runtime::Text RecordLine(int index, const runtime::Text& name, const runtime::Text& dueTimeText,
                         const runtime::Text& eventText);
// The same with the number cell as the list shows it ("[n]").
runtime::Text RecordLineFromCells(const runtime::Text& numberCell, const runtime::Text& name,
                                  const runtime::Text& dueTimeText, const runtime::Text& eventText);

// True when the text reads as a date-time no earlier than the current second.
bool IsAcceptableDueTime(const runtime::Text& dueTimeText);

// 按钮EX_添加待办事项 clicked: checks the three boxes, appends and stores the reminder.
void OnAddReminderClicked();
// 按钮EX_获取时间 clicked: writes the current date-time into 编辑框_时间.
void OnGetTimeClicked();

} // namespace reminder
