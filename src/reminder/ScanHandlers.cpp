/*
 * These handlers drive the one scan worker from the main window's start and stop/continue buttons
 * and the tray's stop/continue item. Start launches the worker only when none exists. Pausing
 * flips the shared workerRunning flag while suspending or resuming workerThread.
 */
#include "reminder/ScanHandlers.h"

#include "kit/ChoiceboxEx.h"
#include "kit/FormWindow.h"
#include "kit/LabelEx.h"
#include "reminder/AppState.h"
#include "reminder/Gbk.h"
#include "reminder/MainWindowDesign.h"
#include "reminder/ScanWorker.h"
#include "util/SystemCalls.h"

namespace reminder {
namespace {

void ShowStatus(const char* utf8)
{
    if (kit::LabelEx* label = StatusLabel())
        label->SetCaption(Gbk(utf8));
}

// Suspends or resumes the newest worker; the flag flips whatever the call achieved.
void ToggleWorker()
{
    if (workerRunning == 1) {
        util::ThreadSuspend(workerThread);
        workerRunning = 0;
    } else {
        util::ThreadResume(workerThread);
        workerRunning = 1;
    }
}

} // namespace

void OnStartClicked()
{
    ShowStatus("开始运行");
    if (ScanWorkerExists())
        return; // one worker scans the whole list
    kit::ChoiceboxEx* topmost = TopmostBox();
    if (topmost && topmost->Checked() && MainWindow())
        MainWindow()->SetAlwaysOnTop(true);
    StartScanWorker();
}

void OnStopOrContinueClicked()
{
    // The flag is read both before and after the toggle, so each click shows either the stopped
    // message or the resumed one. The tray path toggles without touching the label.
    if (workerRunning == 1)
        ShowStatus("停止成功");
    ToggleWorker();
    if (workerRunning == 1)
        ShowStatus("恢复成功");
}

void OnTrayStopOrContinue()
{
    ToggleWorker();
}

void StopScanWorkers()
{
    StopScanWorker();
}

} // namespace reminder
