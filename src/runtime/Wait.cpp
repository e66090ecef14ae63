#include "runtime/Wait.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace runtime {
namespace {

// The loop blocks in the event dispatcher until the timer fires or something quits it (the end of the
// application ends every running loop); every window keeps handling events meanwhile. True when the
// timer ended it.
bool RunTimedLoop(int ms, const std::function<void(QEventLoop& loop)>& connectStops)
{
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    bool timeUp = false;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timeUp = true;
        loop.quit();
    });
    if (connectStops)
        connectStops(loop);
    timer.start(ms);
    loop.exec();
    return timeUp;
}

bool OnGuiThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace

void WaitProcessingMessages(int ms)
{
    if (ms <= 0)
        return;
    if (!OnGuiThread()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return;
    }
    RunTimedLoop(ms, {});
}

namespace detail {

bool WaitInSteps(std::int64_t ms, std::int64_t stepMs, const QObject* stopper,
                 const std::function<void(QEventLoop& loop)>& connectStops)
{
    const QPointer<const QObject> watched = stopper;
    const std::int64_t step = std::clamp<std::int64_t>(stepMs, 1, INT_MAX);
    for (; ms > 0 && watched; ms -= step) {
        const bool timeUp = RunTimedLoop(static_cast<int>(std::min(ms, step)), [&](QEventLoop& loop) {
            QObject::connect(watched.data(), &QObject::destroyed, &loop, &QEventLoop::quit);
            connectStops(loop);
        });
        if (!timeUp)
            return false;
    }
    return watched != nullptr;
}

bool RunJob(const std::function<void()>& job, const std::function<void()>& stop, const QObject* stopper,
            const std::function<void(QEventLoop& loop)>& connectStops)
{
    if (!OnGuiThread()) {
        job();
        return true;
    }
    const QPointer<const QObject> watched = stopper;
    if (!watched)
        return false;
    std::atomic<bool> done{false};
    std::unique_ptr<QThread> thread(QThread::create([&job, &done] {
        job();
        done = true;
    }));
    QEventLoop loop;
    // Emitted on the job's thread, so the loop hears of it through its own event queue.
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    QObject::connect(watched.data(), &QObject::destroyed, &loop, &QEventLoop::quit);
    connectStops(loop);
    thread->start();
    loop.exec();
    const bool finished = done;
    if (!finished)
        stop();
    thread->wait();
    return finished;
}

} // namespace detail
} // namespace runtime
