#pragma once

namespace reminder {

// Main window: notification icon event; 1 shows the window, 2 opens 托盘菜单, anything else does nothing.
void OnTrayEvent(int code);
// 托盘菜单 "显示/隐藏": toggles the main window's visibility.
void OnTrayShowHide();
// 托盘菜单 "退出": releases the kit's resources of the main window and destroys it.
void OnTrayExit();
// Main window: destroy event.
void OnMainWindowDestroying();
// 时钟1 tick: "Velmora  " and the current date-time into the skin window's title.
void OnClockTick();

} // namespace reminder
