#pragma once

#include <chrono>

// Advisory locks between programs on whole files, so that no read meets a half-written file and no two
// writes interleave. They are open-file-description locks (fcntl F_OFD_SETLK): a lock belongs to the open
// file, so a second open of the same file conflicts with the first even within one process, and a crashed
// holder's lock goes with its process. An exclusive one needs the file open for writing, so nobody who may
// only read the file can hold one against its writers.
//
// Two byte ranges of the file serve as two locks: its content, which readers hold shared and a write in
// place holds exclusively, and a writers' range, which only writers take, exclusively. A read lock that
// someone holds on the writers' range keeps no writer out: a file read-only to him is no file he can keep
// its owner from saving.
namespace runtime {

enum class FileLockMode {
    Read,      // the content, shared: waits only for a write in place
    Replace,   // the writers' range: waits only for another writer; readers go on reading the old file
    Overwrite, // the content, exclusively, taken after Replace by a write in place: waits for readers too
};

// How long a lock that another holds is waited for: a holder that never lets go must not stall a save or a
// read for good.
constexpr std::chrono::milliseconds kFileLockWait{3000};

// Takes the lock on the open file (open for reading for Read, for writing otherwise), waiting until the
// deadline at most. The wait is the kernel's, interrupted now and then by a timer signal of its own
// (SIGRTMIN + 4) in the calling thread only; where that timer or its handler cannot be had, the lock is
// polled for. True when it is held; also when the file's file system keeps no such locks, and for Replace
// when only read locks stand in the way (the file is then used unlocked, as any program would use it).
// False, with errno EWOULDBLOCK, when another holder kept it past the deadline. A file whose lock stayed
// taken through a whole wait is not waited for again by this process until its lock is had: one click or
// one start-up waits once at most.
bool LockFileUntil(int fd, FileLockMode mode, std::chrono::steady_clock::time_point deadline);

} // namespace runtime
