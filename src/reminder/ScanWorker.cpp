#include "reminder/ScanWorker.h"

#include "kit/ChoiceboxEx.h"
#include "kit/ListCommands.h"
#include "platform/HttpTransfer.h"
#include "reminder/AppState.h"
#include "reminder/Gbk.h"
#include "reminder/Greeting.h"
#include "reminder/MainWindowDesign.h"
#include "reminder/ReminderTable.h"
#include "runtime/Clock.h"
#include "runtime/DateTime.h"
#include "util/DesktopWindows.h"
#include "util/SpeakViaWinHttp.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace reminder {
namespace {

struct WorkerState
{
    std::atomic<bool> stopping{false};
    std::atomic<bool> finished{false};
    // Mirror of 选择框EX_弹窗提示, kept by the window thread: the worker never touches a widget.
    std::shared_ptr<std::atomic<bool>> popup = std::make_shared<std::atomic<bool>>(false);
    runtime::DateTime startedAt = 0.0;
    std::promise<platform::ThreadHandle> handle;
};

std::unique_ptr<WorkerState> worker; // window thread only
std::thread workerThreadObject;
WorkerState* running = nullptr; // the worker thread's view of its state; valid until it is joined
std::atomic<int> pollIntervalMs{1000};
std::atomic<std::uint64_t> looks{0};
std::function<void(const ReminderEntry&)> announcementHook; // set while no worker runs

// Milliseconds until the wall clock reaches the due second, at most the poll interval.
int MillisecondsUntil(runtime::DateTime now, runtime::DateTime due)
{
    const std::int64_t seconds = runtime::SecondsBetween(now, due);
    const std::int64_t intoSecond = QDateTime::currentMSecsSinceEpoch() % 1000;
    const std::int64_t ms = seconds * 1000 - intoSecond + 5;
    return static_cast<int>(std::clamp<std::int64_t>(ms, 1, pollIntervalMs.load()));
}

// Writes "已执行" into the row that holds the reminder when the window thread gets to it: rows may have moved
// or gone since it was taken, and only the window thread changes them.
void MarkDoneOnWindowThread(ReminderId id)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [id] {
            ReminderTable* table = Reminders();
            const int row = table ? table->RowOf(id) : 0;
            if (row > 0)
                kit::exui_zhiwenben_SuperlistboxEx(ReminderList(), row, 5, Gbk("已执行"));
        },
        Qt::QueuedConnection);
}

void Announce(WorkerState& state, const DueReminder& due)
{
    if (announcementHook)
        announcementHook(due.entry);
    const runtime::Text greeting = GreetingText(due.entry);
    lastGreeting.Set(greeting);
    if (state.popup->load())
        util::MessageBoxAutoClose(greeting, 0, GreetingBoxTitle());
    if (state.stopping)
        return;
    util::SpeakViaWinHttp(greeting);
    MarkDoneOnWindowThread(due.id);
}

} // namespace

void SetScanPollIntervalForTesting(int ms)
{
    pollIntervalMs = std::max(1, ms);
}

void SetAnnouncementHookForTesting(std::function<void(const ReminderEntry&)> hook)
{
    announcementHook = std::move(hook);
}

std::uint64_t ScanLookCountForTesting()
{
    return looks.load();
}

bool ScanWorkerExists()
{
    return worker != nullptr;
}

bool StartScanWorker()
{
    if (worker)
        return false;
    worker = std::make_unique<WorkerState>();
    if (kit::ChoiceboxEx* popupBox = PopupBox()) {
        worker->popup->store(popupBox->Checked());
        QObject::connect(popupBox, &QCheckBox::toggled, popupBox,
                         [flag = worker->popup](bool checked) { flag->store(checked); });
    }
    worker->startedAt = runtime::CurrentDateTime();
    std::future<platform::ThreadHandle> handle = worker->handle.get_future();
    running = worker.get();
    workerThreadObject = std::thread(ScanThreadEntry);
    workerThread = handle.get();
    return true;
}

void StopScanWorker()
{
    if (!worker)
        return;
    worker->stopping = true;
    platform::ReleaseAllSuspendedThreads();
    platform::SetHttpTransfersAborted(true); // a download in progress must not hold the exit
    if (ReminderTable* table = Reminders())
        table->WakeWaiters();
    // The worker may be waiting for a box that the window thread shows: keep handling events meanwhile.
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread()) {
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&loop] {
            if (running->finished)
                loop.quit();
        });
        poll.start(10);
        if (!running->finished)
            loop.exec();
    }
    if (workerThreadObject.joinable())
        workerThreadObject.join();
    running = nullptr;
    worker.reset();
    workerThread = 0;
    platform::ResetSuspensionReleaseForTesting();
    platform::SetHttpTransfersAborted(false);
}

void ScanThreadEntry()
{
    const platform::ThreadHandle handle = platform::RegisterCurrentThread();
    running->handle.set_value(handle);
    ScanReminders();
    platform::UnregisterThread(handle);
    running->finished = true;
}

void ScanReminders()
{
    WorkerState& state = *running;
    ReminderTable* table = Reminders();
    if (!table)
        return;
    // A reminder due in the very second the scan starts still counts; anything earlier is past.
    const runtime::DateTime from = state.startedAt;
    for (;;) {
        // Read before looking, and before the stop check: a reminder written after the look, or a stop
        // (which wakes the table after setting the flag), ends the wait below at once.
        const std::uint64_t seen = table->Generation();
        if (state.stopping)
            return;
        const runtime::DateTime now = runtime::CurrentDateTime();
        for (;;) {
            // A safe point before every announcement: nothing starts while the worker is paused.
            if (!platform::HonourSuspension() || state.stopping)
                return;
            // One at a time, so a row deleted or edited during an announcement is taken as it is now.
            const std::optional<DueReminder> due = table->TakeDue(from, now);
            if (!due)
                break;
            scanPosition = due->index;
            Announce(state, *due);
        }
        ++looks;
        const std::optional<runtime::DateTime> next = table->NextDue(from);
        const int waitMs =
            next ? MillisecondsUntil(runtime::CurrentDateTime(), *next) : pollIntervalMs.load();
        table->WaitForChange(seen, std::chrono::milliseconds(waitMs));
    }
}

} // namespace reminder
