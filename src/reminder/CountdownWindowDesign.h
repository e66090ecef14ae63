#pragma once

namespace kit {
class ButtonEx;
class ChoiceboxEx;
class ComboboxEx;
class EditboxEx;
class FormWindow;
class LabelEx;
class PictureEx;
class WindowEx;
} // namespace kit

namespace reminder {

constexpr int kCountdownWindowWidth = 302;
constexpr int kCountdownWindowHeight = 186;

// Creates CountdownWindow from its design with every control and binding, not shown, created event not yet
// raised. It becomes CountdownWindowWidget and a tracked program window.
kit::FormWindow* BuildCountdownWindow();
// Opens CountdownWindow, not modal and without an owner: builds it, raises its created event, shows it.
kit::FormWindow* LoadCountdownWindow();

// The countdown window's parts by their control names; null while the window does not exist.
kit::FormWindow* CountdownWindow();
kit::LabelEx* CountdownStatusLabel();      // 标签EX_倒计时状态
kit::EditboxEx* RepeatCountBox();          // 编辑框EX_提醒次数
kit::ChoiceboxEx* CountdownPopupBox();     // 选择框EX_倒计时弹窗提示
kit::ChoiceboxEx* CountdownTopmostBox();   // 选择框EX_倒计时窗口置顶
kit::ComboboxEx* TimeUnitCombo();          // 组合框EX_时间单位
kit::PictureEx* BackPicture();             // 图片框EX1
kit::EditboxEx* CountdownEventBox();       // 编辑框EX_倒计时事件
kit::EditboxEx* IntervalBox();             // 编辑框EX_倒计时时间
kit::ButtonEx* CountdownStartButton();     // 按钮EX_倒计时开始
kit::WindowEx* CountdownSkinWindow();      // 窗口EX_倒计时窗口

} // namespace reminder
