/*
 * Checks ComputeDigest and DigestLength, which select MD5, SHA-1 or SHA-256 by a numeric id,
 * against known results for fixed inputs. ComputeDigest returns an optional byte buffer, which is
 * empty for an unknown id; DigestLength then gives 0.
 */
#include "platform/Digest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace platform;

namespace {

std::string Hex(const runtime::ByteBuffer& bytes)
{
    std::string out;
    char pair[3];
    for (auto b : bytes) {
        // The pair holds two digits plus the terminator, and %02x keeps a leading zero, so byte
        // 0x0d prints as "0d".
        std::snprintf(pair, sizeof pair, "%02x", b);
        out += pair;
    }
    return out;
}

} // namespace

TEST(Digest, KnownVectorsPerAlgorithmId)
{
    struct Case {
        std::uint32_t id;
        std::string input;
        std::string hex;
    };
    const Case cases[] = {
        {kAlgorithmMd5, "", "d41d8cd98f00b204e9800998ecf8427e"},
        {kAlgorithmMd5, "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {kAlgorithmSha1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {kAlgorithmSha256, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const auto digest = ComputeDigest(c.id, c.input.data(), c.input.size());
        ASSERT_TRUE(digest.has_value());
        EXPECT_EQ(Hex(*digest), c.hex);
        // The length table must agree with what each hash produced: 16, 20 and 32 bytes.
        EXPECT_EQ(static_cast<int>(digest->size()), DigestLength(c.id));
    }
}

TEST(Digest, ZeroBytesAreHashedAndNullDataWithSizeZeroIsTheEmptyInput)
{
    const std::string withZero("a\0b", 3);
    const auto digest = ComputeDigest(kAlgorithmMd5, withZero.data(), withZero.size());
    ASSERT_TRUE(digest.has_value());
    // The embedded zero must not end the input, so "a\0b" hashes differently from "a".
    EXPECT_NE(*digest, *ComputeDigest(kAlgorithmMd5, "a", 1));
    // A null pointer with size zero gives the same MD5 as the empty string in the first vector.
    EXPECT_EQ(Hex(*ComputeDigest(kAlgorithmMd5, nullptr, 0)), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(Digest, UnknownAlgorithmIdFails)
{
    EXPECT_FALSE(ComputeDigest(0x1234, "abc", 3).has_value());
    EXPECT_EQ(DigestLength(0x1234), 0);
}
