#pragma once

#include <chrono>

// Advisory locks (flock) on whole files, between programs: a file written in place is held exclusively
// across its read-change-write, and the program's reads hold it shared, so that no read or write meets
// another's half-written file. A lock belongs to the open file, so a second open of the same file conflicts
// with the first even within one process; a crashed holder's lock goes with its process.
namespace runtime {

enum class FileLockMode {
    Shared,
    Exclusive,
};

// How long a lock that another holds is waited for: a holder that never lets go must not stall a save or a
// read for good.
constexpr std::chrono::milliseconds kFileLockWait{3000};

// Takes the lock on the open file, waiting until the deadline at most (a timer signal of its own,
// SIGRTMIN + 4, interrupts the wait now and then in the calling thread only). True when it is held, and when
// the file's file system keeps no such locks (the file is then used unlocked, as it would be by any program);
// false, with errno EWOULDBLOCK, when another holder kept it past the deadline.
bool LockFileUntil(int fd, FileLockMode mode, std::chrono::steady_clock::time_point deadline);

} // namespace runtime
