#pragma once

#include "support/PrivateMount.h"

#include <cstddef>
#include <string>

// A tmpfs of a few pages mounted over a directory, so a test meets a really full disk. The mount lives in a
// private mount namespace of the calling thread only and is gone with the object. It needs the right to
// mount (root or CAP_SYS_ADMIN); Mounted() tells whether it worked, and tests skip when it did not.
class SmallTmpfs
{
  public:
    // With `inodes`, the disk also holds at most that many files and folders (its root among them).
    SmallTmpfs(const std::string& directory, std::size_t bytes, std::size_t inodes = 0);

    bool Mounted() const { return disk_.Mounted(); }
    const std::string& Why() const { return disk_.Why(); }

    // Takes every byte that is left with a filler file; false when the disk would not fill.
    bool Fill();
    // Takes every file entry that is left with empty files; false when the disk would not fill.
    bool FillEntries();

  private:
    std::string directory_;
    MemoryDisk disk_;
};
