/*
 * Checks the digest helpers. Md5Hex is tested with its upper-case and 16-digit forms, and HashHex
 * with an algorithm id and a room size. TempDirectory is tested on how it builds its path from
 * TMPDIR, which TmpDirGuard sets for one case at a time and then restores.
 */
#include "util/Digests.h"

#include "platform/Digest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

using namespace util;

namespace {

ByteBuffer Bytes(std::string_view s)
{
    return ByteBuffer(s.begin(), s.end());
}

// Sets TMPDIR for one test and puts the old value back.
class TmpDirGuard
{
public:
    // A null value unsets TMPDIR; the old value is kept only if TMPDIR was set.
    explicit TmpDirGuard(const char* value)
    {
        if (const char* old = std::getenv("TMPDIR"))
            old_ = old;
        if (value)
            setenv("TMPDIR", value, 1);
        else
            unsetenv("TMPDIR");
    }
    // Restores the earlier state exactly: TMPDIR is removed again if it was not set before.
    ~TmpDirGuard()
    {
        if (old_)
            setenv("TMPDIR", old_->c_str(), 1);
        else
            unsetenv("TMPDIR");
    }

private:
    std::optional<std::string> old_;
};

} // namespace

TEST(Md5Hex, EmptyBufferGivesTheDigestOfZeroBytes)
{
    EXPECT_EQ(Md5Hex({}), "d41d8cd98f00b204e9800998ecf8427e");
    // The third argument picks the short form, the middle 16 digits (positions 8 to 23) of the
    // full 32-digit digest; the second picks upper case.
    EXPECT_EQ(Md5Hex({}, false, true), "8f00b204e9800998");
    EXPECT_EQ(Md5Hex({}, true), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(Md5Hex({}, true, true), "8F00B204E9800998");
}

TEST(Md5Hex, HashesEveryByteIncludingZeros)
{
    EXPECT_EQ(Md5Hex(Bytes("abc")), "900150983cd24fb0d6963f7d28e17f72");
    // Leading digest byte 0x0c keeps its zero: always 32 digits.
    EXPECT_EQ(Md5Hex(Bytes("message digest")), "f96b697d7cb7938d525a2f31aaf161d0");
    EXPECT_EQ(Md5Hex(Bytes("a")), "0cc175b9c0f1b6a831c399e269772661");
    EXPECT_NE(Md5Hex(Bytes(std::string_view("a\0b", 3))), Md5Hex(Bytes("a")));
    // 8 MiB of one byte value; the digest of a large buffer is still 32 digits.
    const ByteBuffer big(8 * 1024 * 1024, 0x5A);
    EXPECT_EQ(Md5Hex(big).size(), 32u);
}

TEST(HashHex, UpperCaseByAlgorithmIdAndEmptyOnFailure)
{
    struct Case {
        std::uint32_t id;
        int length;
        Text expected;
    };
    // length is the room for the digest in bytes: 16 for MD5, 20 for SHA-1, 32 for SHA-256. Less
    // room than the digest needs, zero or negative room, or an unknown id all give empty text.
    const Case cases[] = {
        {platform::kAlgorithmMd5, 16, "900150983CD24FB0D6963F7D28E17F72"},
        {platform::kAlgorithmSha1, 20, "A9993E364706816ABA3E25717850C26C9CD0D89D"},
        {platform::kAlgorithmSha256, 32, "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
        {platform::kAlgorithmMd5, 64, "900150983CD24FB0D6963F7D28E17F72"}, // room beyond the digest
        {platform::kAlgorithmMd5, 15, ""},                                 // room too small
        {platform::kAlgorithmMd5, 0, ""},
        {platform::kAlgorithmMd5, -1, ""},
        {0x1234, 16, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        EXPECT_EQ(HashHex(Bytes("abc"), c.id, c.length), c.expected);
    }
}

TEST(TempDirectory, EndsInExactlyOneSlash)
{
    struct Case {
        const char* env;
        Text expected;
    };
    // An unset or empty TMPDIR falls back to /tmp/, trailing slashes shrink to one, and a lone "/"
    // stays as it is.
    const Case cases[] = {
        {nullptr, "/tmp/"},
        {"", "/tmp/"},
        {"/var/tmp", "/var/tmp/"},
        {"/var/tmp//", "/var/tmp/"},
        {"/", "/"},
        {"/tmp/中", "/tmp/中/"},                   // the file system's own bytes, never CP936
        {"/tmp/Daten-ñ-문서", "/tmp/Daten-ñ-문서/"}, // characters CP936 lacks
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.env ? c.env : "(unset)");
        TmpDirGuard guard(c.env);
        EXPECT_EQ(TempDirectory(), c.expected);
        // Repeated calls under the same TMPDIR must agree.
        EXPECT_EQ(TempDirectory(), TempDirectory());
    }
}
