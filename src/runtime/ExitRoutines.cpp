/*
 * Keeps a mutex-guarded queue of routines that RegisterExitRoutine appends to and RunExitRoutines
 * drains from the front, taking each one out under the lock before running it.
 */
#include "runtime/ExitRoutines.h"

#include <deque>
#include <mutex>

namespace runtime {
namespace {

std::mutex routinesMutex;

std::deque<std::function<void()>>& Routines()
{
    static std::deque<std::function<void()>> routines;
    return routines;
}

} // namespace

void RegisterExitRoutine(std::function<void()> routine)
{
    // Empty functions are dropped, so every queued routine can be called.
    if (!routine)
        return;
    std::lock_guard lock(routinesMutex);
    Routines().push_back(std::move(routine));
}

void RunExitRoutines()
{
    for (;;) {
        std::function<void()> routine;
        {
            std::lock_guard lock(routinesMutex);
            if (Routines().empty())
                return;
            routine = std::move(Routines().front());
            Routines().pop_front();
        }
        // Outside the lock: a routine may register another one.
        routine();
    }
}

} // namespace runtime
