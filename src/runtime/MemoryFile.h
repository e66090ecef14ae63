#pragma once

#include "runtime/Descriptor.h"
#include "runtime/Types.h"

namespace runtime {

// A file that lives in memory only, holding `bytes`, open for reading and writing at its start; it has no
// name in any folder, so nothing is left behind and nobody else can reach it. For bytes that must be read
// through a descriptor where no disk will keep them. No descriptor when the memory cannot be had.
Descriptor MemoryFile(const ByteBuffer& bytes);

} // namespace runtime
