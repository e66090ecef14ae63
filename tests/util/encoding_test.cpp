#include "util/Encoding.h"

#include "platform/CodePage.h"

#include <gtest/gtest.h>

using namespace util;
using platform::GbkFromUtf8;

namespace {

ByteBuffer Units(std::u16string_view wide)
{
    ByteBuffer bytes;
    for (char16_t u : wide) {
        bytes.push_back(static_cast<std::uint8_t>(u & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    return bytes;
}

} // namespace

TEST(UrlEncode, EncodesEveryByteUnlessKept)
{
    struct Case
    {
        Text text;
        bool keep;
        bool utf8;
        Text expected;
    };
    const Case cases[] = {
        {"abc", false, true, "%61%62%63"},
        {GbkFromUtf8("中"), false, true, "%E4%B8%AD"},
        {GbkFromUtf8("中"), false, false, "%D6%D0"},
        {"\r\n", false, false, "%0D%0A"},
        {"Az09-.", true, false, "Az09-."},
        {" _~/+*", true, false, "%20%5F%7E%2F%2B%2A"},
        {GbkFromUtf8("中a"), true, true, "%E4%B8%ADa"},
        {"", true, true, ""},
        {"", false, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(UrlEncode(c.text, c.keep, c.utf8), c.expected);
    }
}

TEST(UrlEncode, StopsAtTheTerminatingNul)
{
    EXPECT_EQ(UrlEncode(Text("a\0b", 3)), "%61");
    EXPECT_EQ(UrlEncode(Text("a\0b", 3), false, true), "%61");
}

TEST(AnsiToUtf8, ConvertsGbkAndKeepsAscii)
{
    EXPECT_EQ(AnsiToUtf8(GbkFromUtf8("你好, world")), "你好, world");
    EXPECT_EQ(AnsiToUtf8("plain ASCII ~!@#"), "plain ASCII ~!@#");
    EXPECT_EQ(AnsiToUtf8(""), "");
}

// Every code of the Windows page is a character of its own: a code that another table lacks neither turns
// into a default character nor takes the characters after it along.
TEST(AnsiToUtf8, ConvertsEveryCodeOfThePageWithoutDisturbingItsNeighbours)
{
    EXPECT_EQ(AnsiToUtf8(Text("\xA8\xBF\xD6\xD0") + "ab"), "ǹ中ab");
    EXPECT_EQ(AnsiToUtf8(Text("\xFE\x50\xAA\xA1\x80") + "x"), "\u2E81\uE000€x");
    EXPECT_EQ(AnsiToUtf8("\x81\x30\xD6\xD0"), "?0中");
    EXPECT_EQ(UrlEncode(Text("\xA8\xBF") + "a", true, true), "%C7%B9a");
    EXPECT_EQ(WideToCodePage(CodePageToWide("\xA8\xBF\xA2\xE3\x80", platform::kGbkCodePage)),
              "\xA8\xBF\xA2\xE3\x80");
}

TEST(CodePageToWide, EndsInOneZeroUnitAndFitsEveryCharacterOfTheSourcePage)
{
    EXPECT_EQ(CodePageToWide(GbkFromUtf8("中a"), platform::kGbkCodePage),
              Units(std::u16string_view(u"中a\0", 3)));
    // UTF-8 needs more units than the same bytes read as GBK: nothing may be cut.
    const Text utf8 = "\xE4\xB8\xAD\xE6\x96\x87xyz"; // "中文xyz"
    EXPECT_EQ(CodePageToWide(utf8), Units(std::u16string_view(u"中文xyz\0", 6)));
    EXPECT_EQ(CodePageToWide(""), Units(std::u16string_view(u"\0", 1)));
    // Read as GBK these bytes are two characters, as UTF-8 four invalid units: sized by the real page.
    EXPECT_EQ(CodePageToWide("\xC0\x80\xC0\x80"),
              Units(std::u16string_view(u"\uFFFD\uFFFD\uFFFD\uFFFD\0", 5)));
}

TEST(WideToCodePage, StopsAtTheFirstZeroUnit)
{
    EXPECT_EQ(WideToCodePage(Units(std::u16string_view(u"ab\0cd", 5))), "ab");
    EXPECT_EQ(WideToCodePage(Units(u"中")), GbkFromUtf8("中")); // no terminator: the whole buffer
    EXPECT_EQ(WideToCodePage(Units(u"中"), platform::kUtf8CodePage), "中");
    EXPECT_EQ(WideToCodePage({}), "");
    EXPECT_EQ(WideToCodePage(ByteBuffer{0x41}), ""); // half a unit
    EXPECT_EQ(WideToCodePage(CodePageToWide("", platform::kGbkCodePage)), "");
    // A page whose bytes hold zeros ends at the first one.
    EXPECT_EQ(WideToCodePage(Units(u"AB"), platform::kUtf16LeCodePage), "A");
}

TEST(Encoding, BadAndLargeInputNeverCrashes)
{
    const Text invalidGbk = "a\xFF\x81"; // a lone 0xFF, then a lead byte at the end
    EXPECT_FALSE(AnsiToUtf8(invalidGbk).empty());
    EXPECT_EQ(UrlEncode(invalidGbk), "%61%FF%81");
    EXPECT_EQ(WideToCodePage(CodePageToWide("\xC0\x80", platform::kUtf8CodePage)).empty(), false);

    const Text big(4 * 1024 * 1024, 'x');
    EXPECT_EQ(UrlEncode(big, false, true).size(), big.size() * 3);
    EXPECT_EQ(UrlEncode(big, true).size(), big.size());
    EXPECT_EQ(AnsiToUtf8(big), big);
}

TEST(BufferData, PointsAtTheStorage)
{
    ByteBuffer empty;
    EXPECT_EQ(WideBufferData(empty), nullptr);
    ByteBuffer buffer{1, 2};
    EXPECT_EQ(WideBufferData(buffer), buffer.data());
    Text text = "abc";
    EXPECT_EQ(TextBufferData(text), text.data());
}
