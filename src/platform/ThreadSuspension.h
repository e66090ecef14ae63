#pragma once

#include <cstdint>

// Suspend and resume for the program's own threads. A thread registers itself and gets a handle; the
// suspend count of a handle is honoured by its thread at the safe points where it calls HonourSuspension,
// never in the middle of a lock, a list command or a download.
namespace platform {

using ThreadHandle = std::uint32_t; // 0 = no thread

constexpr std::uint32_t kThreadCallFailed = 0xFFFFFFFF;
constexpr std::uint32_t kMaximumSuspendCount = 127;

// Registers the calling thread (again: the same handle) and returns its handle.
ThreadHandle RegisterCurrentThread();
// Forgets a handle; later calls on it fail. A thread unregisters itself before it ends.
void UnregisterThread(ThreadHandle handle);
// The calling thread's handle, or 0 when it is not registered.
ThreadHandle CurrentThreadHandle();

// Raise / lower the suspend count by one and return the previous count; kThreadCallFailed for an unknown
// handle or a count already at kMaximumSuspendCount. Resuming at count 0 changes nothing and returns 0.
std::uint32_t SuspendThread(ThreadHandle handle);
std::uint32_t ResumeThread(ThreadHandle handle);
// The current count, or kThreadCallFailed for an unknown handle.
std::uint32_t SuspendCountOf(ThreadHandle handle);
// True while the thread of the handle is blocked inside HonourSuspension.
bool IsThreadParked(ThreadHandle handle);

// A safe point: blocks while the calling thread's suspend count is above 0. Returns false when the
// threads were released for shutdown (the caller should end), true otherwise. Unregistered threads pass.
bool HonourSuspension();

// Shutdown: wakes every parked thread and lets safe points pass from now on, so exit never hangs on a
// suspended thread.
void ReleaseAllSuspendedThreads();
bool SuspendedThreadsReleased();
// Undoes ReleaseAllSuspendedThreads. For tests.
void ResetSuspensionReleaseForTesting();

} // namespace platform
