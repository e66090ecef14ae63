/*
 * Tests the code page 936 text operations, which treat a lead byte and its trail as one character.
 * They cover finding forward and backward, replacing, trimming and removing spaces, splitting,
 * left, right and middle parts, lowering ASCII letters, and moving between text and bytes.
 * Positions are 1-based, and -1 means not found. A match never starts on a trail byte or takes
 * half a character, so byte runs straddling two characters never count.
 */
#include "runtime/TextOps.h"

#include <gtest/gtest.h>

using namespace runtime;

namespace {

// CP936 bytes used below: "中" D6 D0, "啊" B0 A1, full-width space A1 A1, and 81 41 / 81 61, whose trail
// bytes happen to be the ASCII letters 'A' and 'a'.
const Text kZhong = "\xD6\xD0";
const Text kWideSpace = "\xA1\xA1";

// start is the 1-based position the search begins at, with zero or below behaving like 1. expected
// is the 1-based match position or -1.
struct FindCase
{
    const char* name;
    Text text;
    Text sought;
    int start;
    bool ignoreCase;
    int expected;
};

class FindTextTest : public testing::TestWithParam<FindCase>
{
};

TEST_P(FindTextTest, GivesFirstOccurrenceOnCharacterBoundaries)
{
    const FindCase& c = GetParam();
    EXPECT_EQ(FindText(c.text, c.sought, c.start, c.ignoreCase), c.expected);
}

// An empty sought text gives 1 while start lies within the text and -1 otherwise, even in an empty
// text. A start on a trail byte moves on to the next character, so StartOnTrailByte finds the lone
// D0 at 3. With ignoreCase only ASCII letters outside characters fold, never trail bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindTextTest,
    testing::Values(FindCase{"Plain", "abcabc", "c", 1, false, 3},
                    FindCase{"FromStart", "abcabc", "c", 4, false, 6},
                    FindCase{"StartZero", "abcabc", "c", 0, false, 3},
                    FindCase{"StartNegative", "abcabc", "c", -5, false, 3},
                    FindCase{"StartPastEnd", "abcabc", "c", 7, false, -1},
                    FindCase{"Missing", "abcabc", "x", 1, false, -1},
                    FindCase{"SoughtLonger", "ab", "abc", 1, false, -1},
                    FindCase{"EmptyText", "", "a", 1, false, -1}, FindCase{"EmptyBoth", "", "", 1, false, -1},
                    FindCase{"EmptySought", "abc", "", 1, false, 1},
                    FindCase{"EmptySoughtLaterStart", "abc", "", 3, false, 1},
                    FindCase{"EmptySoughtStartPastEnd", "abc", "", 4, false, -1},
                    // B0A1 A1B0: the bytes A1 A1 straddle two characters.
                    FindCase{"NoMatchAcrossCharacters", "\xB0\xA1\xA1\xB0", kWideSpace, 1, false, -1},
                    FindCase{"MatchOnSecondCharacter", "\xB0\xA1\xA1\xB0", "\xA1\xB0", 1, false, 3},
                    FindCase{"TrailByteNeverMatches", kZhong, "\xD0", 1, false, -1},
                    FindCase{"LoneLeadDoesNotMatchHalfACharacter", kZhong, "\xD6", 1, false, -1},
                    FindCase{"LoneLeadByteAtEnd", "ab\xD6", "\xD6", 1, false, 3},
                    FindCase{"StartOnTrailByte", kZhong + "\xD0", "\xD0", 2, false, 3},
                    FindCase{"ChineseAfterAscii", "ab" + kZhong + "c", kZhong + "c", 1, false, 3},
                    FindCase{"CaseSensitive", "Hello World", "WORLD", 1, false, -1},
                    FindCase{"IgnoreCase", "Hello World", "WORLD", 1, true, 7},
                    FindCase{"IgnoreCaseKeepsTrailBytes", "\x81\x41", "\x81\x61", 1, true, -1},
                    FindCase{"IgnoreCaseSkipsTrailLetter",
                             "x\x81\x41"
                             "A",
                             "a", 1, true, 4}),
    [](const testing::TestParamInfo<FindCase>& param) { return param.param.name; });

// A start of -1 searches the whole text. Otherwise a match counts only when its last byte lies
// before start: the CRLF at 2..3 is rejected for start 3 but found for start 4.
struct ReverseCase
{
    const char* name;
    Text text;
    Text sought;
    int start;
    int expected;
};

class FindTextReverseTest : public testing::TestWithParam<ReverseCase>
{
};

