#pragma once

namespace reminder {

// Main window: 按钮_开始 clicked.
void OnStartClicked();
// Main window: 按钮EX_停止或继续 clicked.
void OnStopOrContinueClicked();
// Tray menu: "停止/继续" selected.
void OnTrayStopOrContinue();

// Ends or parks every scan worker; called at exit after the message loop and before the table is freed.
void StopScanWorkers();

} // namespace reminder
