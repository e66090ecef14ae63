#include "runtime/Descriptor.h"
#include "runtime/FileLock.h"
#include "support/ForeignNames.h"
#include "support/StoppedWriterLock.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <thread>

using namespace runtime;

namespace {

// What someone else may have made of the lock wait's signal meanwhile.
enum class Disposition {
    AsLeft,
    RestartingHandler, // a handler of his with SA_RESTART: interrupted waits would go on
    Ignored,           // SIG_IGN: the signal would never interrupt the wait
};

void OtherHandler(int) {}

void Dispose(Disposition disposition)
{
    if (disposition == Disposition::AsLeft)
        return;
    struct sigaction action = {};
    action.sa_handler = disposition == Disposition::Ignored ? SIG_IGN : OtherHandler;
    ::sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ASSERT_EQ(::sigaction(SIGRTMIN + 4, &action, nullptr), 0);
}

// A file whose every byte another open of it holds exclusively, as a writer that never lets go would.
class HeldFile
{
  public:
    explicit HeldFile(const std::string& path)
        : created_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)), held_(path),
          waiter_(::open(path.c_str(), O_RDWR | O_CLOEXEC))
    {
    }

    bool Locked() const { return held_.Held() && waiter_.Valid(); }
    // Another open of the file, for the waits.
    int Waiter() const { return waiter_.Get(); }

  private:
    Descriptor created_;
    testsupport::StoppedWriterLock held_;
    Descriptor waiter_;
};

// A wait for a lock that is never let go ends at its deadline, on any thread, whatever handler someone set
// for the wait's signal since the last wait. Each case waits on a file of its own: one already found stuck
// is not waited for again.
TEST(FileLockTest, AWaitForAHolderThatNeverLetsGoEndsAtItsDeadline)
{
    ForeignFolder folder;
    ASSERT_TRUE(folder.Valid());
    // A wait that never ends on the main thread ends the test instead.
    ::alarm(120);
    int file = 0;
    for (const Disposition disposition :
         {Disposition::AsLeft, Disposition::RestartingHandler, Disposition::Ignored}) {
        for (const bool otherThread : {false, true}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(disposition)) + (otherThread ? ", thread" : ", main"));
            const HeldFile held(folder.FilePath("file-" + std::to_string(file++)));
            ASSERT_TRUE(held.Locked());
            Dispose(disposition);
            for (const FileLockMode mode : {FileLockMode::Read, FileLockMode::Replace, FileLockMode::Overwrite}) {
                auto wait = [&held, mode] {
                    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
                    const bool locked = LockFileUntil(held.Waiter(), mode, deadline);
                    return !locked && errno == EWOULDBLOCK;
                };
                if (!otherThread) {
                    EXPECT_TRUE(wait());
                    continue;
                }
                std::packaged_task<bool()> task(wait);
                std::future<bool> ended = task.get_future();
                std::thread waiter(std::move(task));
                if (ended.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
                    ADD_FAILURE() << "the wait on another thread never ended";
                    std::_Exit(1); // the thread is stuck for good
                }
                waiter.join();
                EXPECT_TRUE(ended.get());
            }
        }
    }
    ::alarm(0);
}

// A file whose lock outlasted one wait is not waited for again, however far the next deadline: a start-up or
// a click that reads or stores several times waits once. Once its lock comes free, it is had at once.
TEST(FileLockTest, AFileFoundStuckIsNotWaitedForAgainUntilItsLockComesFree)
{
    ForeignFolder folder;
    ASSERT_TRUE(folder.Valid());
    const std::string path = folder.FilePath("stuck");
    auto held = std::make_unique<HeldFile>(path);
    ASSERT_TRUE(held->Locked());
    const Descriptor waiter(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    const auto now = [] { return std::chrono::steady_clock::now(); };
    ASSERT_FALSE(LockFileUntil(waiter.Get(), FileLockMode::Read, now() + std::chrono::milliseconds(100)));
    // Waited for, this would block the test for an hour; the alarm ends it first.
    ::alarm(120);
    EXPECT_FALSE(LockFileUntil(waiter.Get(), FileLockMode::Read, now() + std::chrono::hours(1)));
    ::alarm(0);
    held.reset();
    EXPECT_TRUE(LockFileUntil(waiter.Get(), FileLockMode::Read, now()));
}

} // namespace
