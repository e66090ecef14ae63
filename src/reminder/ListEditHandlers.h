#pragma once

namespace reminder {

// 超级列表框EX1 right click on a row: selects it alone and pops up 超级列表框菜单.
void OnListRowMenuRequested(int row);
// 超级列表框菜单 "修改" > "名字" / "时间" / "事件": retype a cell of the current row; the table follows.
void OnEditNameSelected();
void OnEditTimeSelected();
void OnEditEventSelected();
// "删除": deletes the current row and its reminder.
void OnDeleteRowSelected();
// "清空列表": deletes every row and empties the table.
void OnClearListSelected();

} // namespace reminder
