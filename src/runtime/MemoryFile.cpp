/*
 * Makes an anonymous memfd, closed on exec, and writes the bytes from its start; any failure gives
 * no descriptor.
 */
#include "runtime/MemoryFile.h"

#include "runtime/Files.h"

#include <sys/mman.h>

namespace runtime {

Descriptor MemoryFile(const ByteBuffer& bytes)
{
    Descriptor file(::memfd_create("velmora", MFD_CLOEXEC));
    if (!file.Valid() || !WriteFileStart(file, bytes))
        return Descriptor();
    return file;
}

} // namespace runtime
