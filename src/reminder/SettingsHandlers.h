#pragma once

namespace reminder {

// Main window: created event. Records the handle, makes the window semi-transparent, adds the list's
// columns, applies the settings file, adds the notification icon and reports "启动成功".
void OnMainWindowCreated();
// 按钮EX_自定义皮肤 clicked: a chosen picture becomes the skin (not stored).
void OnCustomSkinClicked();
// 选择框EX_保存自定义皮肤 toggled: stores the dialog's file name, or an empty value.
void OnSaveSkinToggled();
// 滑块条EX1 moved: applies and stores the opacity.
void OnTransparencyChanged();
// 选择框EX_窗口置顶 toggled: flips the window's always-on-top state.
void OnTopmostToggled();
// 选择框EX_弹窗提示 toggled: stores "真" or an empty value.
void OnPopupToggled();

} // namespace reminder
