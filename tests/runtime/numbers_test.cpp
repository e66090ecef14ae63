/*
 * Tests the number and text conversions. FoldFullWidth turns code page 936 full-width ASCII and
 * the full-width space into ASCII, and TextToInt and TextToByte read a leading decimal number
 * after folding. IntToText, IntToByte and BoolToText go the other way.
 */
#include "runtime/Numbers.h"

#include <gtest/gtest.h>

#include <climits>

using namespace runtime;

namespace {

TEST(FoldFullWidth, FoldsFullWidthAsciiAndSpaceOnly)
{
    struct Case
    {
        Text text, expected;
    };
    // Folding works on whole characters. An A3 lead folds only with a trail in A1..FE, and an A3
    // that is another character's trail or a lone last byte stays.
    const Case cases[] = {
        {"\xA3\xC1\xA3\xFE\xA3\xA1", "A~!"}, // Ａ ～ ！
        {"\xA1\xA1"
         "x",
         " x"},                           // full-width space
        {"\xB0\xA1", "\xB0\xA1"},         // 啊 stays
        {"\xA3\xA0", "\xA3\xA0"},         // trail outside A1..FE
        {"1\xA3", "1\xA3"},               // lone lead byte at the end
        {"\xB0\xA3\xB1", "\xB0\xA3\xB1"}, // A3 here is a trail byte, not a lead
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FoldFullWidth(c.text), c.expected) << c.text;
}

TEST(TextToNumber, ReadsLikeAtoiAfterFolding)
{
    struct Case
    {
        Text text;
        int integer;
        int byte;
    };
    // TextToByte keeps the integer's low eight bits, so -17 gives 239 (256 - 17) and 300 gives 44
    // (300 - 256). Out-of-range text first saturates to INT_MAX or INT_MIN, whose low bytes are
    // 255 and 0. A sign must touch its digits, so "- 5" reads as 0.
    const Case cases[] = {
        {"123", 123, 123},
        {"  42abc", 42, 42},
        {"\t\r\n 9", 9, 9},
        {"+5", 5, 5},
        {"-17", -17, 239},
        {"-1", -1, 255},
        {"300", 300, 44},
        {"256", 256, 0},
        {"200abc", 200, 200},
        {"12 34", 12, 12},
        {"- 5", 0, 0},
        {"abc", 0, 0},
        {"", 0, 0},
        {"\xA3\xB1\xA3\xB6\xA3\xB0", 160, 160}, // １６０
        {"\xA1\xA1\xA3\xAD\xA3\xB5", -5, 251},  // full-width space, －５
        {"99999999999", INT_MAX, 255},
        {"-99999999999", INT_MIN, 0},
        {"2147483648", INT_MAX, 255},
        {"-2147483648", INT_MIN, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextToInt(c.text), c.integer) << c.text;
        EXPECT_EQ(TextToByte(c.text), c.byte) << c.text;
    }
}

TEST(NumberToText, DecimalWithoutPadding)
{
    EXPECT_EQ(IntToText(0), "0");
    EXPECT_EQ(IntToText(200), "200");
    EXPECT_EQ(IntToText(-5), "-5");
    EXPECT_EQ(IntToText(LLONG_MIN), "-9223372036854775808");
    // IntToByte wraps modulo 256 the same way, 300 to 44 and -1 to 255.
    EXPECT_EQ(IntToByte(300), 44);
    EXPECT_EQ(IntToByte(-1), 255);
    EXPECT_EQ(BoolToText(true), "\xD5\xE6");  // 真
    EXPECT_EQ(BoolToText(false), "\xBC\xD9"); // 假
}

} // namespace
