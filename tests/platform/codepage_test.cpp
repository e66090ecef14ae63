#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace platform;

namespace {

std::string Bytes(unsigned lead, unsigned trail)
{
    return {static_cast<char>(lead), static_cast<char>(trail)};
}

bool IsTrail(unsigned b)
{
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFE);
}

} // namespace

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

// Codes where tables of the page disagree with each other or that other converters lack: the euro sign
// stays at 0x80 (so A2E3 keeps its private-use character), the user-defined areas map to the private-use
// area in order, and the rows A6, A8, A9 and FE hold their standard characters.
TEST(CodePage, KnownCodesOfTheWindowsPage)
{
    struct Case
    {
        std::string gbk;
        char16_t unit;
    };
    const Case cases[] = {
        {"\x80", u'\u20AC'},     {"\xFF", u'\uF8F5'},     {"\x81\x40", u'\u4E02'}, {"\x81\xFE", u'\u4FA2'},
        {"\xA1\xA1", u'\u3000'}, {"\xA1\xA4", u'\u00B7'}, {"\xA1\xAA", u'\u2014'}, {"\xA3\xA0", u'\uE5E5'},
        {"\xA2\xE3", u'\uE76C'}, {"\xA2\xAB", u'\uE766'}, {"\xA8\xBC", u'\u1E3F'}, {"\xA8\xBF", u'\u01F9'},
        {"\xA9\x89", u'\u303E'}, {"\xA9\x95", u'\u2FFB'}, {"\xA6\xD9", u'\uFE10'}, {"\xA6\xF3", u'\uFE19'},
        {"\xA6\xE0", u'\uFE35'}, {"\xFE\x40", u'\uFA0C'}, {"\xFE\x4F", u'\uFA29'}, {"\xFE\x50", u'\u2E81'},
        {"\xFE\x51", u'\uE816'}, {"\xFE\x59", u'\u9FB4'}, {"\xFE\xA0", u'\u9FBB'}, {"\xAA\xA1", u'\uE000'},
        {"\xAF\xFE", u'\uE233'}, {"\xF8\xA1", u'\uE234'}, {"\xFE\xFE", u'\uE4C5'}, {"\xA1\x40", u'\uE4C6'},
        {"\xA7\xA0", u'\uE765'}, {"\xD6\xD0", u'\u4E2D'}, {"\xB0\xA1", u'\u554A'}, {"\xF7\xFE", u'\u9F44'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << static_cast<unsigned>(c.unit));
        EXPECT_EQ(ToWide(kGbkCodePage, c.gbk), std::u16string(1, c.unit));
        EXPECT_EQ(FromWide(kGbkCodePage, std::u16string(1, c.unit)), c.gbk);
    }
}

// Text written with the private-use characters that the Windows page gives these codes comes back to
// the same bytes.
TEST(CodePage, PrivateUseFormsOfStandardisedCodesConvertToTheirBytes)
{
    EXPECT_EQ(FromWide(kGbkCodePage, u"\uE7C7\uE7C8"), "\xA8\xBC\xA8\xBF");
    EXPECT_EQ(FromWide(kGbkCodePage, u"\uE78D\uE796"), "\xA6\xD9\xA6\xF3");
    EXPECT_EQ(FromWide(kGbkCodePage, u"\uE7E7\uE7F3"), "\xA9\x89\xA9\x95");
    EXPECT_EQ(FromWide(kGbkCodePage, u"\uE815\uE81E\uE843\uE844\uE864"),
              "\xFE\x50\xFE\x59\xFE\x7E\xFE\x80\xFE\xA0");
}

TEST(CodePage, EveryTwoByteCodeConvertsToOneCharacterAndBack)
{
    std::set<char16_t> seen;
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            if (!IsTrail(trail))
                continue;
            const std::string gbk = Bytes(lead, trail);
            const std::u16string wide = ToWide(kGbkCodePage, gbk);
            ASSERT_EQ(wide.size(), 1u) << std::hex << lead << " " << trail;
            EXPECT_TRUE(wide[0] >= 0x80 && wide[0] != u'\uFFFD') << std::hex << lead << " " << trail;
            EXPECT_TRUE(seen.insert(wide[0]).second) << std::hex << lead << " " << trail;
            EXPECT_EQ(FromWide(kGbkCodePage, wide), gbk) << std::hex << lead << " " << trail;
        }
    }
    EXPECT_EQ(seen.size(), 126u * 190u);
}

// A lead byte whose next byte cannot follow it costs one default character for the two bytes; what
// comes after them is read as it stands.
TEST(CodePage, UndefinedPairsCostOneDefaultCharacterAndStrayLeadBytesTouchNothingAfterThem)
{
    struct Case
    {
        std::string gbk;
        std::u16string wide;
    };
    const Case cases[] = {
        {"\x81\x30\x61\x62", u"?0ab"},
        {"\x81\x7F\xD6\xD0", u"?\x7F中"},
        {"\xA1\xFF\xD6\xD0\x61", u"?\uF8F5中a"},
        {"\xD6\x0D\x0A", u"?\r\n"},
        {"ab\xD6", u"ab?"},
        {std::string("\xD6\0x", 3), std::u16string(u"?\0x", 3)},
        {"\x80\xFF\x80", u"\u20AC\uF8F5\u20AC"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToWide(kGbkCodePage, c.gbk), c.wide);
    EXPECT_EQ(Utf8FromGbk(std::string("\xA8\xBF\xD6\xD0") + "ab"), "ǹ中ab");
    EXPECT_EQ(Utf8FromGbk("\x81\x30\xD6\xD0"), "?0中");
}

TEST(CodePage, CharactersOutsideGbkBecomeTheDefaultCharacter)
{
    EXPECT_EQ(FromWide(kGbkCodePage, u"a\u0E01b"), "a?b"); // Thai letter
    EXPECT_EQ(GbkFromUtf8("x\xF0\x9F\x98\x80y"), "x??y");  // emoji: one default per UTF-16 unit
    EXPECT_EQ(FromWide(kGbkCodePage, std::u16string{u'\uFFFD', char16_t{0xD800}}), "??");
    EXPECT_EQ(GbkFromUtf8("€ǹ"), "\x80\xA8\xBF");
}

TEST(CodePage, InvalidOrTruncatedInputNeverCrashes)
{
    EXPECT_EQ(ToWide(kUtf8CodePage, "a\xFF"
                                    "b"),
              u"a\uFFFDb");
    EXPECT_EQ(ToWide(kGbkCodePage, ""), u"");
    EXPECT_EQ(FromWide(kGbkCodePage, u""), "");
    EXPECT_EQ(ToWide(12345, "abc"), u"");
    const std::string big(3 * 1024 * 1024, 'x');
    EXPECT_EQ(ToWide(kGbkCodePage, big).size(), big.size());
}
