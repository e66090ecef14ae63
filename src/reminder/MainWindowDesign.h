#pragma once

namespace kit {
class ChoiceboxEx;
class EditBox;
class FileDialog;
class FormWindow;
class LabelEx;
class PopupMenu;
class SliderbarEx;
class SuperlistboxEx;
class Timer;
class TrayIcon;
class WindowEx;
} // namespace kit

namespace reminder {

constexpr int kMainWindowWidth = 780;
constexpr int kMainWindowHeight = 480;

// Creates MainWindow with every control, both menus and the event bindings, not shown, created event not
// yet raised. The window becomes the program's main window (MainWindowWidget) and a tracked program window.
kit::FormWindow* BuildMainWindow();
// Loads MainWindow as the start window: builds it, raises its created event, then shows it.
kit::FormWindow* LoadMainWindow();

// The main window's parts by their control names; null while the window does not exist.
kit::FormWindow* MainWindow();
kit::SuperlistboxEx* ReminderList();        // 超级列表框EX1
kit::LabelEx* StatusLabel();                // 标签EX_提示
kit::EditBox* NameBox();                    // 编辑框_姓名
kit::EditBox* TimeBox();                    // 编辑框_时间
kit::EditBox* EventBox();                   // 编辑框_事件
kit::ChoiceboxEx* PopupBox();               // 选择框EX_弹窗提示
kit::ChoiceboxEx* TopmostBox();             // 选择框EX_窗口置顶
kit::ChoiceboxEx* SaveSkinBox();            // 选择框EX_保存自定义皮肤
kit::SliderbarEx* TransparencySlider();     // 滑块条EX1
kit::WindowEx* MainSkinWindow();            // 窗口EX_到时提醒窗口
kit::FileDialog* SkinPictureDialog();       // 通用对话框_皮肤图片
kit::Timer* ClockTimer();                   // 时钟1
kit::PopupMenu* ListMenu();                 // 超级列表框菜单
kit::PopupMenu* TrayMenu();                 // 托盘菜单
kit::TrayIcon* MainTrayIcon();              // added by the created handler

} // namespace reminder
