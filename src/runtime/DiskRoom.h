#pragma once

#include <cstdint>

// Room on the disk for overwriting a file in place.
namespace runtime {

// Makes sure the disk holds room for the first `size` bytes of the open file `fd` before they are written
// over it, and never changes the file's length: the room is reserved where the file system can reserve it,
// else the file's growth is checked against the free space it reports. A file system that copies on write
// takes new blocks for every byte overwritten, so there the free space must hold all `size` bytes. One that
// reports no size at all (ramfs) cannot tell, and the write goes ahead. False, with errno set (ENOSPC when
// the room is lacking), when the write would not fit.
bool EnsureRoomToOverwrite(int fd, std::uint64_t size);

} // namespace runtime
