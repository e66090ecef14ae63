#pragma once

#include <cstddef>
#include <string>

// What the tests' own disks (SmallTmpfs, LoopImage) share.

// Puts the calling thread into a mount namespace of its own, so that its mounts stay out of the host's mount
// table; children it starts see them. False, with the reason in `why`, where it may not.
bool EnterPrivateMountNamespace(std::string& why);

// Takes every byte that is left on the disk of `directory` with files whose names begin with "filler" (a
// second call adds to them), then leaves `leave` bytes free again (a file of that size, written first, is
// removed). False when the disk would not fill.
bool FillDisk(const std::string& directory, std::size_t leave = 0);

// A file system that lives in memory (tmpfs, ramfs) mounted over a directory, in the calling thread's private
// mount namespace, so that the children it starts see it; gone with the object. It needs the right to mount
// (root or CAP_SYS_ADMIN); Mounted() tells whether it worked, and tests skip with Why() when it did not.
class MemoryDisk
{
  public:
    // `type` and `options` as mount takes them.
    MemoryDisk(const std::string& directory, const std::string& type, const std::string& options);
    ~MemoryDisk();
    MemoryDisk(const MemoryDisk&) = delete;
    MemoryDisk& operator=(const MemoryDisk&) = delete;

    bool Mounted() const { return mounted_; }
    const std::string& Why() const { return why_; }

  private:
    std::string directory_;
    bool mounted_ = false;
    std::string why_;
};
