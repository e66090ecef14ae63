#include "runtime/MemoryFile.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

namespace runtime {

Descriptor MemoryFile(const ByteBuffer& bytes)
{
    Descriptor file(::memfd_create("velmora", MFD_CLOEXEC));
    if (!file.Valid())
        return file;
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t done = ::write(file.Get(), bytes.data() + written, bytes.size() - written);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return Descriptor();
        written += static_cast<std::size_t>(done);
    }
    if (::lseek(file.Get(), 0, SEEK_SET) != 0)
        return Descriptor();
    return file;
}

} // namespace runtime
