#include "runtime/Wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <thread>

using namespace runtime;

namespace {

TEST(Wait, NothingHappensForZeroOrLess)
{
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
    EXPECT_GE(elapsed.elapsed(), 60);
    EXPECT_EQ(queued, 1);
    EXPECT_EQ(timers, 2);
    EXPECT_FALSE(window.isVisible());
}

TEST(Wait, NestedWaitsEachReturn)
{
    bool innerDone = false;
    QObject context;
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
    constexpr std::int64_t kHour = 60LL * 60 * 1000;
    QTimer stopper;
    stopper.setSingleShot(true);
    stopper.start(5);
    EXPECT_FALSE(WaitProcessingMessagesUnless(kHour, &stopper, &QTimer::timeout));

    auto* doomed = new QTimer;
    QTimer::singleShot(5, [doomed] { delete doomed; });
    EXPECT_FALSE(WaitProcessingMessagesUnless(kHour, doomed, &QTimer::timeout));
}

TEST(WaitUnless, WithoutAStopTheWholeTimePassesStepByStep)
{
    QTimer quiet;
    int ticks = 0;
    QTimer::singleShot(20, &quiet, [&] { ++ticks; });
    EXPECT_TRUE(WaitProcessingMessagesUnless(40, &quiet, &QTimer::timeout, 7));
    EXPECT_EQ(ticks, 1); // events kept being handled across the steps
    EXPECT_TRUE(WaitProcessingMessagesUnless(0, &quiet, &QTimer::timeout));
}
