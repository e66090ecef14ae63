#include "platform/CodePage.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(CodePage, RoundTripsGbkThroughUtf16AndUtf8)
{
    const std::string gbk = "\xD6\xD0\xCE\xC4 abc"; // "中文 abc"
    EXPECT_EQ(ToWide(kGbkCodePage, gbk), u"中文 abc");
    EXPECT_EQ(ToWide(kAnsiCodePage, gbk), u"中文 abc");
    EXPECT_EQ(Utf8FromGbk(gbk), "中文 abc");
    EXPECT_EQ(GbkFromUtf8("中文 abc"), gbk);
    EXPECT_EQ(FromWide(kUtf16LeCodePage, u"A中"), std::string("A\0\x2D\x4E", 4));
    EXPECT_EQ(ToWide(kUtf16LeCodePage, std::string("A\0\x2D\x4E", 4)), u"A中");
}

TEST(CodePage, CharactersOutsideGbkBecomeTheDefaultCharacter)
{
    EXPECT_EQ(FromWide(kGbkCodePage, u"a\u0E01b"), "a?b"); // Thai letter
    EXPECT_EQ(GbkFromUtf8("x\xF0\x9F\x98\x80y"), "x??y");  // emoji: one default per UTF-16 unit
}

TEST(CodePage, InvalidOrTruncatedInputNeverCrashes)
{
    EXPECT_EQ(ToWide(kGbkCodePage, "ab\xD6"), u"ab\uFFFD");
    EXPECT_EQ(ToWide(kUtf8CodePage, "a\xFF" "b"), u"a\uFFFDb");
    EXPECT_EQ(ToWide(kGbkCodePage, ""), u"");
    EXPECT_EQ(FromWide(kGbkCodePage, u""), "");
    EXPECT_EQ(ToWide(12345, "abc"), u"");
    const std::string big(3 * 1024 * 1024, 'x');
    EXPECT_EQ(ToWide(kGbkCodePage, big).size(), big.size());
}
