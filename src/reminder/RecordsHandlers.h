#pragma once

namespace reminder {

// Main window: 按钮EX_保存记录 clicked. A load still under way completes first.
void OnSaveRecordsClicked();
// Main window: 按钮EX_读取记录 clicked. The file is read and parsed off the window thread and its records go
// into the list in slices; the status reads "读取记录成功，请稍后..." until the load ends with "导入成功", or
// with "导入不完整" and a notice when part of the file could not be read.
void OnLoadRecordsClicked();

// Rows per slice of a load instead of a time budget; 0 restores the time budget.
void SetRecordsLoadSliceForTesting(int rows);

} // namespace reminder
