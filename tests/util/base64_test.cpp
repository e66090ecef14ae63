/*
 * Checks that Base64Encode gives standard padded Base64. Fixed cases cover every padding length
 * and zero and high bytes. Long inputs are compared with Qt's own toBase64, which shows the output
 * stays one unbroken line.
 */
#include "util/Base64.h"

#include <QByteArray>
#include <gtest/gtest.h>

using namespace util;

namespace {

// Copies the view byte by byte, so embedded zeros built with an explicit length are kept.
ByteBuffer Bytes(std::string_view s)
{
    return ByteBuffer(s.begin(), s.end());
}

} // namespace

TEST(Base64Encode, PadsToWholeGroups)
{
    struct Case {
        std::string_view input;
        Text expected;
    };
    const Case cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"user:pass", "dXNlcjpwYXNz"},
        {std::string_view("\0\0", 2), "AAA="},
        {"\xFF\xFE\x80", "//6A"},
        {std::string_view("a\0b", 3), "YQBi"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(Base64Encode(Bytes(c.input)), c.expected);
    }
}

TEST(Base64Encode, LongInputIsOneUnbrokenLineAcrossInternalChunks)
{
    // Sizes run from one line's worth to over five MiB; 3072 and 3073 sit one byte apart, so one
    // group more changes the padding.
    for (std::size_t n : {57u, 1000u, 3u * 1024u, 3u * 1024u + 1u, 5u * 1024u * 1024u + 2u}) {
        SCOPED_TRACE(n);
        ByteBuffer data(n);
        // Multiplying by 7, which is odd, makes the low byte run through all 256 values before it
        // repeats.
        for (std::size_t i = 0; i < n; ++i)
            data[i] = static_cast<std::uint8_t>(i * 7);
        const Text encoded = Base64Encode(data);
        // Four characters for each started group of three bytes; for example, n = 1000 gives 334
        // groups and 1336 characters.
        EXPECT_EQ(encoded.size(), (n + 2) / 3 * 4);
        const QByteArray reference =
            QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(n)).toBase64();
        EXPECT_TRUE(encoded == reference.toStdString());
    }
}
