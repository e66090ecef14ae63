#pragma once

#include "runtime/Descriptor.h"

#include <fcntl.h>

#include <string>

namespace testsupport {

// An exclusive lock on every byte of a file, held as a writer stopped half way through a save holds it (the
// lock belongs to this open of the file), until this goes.
class StoppedWriterLock
{
  public:
    explicit StoppedWriterLock(const std::string& path) : file_(::open(path.c_str(), O_RDWR | O_CLOEXEC))
    {
        struct flock everything = {};
        everything.l_type = F_WRLCK;
        everything.l_whence = SEEK_SET; // from the start to any end
        held_ = file_.Valid() && ::fcntl(file_.Get(), F_OFD_SETLK, &everything) == 0;
    }

    bool Held() const { return held_; }

  private:
    runtime::Descriptor file_;
    bool held_ = false;
};

} // namespace testsupport
