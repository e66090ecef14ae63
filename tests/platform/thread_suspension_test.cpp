/*
 * Tests cooperative suspension: a thread registers for a handle, other threads raise or lower its
 * suspend count, and it parks only inside HonourSuspension, its safe point. SuspendThread and
 * ResumeThread return the count before the change, or kThreadCallFailed for a handle that is
 * unknown or unregistered. ReleaseAllSuspendedThreads sets a process-wide state that frees parked
 * threads and makes later safe points return false until reset.
 */
#include "platform/ThreadSuspension.h"

#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using platform::kThreadCallFailed;
using platform::ThreadHandle;

// A real thread that counts its steps and honours suspension at the top of each step.
class Worker
{
  public:
    // Spins until the thread has registered, so handle() is valid once the Worker exists.
    Worker()
        : thread_([this] {
              handle_ = platform::RegisterCurrentThread();
              while (!stop_) {
                  if (!platform::HonourSuspension()) {
                      // A false return comes after a shutdown release; the flag records that the
                      // loop ended that way.
                      releasedForShutdown_ = true;
                      break;
                  }
                  ++steps_;
                  std::this_thread::yield();
              }
              platform::UnregisterThread(handle_);
          })
    {
        while (handle_ == 0)
            std::this_thread::yield();
    }
    // stop_ alone cannot end a parked thread, so the loop resumes until the count before a call is
    // 1 or less, or the handle is gone, and only then joins.
    ~Worker()
    {
        stop_ = true;
        while (platform::SuspendCountOf(handle_) != kThreadCallFailed &&
               platform::ResumeThread(handle_) > 1) {
        }
        thread_.join();
    }

    ThreadHandle handle() const { return handle_; }
    long steps() const { return steps_; }
    bool releasedForShutdown() const { return releasedForShutdown_; }

  private:
    std::atomic<ThreadHandle> handle_ = 0;
    std::atomic<bool> stop_ = false;
    std::atomic<long> steps_ = 0;
    std::atomic<bool> releasedForShutdown_ = false;
    // Declared last so the atomics above are initialised before the thread that reads them starts.
    std::thread thread_;
};

TEST(ThreadSuspension, SuspendTwiceResumeOnceKeepsTheThreadParked)
{
    Worker worker;
    const ThreadHandle handle = worker.handle();
    // Each call returns the count before it: 0, then 1.
    EXPECT_EQ(platform::SuspendThread(handle), 0u);
    EXPECT_EQ(platform::SuspendThread(handle), 1u);
    // Polls until the thread reaches its next safe point and parks.
    QTRY_VERIFY(platform::IsThreadParked(handle));
    const long parkedAt = worker.steps();

    // Resume returns 2, leaving 1, so the thread stays parked.
    EXPECT_EQ(platform::ResumeThread(handle), 2u);
    EXPECT_EQ(platform::SuspendCountOf(handle), 1u);
    EXPECT_TRUE(platform::IsThreadParked(handle)) << "count 1 still holds the thread";
    EXPECT_EQ(worker.steps(), parkedAt);

    EXPECT_EQ(platform::ResumeThread(handle), 1u);
    QTRY_VERIFY(worker.steps() > parkedAt);
    EXPECT_FALSE(platform::IsThreadParked(handle));
    EXPECT_EQ(platform::ResumeThread(handle), 0u) << "resuming a running thread changes nothing";
    EXPECT_EQ(platform::SuspendCountOf(handle), 0u);
}

TEST(ThreadSuspension, UnknownAndForgottenHandlesFail)
{
    for (const ThreadHandle handle : {ThreadHandle{0}, ThreadHandle{0xFFFFFF}}) {
        EXPECT_EQ(platform::SuspendThread(handle), kThreadCallFailed);
        EXPECT_EQ(platform::ResumeThread(handle), kThreadCallFailed);
        EXPECT_EQ(platform::SuspendCountOf(handle), kThreadCallFailed);
    }

    ThreadHandle finished = 0;
    std::thread([&finished] {
        finished = platform::RegisterCurrentThread();
        // A second registration from the same thread returns the same handle.
        EXPECT_EQ(platform::RegisterCurrentThread(), finished) << "one handle per thread";
        EXPECT_EQ(platform::CurrentThreadHandle(), finished);
        platform::UnregisterThread(finished);
        EXPECT_EQ(platform::CurrentThreadHandle(), 0u);
    }).join();
    EXPECT_NE(finished, 0u);
    // Once unregistered, a handle fails like an unknown one.
    EXPECT_EQ(platform::SuspendThread(finished), kThreadCallFailed);
}

TEST(ThreadSuspension, CountStopsAtTheMaximum)
{
    std::atomic<ThreadHandle> handle = 0;
    // The thread ends without unregistering, so its handle stays known and nothing runs to park.
    std::thread([&handle] { handle = platform::RegisterCurrentThread(); }).join();
    // Each call returns i, the count before it; once the count reaches the maximum the next call
    // fails and leaves it there.
    for (std::uint32_t i = 0; i < platform::kMaximumSuspendCount; ++i)
        ASSERT_EQ(platform::SuspendThread(handle), i);
    EXPECT_EQ(platform::SuspendThread(handle), kThreadCallFailed);
    EXPECT_EQ(platform::SuspendCountOf(handle), platform::kMaximumSuspendCount);
    platform::UnregisterThread(handle);
}

TEST(ThreadSuspension, UnregisteredThreadsPassSafePoints)
{
    std::thread([] {
        EXPECT_EQ(platform::CurrentThreadHandle(), 0u);
        EXPECT_TRUE(platform::HonourSuspension());
    }).join();
}

TEST(ThreadSuspension, ReleaseAtShutdownFreesAParkedThread)
{
    Worker worker;
    platform::SuspendThread(worker.handle());
    QTRY_VERIFY(platform::IsThreadParked(worker.handle()));

    platform::ReleaseAllSuspendedThreads();
    QTRY_VERIFY(worker.releasedForShutdown());
    EXPECT_TRUE(platform::SuspendedThreadsReleased());
    std::thread([] {
        platform::RegisterCurrentThread();
        EXPECT_FALSE(platform::HonourSuspension()) << "safe points after the release tell the caller to end";
        platform::UnregisterThread(platform::CurrentThreadHandle());
    }).join();
    // Clears the process-wide release so later safe points park again.
    platform::ResetSuspensionReleaseForTesting();
    EXPECT_FALSE(platform::SuspendedThreadsReleased());
}

} // namespace
