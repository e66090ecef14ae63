#pragma once

namespace kit {
class FormWindow;
}

namespace reminder {

// Main window: 按钮EX_倒计时提醒 clicked.
void OnCountdownClicked();
// Countdown window: created event.
void OnCountdownWindowCreated();
// Countdown window: 按钮EX_倒计时开始 clicked.
void OnCountdownStartClicked();
// Countdown window: 选择框EX_倒计时窗口置顶 toggled.
void OnCountdownTopmostToggled();
// Countdown window: left button released over 图片框EX1.
void OnCountdownBackClicked();
// Countdown window: destroy event of window, which may be one that a newer countdown window replaced.
void OnCountdownWindowDestroying(kit::FormWindow* window);
// Countdown window: 组合框EX_时间单位, its first own event.
void OnTimeUnitChanged();

} // namespace reminder
