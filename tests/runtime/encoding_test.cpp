#include "runtime/Encoding.h"

#include <gtest/gtest.h>

using namespace runtime;

// File names, UTF-16 settings files and every other crossing of the runtime read the page the same way.
TEST(RuntimeEncoding, ConvertsEveryCodeOfThePage)
{
    EXPECT_EQ(Utf8FromCp936(Text("\xA8\xBF\xD6\xD0") + "ab"), "ǹ中ab");
    EXPECT_EQ(Cp936FromUtf8("ǹ中ab€"), Text("\xA8\xBF\xD6\xD0") + "ab\x80");
    EXPECT_EQ(Utf16LeFromCp936("\xFE\x50\x80"), std::string("\x81\x2E\xAC\x20", 4));
    EXPECT_EQ(Cp936FromUtf16Le(std::string("\x81\x2E\xAC\x20\x00\xE0", 6)), "\xFE\x50\x80\xAA\xA1");
    EXPECT_EQ(Utf8FromCp936(Text("\x81\x30") + "a"), "?0a");   // a stray lead byte keeps what follows
    EXPECT_EQ(Cp936FromUtf16Le(std::string("a\0b", 3)), "a?"); // half a unit at the end
}

TEST(RuntimeEncoding, CharacterLengthFollowsTheConversion)
{
    EXPECT_EQ(Cp936CharacterLength("a\xD6"), 1u);
    EXPECT_EQ(Cp936CharacterLength("\xD6\xD0"), 2u);
    EXPECT_EQ(Cp936CharacterLength("\x81\x30"), 1u);
    EXPECT_EQ(Cp936CharacterLength("\x81\x40"), 2u);
    EXPECT_EQ(Cp936CharacterLength("\x81\x1A"), 1u); // so a 0x1A is never part of a double-byte character
    EXPECT_EQ(Cp936CharacterLength("\x80\xD0"), 1u);
    EXPECT_EQ(Cp936CharacterLength("\xFF\xD0"), 1u);
    EXPECT_EQ(Cp936CharacterLength("\xD6"), 1u);
    EXPECT_EQ(Cp936CharacterLength(std::string_view("\xD6\0", 2)), 1u);
}
