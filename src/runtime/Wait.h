#pragma once

#include <QEventLoop>
#include <QObject>

#include <climits>
#include <cstdint>
#include <functional>

// Waiting that keeps the program responsive.
namespace runtime {

// Returns at once for ms <= 0. On the GUI thread it runs a nested event loop until the time is up, so events
// of every window keep being handled (without spinning); on any other thread it sleeps. It returns early
// when the application is told to quit.
void WaitProcessingMessages(int ms);

namespace detail {
// Waits on the GUI thread in steps of at most stepMs; `connectStops` ties a step's loop to the signals that
// end the wait. True when the whole time passed; false when the application quit, `stopper` went or a stop
// signal came.
bool WaitInSteps(std::int64_t ms, std::int64_t stepMs, const QObject* stopper,
                 const std::function<void(QEventLoop& loop)>& connectStops);
// RunProcessingMessagesUnless with the stop signals tied to the loop by `connectStops`.
bool RunJob(const std::function<void()>& job, const std::function<void()>& stop, const QObject* stopper,
            const std::function<void(QEventLoop& loop)>& connectStops);
} // namespace detail

// WaitProcessingMessages for any length (long waits are taken in steps of at most stepMs), ending early when
// `stopper` emits `signal` or is destroyed. True when the whole time passed; at once for ms <= 0.
template <class Sender, class Signal>
bool WaitProcessingMessagesUnless(std::int64_t ms, const Sender* stopper, Signal signal,
                                  std::int64_t stepMs = INT_MAX)
{
    return detail::WaitInSteps(ms, stepMs, stopper, [stopper, signal](QEventLoop& loop) {
        QObject::connect(stopper, signal, &loop, &QEventLoop::quit);
    });
}

// Runs `job` on a thread of its own while the calling GUI thread keeps handling the events of every window,
// as the waits above do, for work that would otherwise hold the thread (a download). True once the job has
// run to its end. When `stopper` emits `signal` or is destroyed, or the application quits, before that,
// `stop` is called on this thread to make the job end early, the job is waited for and the result is false.
// Off the GUI thread the job just runs.
template <class Sender, class Signal>
bool RunProcessingMessagesUnless(const std::function<void()>& job, const std::function<void()>& stop,
                                 const Sender* stopper, Signal signal)
{
    return detail::RunJob(job, stop, stopper, [stopper, signal](QEventLoop& loop) {
        QObject::connect(stopper, signal, &loop, &QEventLoop::quit);
    });
}

} // namespace runtime
