/*
 * Checks three waiting calls against Qt's event loop, using queued calls, single-shot timers and a
 * shown widget as events that must or must not run. WaitProcessingMessages must do nothing for
 * zero or negative times. On the GUI thread it must keep handling events for the whole time and
 * survive nesting, and on another thread it must only sleep. WaitProcessingMessagesUnless must end
 * early, returning false, on a stop signal or when the stopper is deleted.
 * RunProcessingMessagesUnless must run a job elsewhere while the GUI thread handles events, call
 * the stop function and wait for the job when stopped, and run the job in place off the GUI
 * thread.
 */
#include "runtime/Wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace runtime;

namespace {

TEST(Wait, NothingHappensForZeroOrLess)
{
    // For each of 0, -1 and -1000 the queued call must still be pending after the wait; the
    // processEvents that follows proves it was deliverable, so the first check means the wait
    // really skipped the loop.
    for (int ms : {0, -1, -1000}) {
        bool ran = false;
        QObject context;
        QMetaObject::invokeMethod(
            &context, [&] { ran = true; }, Qt::QueuedConnection);
        WaitProcessingMessages(ms);
        EXPECT_FALSE(ran) << ms;
        QCoreApplication::processEvents();
        EXPECT_TRUE(ran) << ms;
    }
}

TEST(Wait, OnTheGuiThreadEventsAreHandledUntilTheTimeIsUp)
{
    QWidget window;
    // A shown window gives the wait real window events, and hiding it from the 5 ms timer must
    // take effect before the wait returns.
    window.show();
    int queued = 0;
    int timers = 0;
    QMetaObject::invokeMethod(
        &window, [&] { ++queued; }, Qt::QueuedConnection);
    QTimer::singleShot(1, &window, [&] { ++timers; });
    QTimer::singleShot(5, &window, [&] {
        ++timers;
        window.hide(); // events of windows are handled inside the wait
    });

    QElapsedTimer elapsed;
    elapsed.start();
    WaitProcessingMessages(60);
    // Every event is handled by about 5 ms, yet the wait must still last the full 60 ms.
    EXPECT_GE(elapsed.elapsed(), 60);
    EXPECT_EQ(queued, 1);
    EXPECT_EQ(timers, 2);
    EXPECT_FALSE(window.isVisible());
}

TEST(Wait, NestedWaitsEachReturn)
{
    bool innerDone = false;
    QObject context;
    // The 10 ms wait starts from inside the outer 40 ms wait's event handling; innerDone shows it
    // returned and the outer wait carried on.
    QTimer::singleShot(1, &context, [&] {
        WaitProcessingMessages(10);
        innerDone = true;
    });
    WaitProcessingMessages(40);
    EXPECT_TRUE(innerDone);
}

TEST(Wait, OnAnotherThreadItSleepsWithoutTouchingTheGuiLoop)
{
    bool guiEventRan = false;
    QObject context;
    QMetaObject::invokeMethod(
        &context, [&] { guiEventRan = true; }, Qt::QueuedConnection);
    qint64 waited = 0;
    // The queued call belongs to the GUI thread, so a wait on this worker must leave it pending.
    std::thread worker([&] {
        QElapsedTimer elapsed;
        elapsed.start();
        WaitProcessingMessages(20);
        waited = elapsed.elapsed();
    });
    worker.join();
    EXPECT_GE(waited, 20);
    EXPECT_FALSE(guiEventRan);
    QCoreApplication::processEvents();
    EXPECT_TRUE(guiEventRan);
}

} // namespace

TEST(WaitUnless, AStopSignalOrAGoneStopperEndsEvenAnHourLongWait)
{
    // kHour is 3,600,000 ms, so the test would hang if either way of stopping were missed.
    constexpr std::int64_t kHour = 60LL * 60 * 1000;
    QTimer stopper;
    stopper.setSingleShot(true);
    stopper.start(5);
    EXPECT_FALSE(WaitProcessingMessagesUnless(kHour, &stopper, &QTimer::timeout));

    // The timer has no context object, so the deletion runs as a plain GUI-thread event and must
    // end the wait on the stopper's destruction.
    auto* doomed = new QTimer;
    QTimer::singleShot(5, [doomed] { delete doomed; });
    EXPECT_FALSE(WaitProcessingMessagesUnless(kHour, doomed, &QTimer::timeout));
}

TEST(WaitUnless, WithoutAStopTheWholeTimePassesStepByStep)
{
    QTimer quiet;
    int ticks = 0;
    QTimer::singleShot(20, &quiet, [&] { ++ticks; });
    // The 40 ms pass in steps set by the last argument; the timer at 20 ms fires in a later step
    // than the first.
    EXPECT_TRUE(WaitProcessingMessagesUnless(40, &quiet, &QTimer::timeout, 7));
    EXPECT_EQ(ticks, 1); // events kept being handled across the steps
    EXPECT_TRUE(WaitProcessingMessagesUnless(0, &quiet, &QTimer::timeout));
}

TEST(RunUnless, TheJobRunsOnAnotherThreadWhileEventsAreHandled)
{
    QTimer stopper;
    std::atomic<bool> release{false};
    std::atomic<bool> jobOnGuiThread{true};
    int events = 0;
    // The job ends only once the GUI thread has handled an event meanwhile.
    QTimer::singleShot(1, &stopper, [&] {
        ++events;
        release = true;
    });
    bool stopped = false;
    EXPECT_TRUE(RunProcessingMessagesUnless(
        [&] {
            jobOnGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            while (!release)
                std::this_thread::yield();
        },
        [&] { stopped = true; }, &stopper, &QTimer::timeout));
    EXPECT_FALSE(jobOnGuiThread);
    EXPECT_EQ(events, 1);
    EXPECT_FALSE(stopped);
}

TEST(RunUnless, AStopSignalOrAGoneStopperStopsTheJobAndWaitsForIt)
{
    // The job waits for stop, so jobEnded being true after the call shows the stop function ran
    // and the call waited for the job to end.
    for (const bool deleteStopper : {false, true}) {
        SCOPED_TRACE(deleteStopper ? "stopper deleted" : "stop signal");
        auto* stopper = new QTimer;
        stopper->setSingleShot(true);
        if (deleteStopper)
            QTimer::singleShot(5, [stopper] { delete stopper; });
        else
            stopper->start(5);
        std::atomic<bool> stop{false};
        bool jobEnded = false;
        EXPECT_FALSE(RunProcessingMessagesUnless(
            [&] {
                while (!stop)
                    std::this_thread::yield();
                jobEnded = true;
            },
            [&] { stop = true; }, stopper, &QTimer::timeout));
        EXPECT_TRUE(jobEnded) << "waited for once stopped";
        // In the deleting case the timer has already freed the stopper.
        if (!deleteStopper)
            delete stopper;
    }
}

TEST(RunUnless, OffTheGuiThreadTheJobJustRuns)
{
    QTimer stopper;
    bool result = false;
    std::thread::id jobThread;
    std::thread worker([&] {
        // Off the GUI thread the job must run on the worker itself.
        result = RunProcessingMessagesUnless([&] { jobThread = std::this_thread::get_id(); }, [] {}, &stopper,
                                             &QTimer::timeout);
        EXPECT_EQ(jobThread, std::this_thread::get_id());
    });
    worker.join();
    EXPECT_TRUE(result);
}