TEST_P(FindTextReverseTest, GivesLastOccurrenceBeforeStart)
{
    const ReverseCase& c = GetParam();
    EXPECT_EQ(FindTextReverse(c.text, c.sought, c.start), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindTextReverseTest,
    testing::Values(ReverseCase{"Anywhere", "a\r\nb\r\nc", "\r\n", -1, 5},
                    ReverseCase{"WhollyBeforeStart", "a\r\nb\r\nc", "\r\n", 6, 2},
                    ReverseCase{"EndsJustBeforeStart", "a\r\nb\r\nc", "\r\n", 4, 2},
                    ReverseCase{"OverlapsStart", "a\r\nb\r\nc", "\r\n", 3, -1},
                    ReverseCase{"StartOne", "abc", "a", 1, -1}, ReverseCase{"StartZero", "abc", "a", 0, -1},
                    ReverseCase{"StartBeyondText", "abc", "c", 100, 3},
                    ReverseCase{"Overlapping", "aaa", "aa", -1, 2},
                    ReverseCase{"EmptySought", "abc", "", -1, -1}, ReverseCase{"EmptyText", "", "a", -1, -1},
                    ReverseCase{"NoMatchAcrossCharacters", "\xB0\xA1\xA1\xB0", kWideSpace, -1, -1},
                    ReverseCase{"SkipsTrailByte", kZhong + "a", "\xD0", -1, -1},
                    ReverseCase{"LoneLeadByteAtEnd", "\xD0" + kZhong, "\xD0", -1, 3}),
    [](const testing::TestParamInfo<ReverseCase>& param) { return param.param.name; });

TEST(FindTextReverse, IgnoresCaseWhenAsked)
{
    // The last case-insensitive match is KEY at 8, and with case kept nothing matches.
    EXPECT_EQ(FindTextReverse("Key=a\r\nKEY=b", "key", -1, true), 8);
    EXPECT_EQ(FindTextReverse("Key=a\r\nKEY=b", "key", -1, false), -1);
}

TEST(ReplaceText, ReplacesLeftToRightWithoutRescanning)
{
    struct Case
    {
        Text text, sought, replacement;
        bool ignoreCase;
        Text expected;
    };
    // Each match is replaced and the scan resumes after it in the original text. Inserted text is
    // never searched again and matches do not overlap, so aaaa with aa to b gives bb. An empty
    // sought text leaves the text unchanged.
    const Case cases[] = {
        {"aaa", "a", "aa", false, "aaaaaa"},
        {"abab", "ab", "", false, ""},
        {"aaaa", "aa", "b", false, "bb"},
        {"xAx", "a", "b", false, "xAx"},
        {"xAxa", "a", "b", true, "xbxb"},
        {"Set-Cookie: a=1", "set-cookie:", "", true, " a=1"},
        {"\xB0\xA1\xA1\xB0", kWideSpace, "X", false, "\xB0\xA1\xA1\xB0"},
        {kZhong + "a" + kZhong, kZhong, "-", false, "-a-"},
        {"abc", "", "x", false, "abc"},
        {"", "a", "x", false, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplaceText(c.text, c.sought, c.replacement, c.ignoreCase), c.expected) << c.text;
}

TEST(Spaces, TrimAndRemoveTreatOnlySpaceAndWideSpaceAsSpaces)
{
    struct Case
    {
        Text text, trimmed, removed;
    };
    // Only the ASCII space and the two-byte space A1 A1 count. Tabs and line breaks stay, and an
    // A1 byte counts only as part of a whole A1 A1 character.
    const Case cases[] = {
        {"  a b  ", "a b", "ab"},
        {kWideSpace + "a" + kWideSpace + " ", "a", "a"},
        {"\ta\r\n", "\ta\r\n", "\ta\r\n"},
        {"", "", ""},
        {"   " + kWideSpace, "", ""},
        // B0A1 then a lone A1: no full-width space at the end.
        {"\xB0\xA1\xA1", "\xB0\xA1\xA1", "\xB0\xA1\xA1"},
        // A1 followed by a space is one character, not a space.
        {"x\xA1 ", "x\xA1 ", "x\xA1 "},
        {" " + kZhong + " " + kZhong + " ", kZhong + " " + kZhong, kZhong + kZhong},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TrimSpaces(c.text), c.trimmed) << c.text;
        EXPECT_EQ(RemoveAllSpaces(c.text), c.removed) << c.text;
    }
}

TEST(SplitText, KeepsEmptyPiecesButNoneAfterFinalDelimiter)
{
    struct Case
    {
        Text text, delimiter;
        std::vector<Text> expected;
    };
    // A trailing delimiter adds no empty last piece, so "," gives one empty piece and ",," gives
    // two. Empty text gives no pieces, and an empty delimiter gives the whole text. A delimiter
    // byte inside a two-byte character does not split.
    const Case cases[] = {
        {"a,b,,c", ",", {"a", "b", "", "c"}},
        {"a,b,", ",", {"a", "b"}},
        {",a", ",", {"", "a"}},
        {",", ",", {""}},
        {",,", ",", {"", ""}},
        {"", ",", {}},
        {"abc", "", {"abc"}},
        {"abc", ";", {"abc"}},
        {"a\r\nb\r\n\r\nc", "\r\n", {"a", "b", "", "c"}},
        {"\xB0\xA1\xA1\xB0", "\xA1", {"\xB0\xA1\xA1\xB0"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitText(c.text, c.delimiter), c.expected) << c.text;
}

TEST(Substrings, LeftRightAndMiddleClampToTheText)
{
    struct Case
    {
        int n;
        Text left, right;
    };
    // n of zero or below gives the empty text, and n past the length gives the whole text.
    const Case cases[] = {
        {-1, "", ""}, {0, "", ""}, {2, "ab", "cd"}, {4, "abcd", "abcd"}, {99, "abcd", "abcd"}};
    for (const Case& c : cases) {
        EXPECT_EQ(LeftText("abcd", c.n), c.left) << c.n;
        EXPECT_EQ(RightText("abcd", c.n), c.right) << c.n;
    }
    EXPECT_EQ(LeftText("", 3), "");
    // MiddleText takes a 1-based start and a length. Start 0, a start past the end or length 0
    // gives empty, and a length beyond the end is cut there.
    EXPECT_EQ(MiddleText("abcd", 2, 2), "bc");
    EXPECT_EQ(MiddleText("abcd", 3, 10), "cd");
    EXPECT_EQ(MiddleText("abcd", 0, 2), "");
    EXPECT_EQ(MiddleText("abcd", 5, 1), "");
    EXPECT_EQ(MiddleText("abcd", 1, 0), "");
}

TEST(LowerAscii, ChangesOnlyAsciiLettersOutsideCharacters)
{
    // Bytes inside a two-byte character are never lowered, so the trail 41 stays. A lone lead at
    // the end does not stop the Q before it.
    EXPECT_EQ(LowerAscii("ABC xyz 09[@"), "abc xyz 09[@");
    EXPECT_EQ(LowerAscii("A\x81\x41Z"), "a\x81\x41z");
    EXPECT_EQ(LowerAscii("Q\x81"), "q\x81");
}

TEST(Bytes, TextEndsAtFirstZeroByte)
{
    // TextFromBytes stops at the first zero byte, and BytesFromText keeps high bytes such as FF.
    // TextEquals compares exactly, with case.
    EXPECT_EQ(TextFromBytes(ByteBuffer{'a', 'b', 0, 'c'}), "ab");
    EXPECT_EQ(TextFromBytes(ByteBuffer{'a', 0xD6, 0xD0}), "a" + kZhong);
    EXPECT_EQ(TextFromBytes({}), "");
    EXPECT_EQ(BytesFromText("a\xFF"), (ByteBuffer{'a', 0xFF}));
    EXPECT_TRUE(TextEquals("a", "a"));
    EXPECT_FALSE(TextEquals("a", "A"));
}

// A quadratic walk would not finish these on 1 MB texts.
TEST(LargeTexts, MegabyteTextsWithManyMatchesAreHandled)
{
    Text chinese;
    // 512 Ki copies of a two-byte character make a 1 MiB text.
    for (int i = 0; i < 512 * 1024; ++i)
        chinese += kZhong;
    // D0 D6 appears between every two characters but never on a boundary.
    EXPECT_EQ(FindText(chinese, "\xD0\xD6"), -1);
    EXPECT_EQ(FindTextReverse(chinese, "\xD0\xD6"), -1);
    EXPECT_EQ(ReplaceText(chinese, "\xD0\xD6", "x"), chinese);
    // The case-insensitive search finds end at 1-based position size + 1, just after the two-byte
    // run.
    EXPECT_EQ(FindText(chinese + "end", "end", 1, true), static_cast<int>(chinese.size()) + 1);

    Text lines;
    for (int i = 0; i < 350 * 1024; ++i)
        lines += "a\r\n";
    EXPECT_EQ(SplitText(lines, "\r\n").size(), 350u * 1024u);
    // The last CRLF starts one byte before the end, so its 1-based position is size - 1.
    EXPECT_EQ(FindTextReverse(lines, "\r\n"), static_cast<int>(lines.size()) - 1);
    // Removing every CRLF leaves one a per line, 350 Ki bytes.
    EXPECT_EQ(ReplaceText(lines, "\r\n", "").size(), 350u * 1024u);
    EXPECT_EQ(RemoveAllSpaces(Text(1024 * 1024, ' ')), "");
    EXPECT_EQ(TrimSpaces(" " + lines + " "), lines);
}

} // namespace
