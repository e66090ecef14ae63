#include "util/HeadersCookies.h"

#include "platform/CodePage.h"

#include <gtest/gtest.h>

using namespace util;
using platform::GbkFromUtf8;

TEST(HeaderLine, SplitsAtTheFirstColonAndTrimsSpaces)
{
    struct Case
    {
        Text line;
        Text name;
        Text value;
    };
    const Case cases[] = {
        {"X-Time: 12:30", "X-Time", "12:30"},
        {"  Host :  example.com  ", "Host", "example.com"},
        {GbkFromUtf8("\u3000Name\u3000:\u3000v\u3000"), "Name", "v"}, // full-width spaces
        {"\tName:\tv\t", "\tName", "\tv\t"},                          // tabs are no spaces
        {"no colon here", "", ""},
        {":", "", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(HeaderName(c.line), c.name);
        EXPECT_EQ(HeaderValue(c.line), c.value);
    }
}

TEST(TextBefore, CutsInFrontOfTheFirstMarkerFromTheStart)
{
    struct Case
    {
        Text text;
        Text marker;
        int start;
        bool ignoreCase;
        Text expected;
    };
    const Case cases[] = {
        {"Set-Cookie: a=1", ": ", 1, false, "Set-Cookie"},
        {": x", ": ", 1, false, ""},        // marker at the first byte
        {"abc", "x", 1, false, ""},         // marker missing
        {"abcabc", "c", 10, false, ""},     // start past the end
        {"abcabc", "c", 4, false, "abcab"}, // bytes before the start belong to the result
        {"abcabc", "c", -5, false, "ab"},
        {"xxABCxx", "abc", 1, true, "xx"},
        {"xxABCxx", "abc", 1, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " / " + c.marker);
        EXPECT_EQ(TextBefore(c.text, c.marker, c.start, c.ignoreCase), c.expected);
    }
}

TEST(TextBetween, FirstStartMarkerThenFirstEndMarkerAfterIt)
{
    const Text quote = GbkFromUtf8("#引号");
    struct Case
    {
        Text text;
        Text from;
        Text to;
        Text expected;
    };
    const Case cases[] = {
        {"<a<b>", "<", ">", "a<b"},
        {"x=<>", "<", ">", ""},
        {"abc<", "<", ">", ""},  // start marker at the very end
        {"abc>", "<", ">", ""},  // start marker missing
        {"a>b<c", "<", ">", ""}, // end marker only before the start marker
        {GbkFromUtf8("【开会】"), GbkFromUtf8("【"), GbkFromUtf8("】"), GbkFromUtf8("开会")},
        {"name=\"v 1\";", "name=" + quote, quote, "v 1"},
        {"Set-Cookie: sid=1; path=/", "Set-Cookie:", ";", " sid=1"},
        {"http://host/path", "http://", "/", "host"},
        // "\xB0\xA1" is a character; its trail byte must not start the marker "\xA1\xB0".
        {"\xB0\xA1\xB0x\xA1\xB0y\xA1\xB0", "\xA1\xB0", "\xA1\xB0", "y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TextBetween(c.text, c.from, c.to), c.expected);
    }
    EXPECT_EQ(TextBetween("<a><b>", "<", ">", 3), "b");
    EXPECT_EQ(TextBetween("<A><b>", "<a", ">", 1, true), "");
    EXPECT_EQ(TextBetween("x<Ab>", "<a", "B>", 1, true), "");
    EXPECT_EQ(TextBetween("x<AbcB>", "<a", "B>", 1, true), "bc");
}

TEST(MergeCookies, ReceivedItemsWinAndDeletedOnesDrop)
{
    struct Case
    {
        Text request;
        Text received;
        Text expected;
    };
    const Case cases[] = {
        {"a=1; b=2", "b=3; c=4", "b=3; c=4; a=1"},
        {"a=1; b=2", "b=deleted", "a=1"},
        {"", "x=1;x=1", "x=1"},
        {"a=1;a=2", "", "a=1"},
        {"", "", ""},
        {"a=x y", "", "a=xy"},
        {"", "a=1;;b=2", "a=1; ; b=2"},
        {"flag; a=1", "flag=2", "flag=2; a=1"}, // an item without "=" is named by itself
        {"=deleted", "deleted", "deleted"},
        // Names end at an "=" that begins a character; full-width spaces go like spaces.
        {"a\x81=1", "a\x81=2", "a\x81=2; a\x81=1"},
        {"a\xA1\xA1=1;b=1", "a=2", "a=2; b=1"},
        {"a=1;b=deleted;b=2", "c=3;c=3", "c=3; a=1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request + " + " + c.received);
        Text request = c.request;
        EXPECT_EQ(MergeCookies(request, c.received), c.expected);
        EXPECT_EQ(request, c.expected);
    }
}

TEST(CookieName, TextBeforeTheFirstEqualsTrimmed)
{
    EXPECT_EQ(CookieName(" sid = a=b "), "sid");
    EXPECT_EQ(CookieName(" flag "), "flag");
    EXPECT_EQ(CookieName("=v"), "");
    EXPECT_TRUE(CookieListHasName({"a=1", " b =2"}, "b"));
    EXPECT_FALSE(CookieListHasName({"a=1", "b=2"}, "B"));
    EXPECT_FALSE(CookieListHasName({}, ""));
}

TEST(MergeCookies, ManyItemsStayLinear)
{
    // Half the received names are also sent; each name must be looked up without rescanning the list.
    Text request;
    Text received;
    constexpr int kItems = 200000;
    for (int i = 0; i < kItems; ++i) {
        request += "r" + std::to_string(i) + "=1;";
        received += "r" + std::to_string(i * 2) + "=2;";
    }
    const Text merged = MergeCookies(request, received);
    EXPECT_EQ(merged.substr(0, 15), "r0=2; r2=2; r4=");
    EXPECT_EQ(merged.substr(merged.size() - 11), "; r199999=1");
}
