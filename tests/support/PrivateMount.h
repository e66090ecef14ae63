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
