#pragma once

namespace reminder {

// Main window: 按钮EX_保存记录 clicked.
void OnSaveRecordsClicked();
// Main window: 按钮EX_读取记录 clicked.
void OnLoadRecordsClicked();
void SetRecordsLoadSliceForTesting(int rows);

} // namespace reminder
