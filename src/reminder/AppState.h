#pragma once

#include "kit/WindowRegistry.h"
#include "platform/ThreadSuspension.h"
#include "reminder/SharedText.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <atomic>
#include <cstdint>

namespace reminder {

// Program-wide state shared by the handlers and the scan workers. Values read from a worker are atomic.
extern std::atomic<kit::WindowHandle> mainWindowHandle;      // set when the main window is created
extern std::atomic<int> workerRunning;                       // 1 running, 0 suspended
extern std::atomic<platform::ThreadHandle> workerThread;     // newest scan worker, 0 = none
extern int insertIndex;                                      // row of the most recent add
extern std::atomic<kit::WindowHandle> countdownWindowHandle; // set each time the countdown window is created
extern std::atomic<int> scanPosition;                        // row the scan is checking
extern SharedText lastGreeting;                              // greeting of the last due reminder

// The two windows' widgets (window thread only); null while the window does not exist.
void SetMainWindowWidget(QWidget* window);
QWidget* MainWindowWidget();
void SetCountdownWindowWidget(QWidget* window);
QWidget* CountdownWindowWidget();

// A control of a window by its control name (UTF-8, e.g. "编辑框_姓名"); null when absent.
template <class Control> Control* MainControl(const char* name)
{
    QWidget* window = MainWindowWidget();
    return window ? window->findChild<Control*>(QString::fromUtf8(name)) : nullptr;
}

template <class Control> Control* CountdownControl(const char* name)
{
    QWidget* window = CountdownWindowWidget();
    return window ? window->findChild<Control*>(QString::fromUtf8(name)) : nullptr;
}

// Back to the values a fresh process starts with (tests that build the program more than once).
void ResetAppState();

} // namespace reminder
