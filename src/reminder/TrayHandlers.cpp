/*
 * These handlers serve the tray icon, the tray menu, the clock tick and the main window's
 * teardown. A left release shows the window, and a left double click opens the tray menu. Exit
 * releases the kit's window resources before destroying the window. Destruction makes the same
 * release call and also destroys the countdown window.
 */
#include "reminder/TrayHandlers.h"

#include "kit/FormWindow.h"
#include "kit/ListCommands.h"
#include "kit/PopupMenu.h"
#include "kit/TrayIcon.h"
#include "kit/WindowEx.h"
#include "reminder/AppState.h"
#include "reminder/MainWindowDesign.h"
#include "runtime/Clock.h"
#include "runtime/DateTime.h"

namespace reminder {

void OnTrayEvent(int code)
{
    kit::FormWindow* window = MainWindow();
    if (!window)
        return;
    if (code == kit::TrayIcon::kLeftDoubleClicked) {
        if (kit::PopupMenu* menu = TrayMenu())
            menu->PopupForTray();
    } else if (code == kit::TrayIcon::kLeftReleased) {
        window->SetVisible(true);
    }
}

void OnTrayShowHide()
{
    if (kit::FormWindow* window = MainWindow())
        window->SetVisible(!window->Visible());
}

void OnTrayExit()
{
    kit::exui_xiaohuiexzujian_kuozhanjiekou(mainWindowHandle);
    if (kit::FormWindow* window = MainWindow())
        window->Destroy();
}

void OnMainWindowDestroying()
{
    kit::exui_xiaohuiexzujian_kuozhanjiekou(mainWindowHandle);
    // The countdown window would come back to a main window that is gone; it goes with it, so the program ends.
    if (auto* countdown = qobject_cast<kit::FormWindow*>(CountdownWindowWidget()))
        countdown->Destroy();
}

void OnClockTick()
{
    // DateTimeToText drops trailing zero parts, so on the full hour the title shows the hour
    // alone, and at midnight only the date.
    if (kit::WindowEx* skin = MainSkinWindow())
        skin->SetTitle("Velmora  " + runtime::DateTimeToText(runtime::CurrentDateTime()));
}

} // namespace reminder
