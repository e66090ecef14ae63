#include "runtime/FileLock.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <optional>
#include <set>
#include <tuple>

namespace runtime {
namespace {

// The wait is the kernel's, so that a lock goes to a waiter as soon as its holder lets go (a poll would
// mostly miss the moment between two saves of a busy holder); a timer interrupts it now and then so that
// the deadline is looked at.
constexpr long kTickNanoseconds = 20'000'000;
constexpr long kPollNanoseconds = 1'000'000;

// The two locks, as byte ranges of the file; locks may lie past a file's end.
struct Range
{
    off_t start;
    off_t length;
};
constexpr Range kContent{0, 1};
constexpr Range kWriters{1, 1};

struct Request
{
    short type;
    Range range;
};

Request RequestFor(FileLockMode mode)
{
    switch (mode) {
    case FileLockMode::Read:
        return {F_RDLCK, kContent};
    case FileLockMode::Replace:
        return {F_WRLCK, kWriters};
    case FileLockMode::Overwrite:
        break;
    }
    return {F_WRLCK, kContent};
}

struct flock Describe(short type, Range range)
{
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = range.start;
    lock.l_len = range.length;
    lock.l_pid = 0; // required of open-file-description locks
    return lock;
}

bool Set(int fd, const Request& request, bool wait)
{
    struct flock lock = Describe(request.type, request.range);
    return ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) == 0;
}

// The type of a lock of another that stands in the way of `type` on the range; F_UNLCK for none.
short Conflicting(int fd, short type, Range range)
{
    struct flock lock = Describe(type, range);
    return ::fcntl(fd, F_OFD_GETLK, &lock) == 0 ? lock.l_type : F_UNLCK;
}

// Whether nothing but read locks keep a writer out of the writers' range. A read lock there is none of a
// writer's, who takes it exclusively, nor of the program's readers, who lock the content.
bool OnlyReadersInTheWay(int fd)
{
    if (Conflicting(fd, F_RDLCK, kWriters) != F_UNLCK)
        return false; // a writer holds it
    return Conflicting(fd, F_WRLCK, kWriters) == F_RDLCK;
}

// Whether the failure means that the file system keeps no such locks.
bool Unsupported(int error)
{
    return error == ENOLCK || error == EOPNOTSUPP || error == EINVAL || error == ENOSYS;
}

bool Busy(int error)
{
    return error == EAGAIN || error == EACCES || error == EINTR;
}

enum class Outcome {
    Held,   // held, or not to be had here and so done without
    Busy,   // another holds it
    Failed, // errno says why
};

Outcome Attempt(int fd, FileLockMode mode, bool wait)
{
    if (Set(fd, RequestFor(mode), wait))
        return Outcome::Held;
    const int error = errno;
    if (Unsupported(error))
        return Outcome::Held;
    if (!Busy(error))
        return Outcome::Failed;
    if (mode == FileLockMode::Replace && OnlyReadersInTheWay(fd))
        return Outcome::Held;
    errno = error;
    return Outcome::Busy;
}

// Files whose lock stayed taken through a whole wait, with the lock: a start-up or a click that reads or
// stores several times must not wait each time.
using StuckLock = std::tuple<dev_t, ino_t, FileLockMode>;
std::mutex stuckMutex;
std::set<StuckLock>& StuckLocks()
{
    static std::set<StuckLock> locks;
    return locks;
}

std::optional<StuckLock> KeyOf(int fd, FileLockMode mode)
{
    struct stat info;
    if (::fstat(fd, &info) != 0)
        return std::nullopt;
    return StuckLock{info.st_dev, info.st_ino, mode};
}

bool WasStuck(const std::optional<StuckLock>& key)
{
    std::lock_guard lock(stuckMutex);
    return key && StuckLocks().count(*key) != 0;
}

void MarkStuck(const std::optional<StuckLock>& key)
{
    std::lock_guard lock(stuckMutex);
    if (key)
        StuckLocks().insert(*key);
}

// The lock was had: it is stuck no longer. Mostly none is, and the file need not be looked at.
void ForgetStuck(int fd, FileLockMode mode)
{
    std::lock_guard lock(stuckMutex);
    if (StuckLocks().empty())
        return;
    if (const std::optional<StuckLock> key = KeyOf(fd, mode))
        StuckLocks().erase(*key);
}

int TickSignal()
{
    return SIGRTMIN + 4;
}

void OnTick(int) {}

// While it lives and Ticking(), the tick signal comes to this thread every tick, and interrupts a wait in
// the kernel there. It comes nowhere else, and none is left pending afterwards: outside the wait the signal
// is blocked, and what came meanwhile is taken away. Every step is checked: where one fails, there are no
// ticks and the wait must not block. The handler is put in place for every wait, so that one that someone
// set meanwhile (with SA_RESTART, or SIG_IGN) cannot turn the wait into a block for good.
class Ticker
{
  public:
    Ticker()
    {
        ::sigemptyset(&tick_);
        ::sigaddset(&tick_, TickSignal());
        if (::pthread_sigmask(SIG_BLOCK, &tick_, &saved_) != 0)
            return;
        blocked_ = true;
        struct sigaction action = {};
        action.sa_handler = OnTick;
        ::sigemptyset(&action.sa_mask);
        action.sa_flags = 0; // no SA_RESTART: the tick must end the wait
        if (::sigaction(TickSignal(), &action, nullptr) != 0)
            return;
        struct sigevent event = {};
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = TickSignal();
        event._sigev_un._tid = ::gettid();
        if (::timer_create(CLOCK_MONOTONIC, &event, &timer_) != 0)
            return;
        created_ = true;
        const struct itimerspec every = {{0, kTickNanoseconds}, {0, kTickNanoseconds}};
        ticking_ = ::timer_settime(timer_, 0, &every, nullptr) == 0 &&
                   ::pthread_sigmask(SIG_UNBLOCK, &tick_, nullptr) == 0;
    }
    ~Ticker()
    {
        if (!blocked_)
            return;
        ::pthread_sigmask(SIG_BLOCK, &tick_, nullptr);
        if (created_)
            ::timer_delete(timer_);
        const struct timespec now = {0, 0};
        while (::sigtimedwait(&tick_, nullptr, &now) > 0) {
        }
        ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
    }
    Ticker(const Ticker&) = delete;
    Ticker& operator=(const Ticker&) = delete;

    bool Ticking() const { return ticking_; }

  private:
    sigset_t tick_;
    sigset_t saved_;
    timer_t timer_ = {};
    bool blocked_ = false;
    bool created_ = false;
    bool ticking_ = false;
};

} // namespace

bool LockFileUntil(int fd, FileLockMode mode, std::chrono::steady_clock::time_point deadline)
{
    // Mostly the lock is free: no timer then.
    Outcome outcome = Attempt(fd, mode, false);
    if (outcome == Outcome::Busy) {
        const std::optional<StuckLock> key = KeyOf(fd, mode);
        if (!WasStuck(key)) {
            const Ticker ticker;
            while (outcome == Outcome::Busy && std::chrono::steady_clock::now() < deadline) {
                if (!ticker.Ticking()) {
                    const struct timespec nap = {0, kPollNanoseconds};
                    ::nanosleep(&nap, nullptr);
                }
                outcome = Attempt(fd, mode, ticker.Ticking());
            }
        }
        if (outcome == Outcome::Busy) {
            MarkStuck(key);
            errno = EWOULDBLOCK;
            return false;
        }
    }
    if (outcome == Outcome::Failed)
        return false;
    ForgetStuck(fd, mode);
    return true;
}

} // namespace runtime
