/*
 * Tests the byte-level list helpers. GBK text from GbkFromUtf8 supplies two-byte characters.
 */
#include "util/TextLists.h"

#include "platform/CodePage.h"

#include <gtest/gtest.h>

using namespace util;
using platform::GbkFromUtf8;

TEST(RemoveDuplicateItems, KeepsEachItemAtItsFirstOccurrence)
{
    struct Case {
        Text text;
        std::optional<Text> delimiter;
        Text expected;
    };
    // Items match by exact bytes, so A and a both stay. Empty items and a trailing delimiter
    // vanish. With no delimiter each character is an item, and a GBK pair or CR LF counts as one.
    const Case cases[] = {
        {"a,b,a,c", ",", "a,b,c"},
        {"a,b,", ",", "a,b"},
        {"A,a", ",", "A,a"},
        {",,", ",", ""},
        {"a; b; a", "; ", "a; b"},
        {"aabbc", std::nullopt, "abc"},
        {GbkFromUtf8("你你好"), std::nullopt, GbkFromUtf8("你好")},
        {"a\r\na\r\n", std::nullopt, "a\r\n"},
        {"abcab", Text(), "abcab"}, // an empty delimiter: the whole text is one item
        {"", ",", ""},
        {"", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(RemoveDuplicateItems(c.text, c.delimiter), c.expected);
    }
}

TEST(RemoveDuplicateItems, LongListsAndNulBytes)
{
    Text text;
    // 300000 items repeat 1000 values. The result keeps 0 to 999 in first-seen order with no
    // trailing comma.
    for (int i = 0; i < 300000; ++i)
        text += std::to_string(i % 1000) + ",";
    Text expected;
    for (int i = 0; i < 1000; ++i)
        expected += std::to_string(i) + (i < 999 ? "," : "");
    EXPECT_EQ(RemoveDuplicateItems(text, Text(",")), expected);

    const Text big(3 * 1024 * 1024, 'z');
    EXPECT_EQ(RemoveDuplicateItems(big), "z");
    // The length-taking constructor keeps the NUL bytes, each its own character.
    EXPECT_EQ(RemoveDuplicateItems(Text("a\0a\0b", 5)), Text("a\0b", 3));
}

TEST(SplitIntoCharacters, PairsLeadBytesAndCrLf)
{
    struct Case {
        Text text;
        std::vector<Text> items;
    };
    // A byte from 0x81 up joins the next byte, even a NUL. 0x80, or a lead byte in the last
    // position, stands alone.
    const Case cases[] = {
        {"a" + GbkFromUtf8("你") + "\r\nb", {"a", GbkFromUtf8("你"), "\r\n", "b"}},
        {"\r\r\n\n", {"\r", "\r\n", "\n"}},
        {"\x80x", {"\x80", "x"}},          // 0x80 stands alone
        {"x\x81", {"x", "\x81"}},          // a lead byte in the last position
        {Text("\xFF\0z", 3), {Text("\xFF\0", 2), "z"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The stale element shows that the call replaces the contents instead of appending. It
        // returns the item count.
        std::vector<Text> items{"stale"};
        EXPECT_EQ(SplitIntoCharacters(c.text, items), static_cast<int>(c.items.size()));
        EXPECT_EQ(items, c.items);
    }
}

TEST(FindTextInArray, FirstEqualElementByBytes)
{
    // Indexes are 1-based with -1 for no match, so the empty string finds the fourth element.
    const std::vector<Text> items{"a", "b", "a", ""};
    EXPECT_EQ(FindTextInArray(items, "a"), 1);
    EXPECT_EQ(FindTextInArray(items, "b"), 2);
    EXPECT_EQ(FindTextInArray(items, "A"), -1);
    EXPECT_EQ(FindTextInArray(items, ""), 4);
    EXPECT_EQ(FindTextInArray({}, "a"), -1);
}
