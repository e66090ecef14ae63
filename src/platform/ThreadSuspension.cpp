/*
 * Keeps one process-wide table of registered threads, each with a suspend count and a parked flag,
 * behind a single mutex and condition variable. Other threads change a handle's count, but the
 * owning thread only stops at HonourSuspension. There it waits until its count is 0, its entry is
 * erased or a shutdown release is set. Each call that can end such a wait notifies after
 * unlocking.
 */
#include "platform/ThreadSuspension.h"

#include <condition_variable>
#include <map>
#include <mutex>

namespace platform {
namespace {

struct ThreadState
{
    std::uint32_t suspendCount = 0;
    bool parked = false;
};

struct Threads
{
    std::mutex mutex;
    std::condition_variable changed;
    std::map<ThreadHandle, ThreadState> states;
    ThreadHandle nextHandle = 1;
    bool released = false;
};

Threads& TheThreads()
{
    static Threads threads;
    return threads;
}

// Per-thread cache of the handle. UnregisterThread called from another thread leaves it stale, so
// readers also check the map.
thread_local ThreadHandle currentHandle = 0;

} // namespace

ThreadHandle RegisterCurrentThread()
{
    Threads& threads = TheThreads();
    std::lock_guard lock(threads.mutex);
    if (currentHandle != 0 && threads.states.contains(currentHandle))
        return currentHandle;
    currentHandle = threads.nextHandle++;
    threads.states.emplace(currentHandle, ThreadState{});
    return currentHandle;
}

void UnregisterThread(ThreadHandle handle)
{
    Threads& threads = TheThreads();
    {
        std::lock_guard lock(threads.mutex);
        threads.states.erase(handle);
        if (currentHandle == handle)
            currentHandle = 0;
    }
    threads.changed.notify_all();
}

ThreadHandle CurrentThreadHandle()
{
    Threads& threads = TheThreads();
    std::lock_guard lock(threads.mutex);
    return threads.states.contains(currentHandle) ? currentHandle : 0;
}

std::uint32_t SuspendThread(ThreadHandle handle)
{
    Threads& threads = TheThreads();
    std::lock_guard lock(threads.mutex);
    const auto it = threads.states.find(handle);
    if (it == threads.states.end() || it->second.suspendCount >= kMaximumSuspendCount)
        return kThreadCallFailed;
    // Returns the count before the increment. The first suspend returns 0, and the 128th without a
    // resume fails because the count is already 127.
    return it->second.suspendCount++;
}

std::uint32_t ResumeThread(ThreadHandle handle)
{
    Threads& threads = TheThreads();
    std::uint32_t previous = 0;
    {
        std::lock_guard lock(threads.mutex);
        const auto it = threads.states.find(handle);
        if (it == threads.states.end())
            return kThreadCallFailed;
        previous = it->second.suspendCount;
        if (previous > 0)
            --it->second.suspendCount;
    }
    // Only the step from 1 to 0 can free a parked thread, so only that step notifies.
    if (previous == 1)
        threads.changed.notify_all();
    return previous;
}

std::uint32_t SuspendCountOf(ThreadHandle handle)
{
    Threads& threads = TheThreads();
    std::lock_guard lock(threads.mutex);
    const auto it = threads.states.find(handle);
    return it == threads.states.end() ? kThreadCallFailed : it->second.suspendCount;
}

bool IsThreadParked(ThreadHandle handle)
{
    Threads& threads = TheThreads();
    std::lock_guard lock(threads.mutex);
    const auto it = threads.states.find(handle);
    return it != threads.states.end() && it->second.parked;
}

bool HonourSuspension()
{
    Threads& threads = TheThreads();
    // An unregistered thread has 0 or an erased handle here, so suspended() is false and the
    // thread passes.
    const ThreadHandle self = currentHandle;
    std::unique_lock lock(threads.mutex);
    auto suspended = [&] {
        const auto it = threads.states.find(self);
        return !threads.released && it != threads.states.end() && it->second.suspendCount > 0;
    };
    if (suspended()) {
        threads.states[self].parked = true;
        threads.changed.wait(lock, [&] { return !suspended(); });
        // Looked up again because UnregisterThread may have erased the entry during the wait.
        if (const auto it = threads.states.find(self); it != threads.states.end())
            it->second.parked = false;
    }
    return !threads.released;
}

void ReleaseAllSuspendedThreads()
{
    Threads& threads = TheThreads();
    {
        std::lock_guard lock(threads.mutex);
        // Stored under the mutex so a waiter cannot test its predicate between the store and the
        // notify and miss the wakeup.
        threads.released = true;
    }
    threads.changed.notify_all();
}

bool SuspendedThreadsReleased()
{
    Threads& threads = TheThreads();
    std::lock_guard lock(threads.mutex);
    return threads.released;
}

void ResetSuspensionReleaseForTesting()
{
    Threads& threads = TheThreads();
    std::lock_guard lock(threads.mutex);
    threads.released = false;
}

} // namespace platform
