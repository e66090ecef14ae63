#include "runtime/MemoryFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using runtime::ByteBuffer;

// Everything a descriptor gives from where it stands to its end.
ByteBuffer ReadToEnd(int fd)
{
    ByteBuffer bytes;
    std::uint8_t block[4096];
    for (ssize_t done; (done = ::read(fd, block, sizeof block)) > 0;)
        bytes.insert(bytes.end(), block, block + done);
    return bytes;
}

// The file gives back exactly the bytes from its start, whatever they hold and however many there are, has no
// name anywhere and is not handed to programs the process starts.
TEST(MemoryFileTest, HoldsExactlyTheBytesFromItsStartUnderNoName)
{
    ByteBuffer large(3 << 20);
    for (std::size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<std::uint8_t>(i * 7 + i / 4096);
    const struct
    {
        const char* what;
        ByteBuffer bytes;
    } cases[] = {
        {"nothing", {}},
        {"a zero byte", {0}},
        {"megabytes of every byte value", large},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const runtime::Descriptor file = runtime::MemoryFile(c.bytes);
        ASSERT_TRUE(file.Valid());
        EXPECT_EQ(ReadToEnd(file.Get()), c.bytes);
        struct stat info;
        ASSERT_EQ(::fstat(file.Get(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_nlink, 0u) << "no name in any folder";
        EXPECT_EQ(static_cast<std::size_t>(info.st_size), c.bytes.size());
        EXPECT_NE(::fcntl(file.Get(), F_GETFD) & FD_CLOEXEC, 0);
    }
}

} // namespace
