#include "runtime/FileLock.h"

#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace runtime {
namespace {

// The wait is the kernel's, so that a lock goes to a waiter as soon as its holder lets go (a poll would
// mostly miss the moment between two saves of a busy holder); a timer interrupts it now and then so that
// the deadline is looked at.
constexpr long kTickNanoseconds = 20'000'000;

int TickSignal()
{
    return SIGRTMIN + 4;
}

void OnTick(int) {}

bool TickHandlerInstalled()
{
    static const bool installed = [] {
        struct sigaction action = {};
        action.sa_handler = OnTick;
        ::sigemptyset(&action.sa_mask);
        action.sa_flags = 0; // no SA_RESTART: the tick must end the wait
        return ::sigaction(TickSignal(), &action, nullptr) == 0;
    }();
    return installed;
}

// While it lives, the tick signal comes to this thread every tick. It comes nowhere else, and none is left
// pending afterwards: outside the wait the signal is blocked, and what came meanwhile is taken away.
class Ticker
{
  public:
    Ticker()
    {
        ::sigemptyset(&tick_);
        ::sigaddset(&tick_, TickSignal());
        if (!TickHandlerInstalled() || ::pthread_sigmask(SIG_BLOCK, &tick_, &saved_) != 0)
            return;
        blocked_ = true;
        struct sigevent event = {};
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = TickSignal();
        event._sigev_un._tid = ::gettid();
        if (::timer_create(CLOCK_MONOTONIC, &event, &timer_) != 0)
            return;
        armed_ = true;
        const struct itimerspec every = {{0, kTickNanoseconds}, {0, kTickNanoseconds}};
        ::timer_settime(timer_, 0, &every, nullptr);
        ::pthread_sigmask(SIG_UNBLOCK, &tick_, nullptr);
    }
    ~Ticker()
    {
        if (!blocked_)
            return;
        ::pthread_sigmask(SIG_BLOCK, &tick_, nullptr);
        if (armed_)
            ::timer_delete(timer_);
        const struct timespec now = {0, 0};
        while (::sigtimedwait(&tick_, nullptr, &now) > 0) {
        }
        ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
    }
    Ticker(const Ticker&) = delete;
    Ticker& operator=(const Ticker&) = delete;

    // Whether the ticks come; without them the wait must not block.
    bool Ticking() const { return armed_; }

  private:
    sigset_t tick_;
    sigset_t saved_;
    timer_t timer_ = {};
    bool blocked_ = false;
    bool armed_ = false;
};

// Whether the failure means that the file system keeps no such locks.
bool Unsupported(int error)
{
    return error == ENOLCK || error == EOPNOTSUPP || error == EINVAL;
}

} // namespace

bool LockFileUntil(int fd, FileLockMode mode, std::chrono::steady_clock::time_point deadline)
{
    const int operation = mode == FileLockMode::Shared ? LOCK_SH : LOCK_EX;
    // Mostly the lock is free: no timer then.
    if (::flock(fd, operation | LOCK_NB) == 0)
        return true;
    if (errno != EWOULDBLOCK && errno != EINTR)
        return Unsupported(errno);
    const Ticker ticker;
    while (std::chrono::steady_clock::now() < deadline) {
        if (::flock(fd, ticker.Ticking() ? operation : operation | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return Unsupported(errno);
        if (!ticker.Ticking()) {
            const struct timespec nap = {0, 1'000'000};
            ::nanosleep(&nap, nullptr);
        }
    }
    errno = EWOULDBLOCK;
    return false;
}

} // namespace runtime
