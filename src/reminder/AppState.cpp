/*
 * Defines the shared state declared in the header and holds each window widget in a function-local
 * QPointer, which reads back null once its widget is destroyed.
 */
#include "reminder/AppState.h"

namespace reminder {

std::atomic<kit::WindowHandle> mainWindowHandle{0};
std::atomic<int> workerRunning{0};
std::atomic<platform::ThreadHandle> workerThread{0};
int insertIndex = 0;
std::atomic<kit::WindowHandle> countdownWindowHandle{0};
std::atomic<int> scanPosition{0};
SharedText lastGreeting;

namespace {

QPointer<QWidget>& MainSlot()
{
    static QPointer<QWidget> window;
    return window;
}

QPointer<QWidget>& CountdownSlot()
{
    static QPointer<QWidget> window;
    return window;
}

} // namespace

void SetMainWindowWidget(QWidget* window)
{
    MainSlot() = window;
}

QWidget* MainWindowWidget()
{
    return MainSlot().data();
}

void SetCountdownWindowWidget(QWidget* window)
{
    CountdownSlot() = window;
}

QWidget* CountdownWindowWidget()
{
    return CountdownSlot().data();
}

void ResetAppState()
{
    // Only the shared values are reset; the widget slots are left to track their widgets.
    mainWindowHandle = 0;
    workerRunning = 0;
    workerThread = 0;
    insertIndex = 0;
    countdownWindowHandle = 0;
    scanPosition = 0;
    lastGreeting.Set({});
}

} // namespace reminder
