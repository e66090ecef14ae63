#include "reminder/CountdownHandlers.h"

#include "kit/ComboboxEx.h"
#include "kit/FormWindow.h"
#include "kit/ListCommands.h"
#include "reminder/AppState.h"
#include "reminder/CountdownRun.h"
#include "reminder/CountdownWindowDesign.h"
#include "reminder/Gbk.h"
#include "reminder/MainWindowDesign.h"
#include "util/SystemCalls.h"

namespace reminder {

namespace {

constexpr int kCountdownAlpha = 160;
constexpr std::uint32_t kCountdownColourKey = 0x3E517;

void ShowMainWindow()
{
    kit::FormWindow* main = MainWindow();
    if (main && !main->DestroyRequested())
        main->SetVisible(true);
}

} // namespace

void OnCountdownClicked()
{
    if (kit::FormWindow* main = MainWindow())
        main->SetVisible(false);
    // The program keeps one countdown window (one handle, one set of controls); a second press while it is
    // open, possible once the tray showed the main window again, brings that window back.
    if (kit::FormWindow* open = CountdownWindow(); open && !open->DestroyRequested()) {
        open->SetVisible(true);
        open->raise();
        return;
    }
    LoadCountdownWindow();
}

void OnCountdownWindowCreated()
{
    kit::FormWindow* window = CountdownWindow();
    if (!window)
        return;
    countdownWindowHandle = window->Handle();
    util::SetWindowTransparency(window->Handle(), kCountdownAlpha, kCountdownColourKey, false);
    kit::ComboboxEx* unit = TimeUnitCombo();
    kit::exui_jiaruxiangmu_ComboboxEx(unit, Gbk("秒钟"), kUnitSeconds, 1);
    kit::exui_jiaruxiangmu_ComboboxEx(unit, Gbk("分钟"), kUnitMinutes, 2);
    kit::exui_jiaruxiangmu_ComboboxEx(unit, Gbk("小时"), kUnitHours, 3);
    if (unit)
        unit->update();
}

void OnCountdownStartClicked()
{
    RunCountdown(CountdownWindow());
}

void OnCountdownTopmostToggled()
{
    if (kit::FormWindow* window = CountdownWindow())
        window->SetAlwaysOnTop(!window->AlwaysOnTop());
}

void OnCountdownBackClicked()
{
    if (kit::FormWindow* window = CountdownWindow()) {
        window->SetVisible(false);
        window->Destroy();
    }
    ShowMainWindow();
}

void OnCountdownWindowDestroying(kit::FormWindow* window)
{
    if (!window)
        return;
    // Its own handle: countdownWindowHandle already names a newer window where 倒计时提醒 was pressed again
    // before the window thread got to this window's destruction; that window keeps the main window hidden.
    kit::exui_xiaohuiexzujian_kuozhanjiekou(window->Handle());
    if (window != CountdownWindow())
        return;
    // While the program ends, the main window is already gone or going.
    ShowMainWindow();
}

void OnTimeUnitChanged() {}

} // namespace reminder
