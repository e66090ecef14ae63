/*
 * Exercises RegexMatcher on CP936 text. RegexExecute compiles a pattern, runs it over a subject
 * and keeps the matches. Its optional flags are, in order, case sensitivity (default off),
 * multiline, global (default on) and quote-placeholder rewriting. After a run, matches and groups
 * are read by 1-based numbers, positions come back as byte offsets into the CP936 subject, and
 * RegexReplace rewrites the last subject with the last options. Each successful or failed run
 * replaces the previous state. The last test counts COM apartment entries to check that
 * construction, copy and destroy stay paired.
 */
#include "util/RegexMatcher.h"

#include "platform/CodePage.h"
#include "platform/ComApartment.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using runtime::Text;
using util::RegexMatcher;

namespace {

// CP936 bytes of a UTF-8 literal.
Text G(const char* utf8)
{
    // This converts a UTF-8 literal in the test source to the CP936 bytes the matcher takes and
    // returns.
    return platform::GbkFromUtf8(utf8);
}

// Match numbers start at 1 and end at RegexMatchCount() inclusive.
std::vector<Text> AllMatches(const RegexMatcher& matcher)
{
    std::vector<Text> texts;
    for (int n = 1; n <= matcher.RegexMatchCount(); ++n)
        texts.push_back(matcher.RegexMatchText(n));
    return texts;
}

// A sample record line ending in CR LF, shared by the angle-bracket and record-number cases.
const Text kRecordLine =
    G("[3]    姓名：【张三】  时间：{2030-01-01 10:05}   事件：（开会）  <等待执行>") + "\r\n";

struct ExecuteCase
{
    const char* name;
    Text pattern;
    Text subject;
    bool caseSensitive;
    bool global;
    std::vector<Text> expected;
};

} // namespace

TEST(RegexMatcher, ExecutesWithCaseLinesGreedinessAndGlobalOptions)
{
    const ExecuteCase cases[] = {
        {"case ignored when not asked", "abc", "ABC x abc", false, true, {"ABC", "abc"}},
        {"case sensitive", "abc", "ABC x abc", true, true, {"abc"}},
        {"dot stays within its line",
         G("\\【.*\\】"),
         G("【甲】\r\n【乙】\r\n"),
         true,
         true,
         {G("【甲】"), G("【乙】")}},
        {"greedy within a line", G("\\【.*\\】"), G("【甲】和【乙】\r\n"), true, true, {G("【甲】和【乙】")}},
        {"angle brackets are characters", "\\<.*\\>", kRecordLine, true, true, {G("<等待执行>")}},
        {"record number", "\\[\\d*\\]", kRecordLine + kRecordLine, true, true, {"[3]", "[3]"}},
        {"global false keeps the first", "\\d", "1 2 3", true, false, {"1"}},
        {"dot is a whole Chinese character", "^.$", G("癩"), true, true, {G("癩")}},
        // The trail byte of 癩 is "]", which must not be read as pattern syntax or as a match.
        {"trail bytes are no characters", "\\]", G("癩"), true, true, {}},
        {"no match", "xyz", "abc", true, true, {}},
    };
    for (const ExecuteCase& c : cases) {
        SCOPED_TRACE(c.name);
        RegexMatcher matcher;
        // Every case must run successfully, including the ones with no match; the fourth argument
        // keeps multiline on.
        EXPECT_TRUE(matcher.RegexExecute(c.pattern, c.subject, c.caseSensitive, true, c.global));
        EXPECT_EQ(AllMatches(matcher), c.expected);
        // The number one past the last match gives empty text, not an error.
        EXPECT_EQ(matcher.RegexMatchText(matcher.RegexMatchCount() + 1), "");
    }
}

TEST(RegexMatcher, InvalidPatternAndUnexecutedMatcherGiveEmptyResults)
{
    RegexMatcher fresh;
    EXPECT_EQ(fresh.RegexMatchCount(), 0);
    EXPECT_EQ(fresh.RegexMatchText(1), "");
    EXPECT_EQ(fresh.RegexSubmatchText(1, 1), "");
    EXPECT_EQ(fresh.RegexSubmatchCount(), 0);
    EXPECT_EQ(fresh.RegexPattern(), "");
    // A matcher that has never run has no subject, so a replace gives empty text.
    EXPECT_EQ(fresh.RegexReplace("x"), "");

    RegexMatcher invalid;
    EXPECT_FALSE(invalid.RegexExecute("(abc", "abc abc"));
    EXPECT_EQ(invalid.RegexMatchCount(), 0);
    EXPECT_EQ(invalid.RegexMatchText(1), "");
    EXPECT_EQ(invalid.RegexSubmatchCount(), 0);
    EXPECT_EQ(invalid.RegexReplace("x"), "");
    // The pattern was written to the expression before it failed to run.
    EXPECT_EQ(invalid.RegexPattern(), "(abc");
}

TEST(RegexMatcher, QuotePlaceholderStandsForADoubleQuoteOnlyWhenAsked)
{
    // This placeholder text is what the sixth argument of RegexExecute turns into a double quote.
    const Text quoteMark = G("#引号");
    const Text pattern = quoteMark + "(\\w*)" + quoteMark;
    const Text subject = "say \"hi\" and \"yo\"";

    RegexMatcher matcher;
    // With the sixth argument true, each placeholder is rewritten to a double quote before
    // compiling, so RegexPattern reports the rewritten pattern.
    ASSERT_TRUE(matcher.RegexExecute(pattern, subject, false, true, true, true));
    EXPECT_EQ(AllMatches(matcher), (std::vector<Text>{"\"hi\"", "\"yo\""}));
    EXPECT_EQ(matcher.RegexSubmatchText(2, 1), "yo");
    EXPECT_EQ(matcher.RegexPattern(), "\"(\\w*)\"");

    // By default the placeholder stays literal text and only matches itself.
    ASSERT_TRUE(matcher.RegexExecute(pattern, subject + " " + quoteMark + "x" + quoteMark));
    EXPECT_EQ(AllMatches(matcher), (std::vector<Text>{quoteMark + "x" + quoteMark}));
    EXPECT_EQ(matcher.RegexPattern(), pattern);
}

TEST(RegexMatcher, PositionsAreByteOffsetsIntoTheCp936Subject)
{
    RegexMatcher matcher;
    int position = 99;

    // One Chinese character before the match: UTF-16 offset 1, byte offset 2.
    ASSERT_TRUE(matcher.RegexExecute("abc", G("中abc")));
    EXPECT_EQ(matcher.RegexMatchText(1, &position), "abc");
    EXPECT_EQ(position, 2);

    // ASCII, an invalid byte, the one-byte euro sign and a Chinese character before the match.
    ASSERT_TRUE(matcher.RegexExecute("x", Text("a\xFF\x80") + G("中") + "x"));
    EXPECT_EQ(matcher.RegexMatchText(1, &position), "x");
    // The offset is 5: 'a', 0xFF and 0x80 take one byte each, and the Chinese character takes two.
    EXPECT_EQ(position, 5);

    // Case ignored: the position is still where the match stands.
    ASSERT_TRUE(matcher.RegexExecute("AB", G("中ab文AB")));
    EXPECT_EQ(matcher.RegexMatchText(2, &position), "AB");
    // In "中ab文AB" the bytes are 2 + 2 + 2 before "AB", so it stands at 6 and the first match "ab"
    // stands at 2.
    EXPECT_EQ(position, 6);
    EXPECT_EQ(matcher.RegexMatchText(1, &position), "ab");
    EXPECT_EQ(position, 2);

    // A group reports where it stands itself, not the first copy of its text inside the match.
    ASSERT_TRUE(matcher.RegexExecute(G("中(中)"), G("x中中")));
    EXPECT_EQ(matcher.RegexSubmatchText(1, 1, &position), G("中"));
    // "x" takes one byte and the first 中 two more, so the group's 中 stands at 3 rather than 1.
    EXPECT_EQ(position, 3);

    // No such match, no such group, a group that took no part: -1.
    ASSERT_TRUE(matcher.RegexExecute("(a)(b)?", "a"));
    // These cases are a second match that does not exist, a third group that does not exist, an
    // optional group that matched nothing, and match 0.
    for (auto [n, m] : {std::pair{2, 1}, std::pair{1, 3}, std::pair{1, 2}, std::pair{0, 1}}) {
        position = 99;
        matcher.RegexSubmatchText(n, m, &position);
        EXPECT_EQ(position, -1) << n << "," << m;
    }
    position = 99;
    matcher.RegexMatchText(0, &position);
    EXPECT_EQ(position, -1);
}

TEST(RegexMatcher, SubmatchCountsAndNumbersOutOfRange)
{
    RegexMatcher matcher;
    ASSERT_TRUE(matcher.RegexExecute("a+", "aa"));
    EXPECT_EQ(matcher.RegexSubmatchCount(), 0);
    EXPECT_EQ(matcher.RegexSubmatchText(1, 1), "");

    ASSERT_TRUE(matcher.RegexExecute("(a+)(b)?", "aa c"));
    // The group count is the pattern's two groups once a match exists; an unmatched optional group
    // gives "".
    EXPECT_EQ(matcher.RegexSubmatchCount(), 2);
    EXPECT_EQ(matcher.RegexSubmatchText(1, 1), "aa");
    EXPECT_EQ(matcher.RegexSubmatchText(1, 2), "");
    for (auto [n, m] :
         {std::pair{0, 1}, std::pair{1, 0}, std::pair{-1, 1}, std::pair{1, -1}, std::pair{2, 1}}) {
        EXPECT_EQ(matcher.RegexSubmatchText(n, m), "") << n << "," << m;
    }
    EXPECT_EQ(matcher.RegexMatchText(0), "");
    EXPECT_EQ(matcher.RegexMatchText(-1), "");

    ASSERT_TRUE(matcher.RegexExecute("(a+)(b)?", "c"));
    // With no match, the group count is 0 even though the pattern has groups.
    EXPECT_EQ(matcher.RegexSubmatchCount(), 0);
}

TEST(RegexMatcher, SecondExecutionReplacesTheWholeState)
{
    RegexMatcher matcher;
    // The first subject starts with a two-byte character, so its byte offsets differ from
    // character offsets.
    ASSERT_TRUE(matcher.RegexExecute("\\d", G("中1 2 3")));
    int position = 0;
    matcher.RegexMatchText(1, &position); // builds the byte offsets of the first subject
    EXPECT_EQ(position, 2);

    ASSERT_TRUE(matcher.RegexExecute("[a-z]+", "xy 1 zz"));
    EXPECT_EQ(matcher.RegexMatchCount(), 2);
    EXPECT_EQ(AllMatches(matcher), (std::vector<Text>{"xy", "zz"}));
    EXPECT_EQ(matcher.RegexMatchText(2, &position), "zz");
    // The offset 5 is counted in the new subject "xy 1 zz", not from the first subject's table.
    EXPECT_EQ(position, 5);
    EXPECT_EQ(matcher.RegexPattern(), "[a-z]+");
    // Global is on by default, so each of the two matches is replaced.
    EXPECT_EQ(matcher.RegexReplace("_"), "_ 1 _");

    EXPECT_FALSE(matcher.RegexExecute("[", "xy"));
    // A failed compile also drops the previous run's matches.
    EXPECT_EQ(matcher.RegexMatchCount(), 0);
}

TEST(RegexMatcher, ReplaceUsesTheLastSubjectOptionsAndGroups)
{
    RegexMatcher matcher;
    ASSERT_TRUE(matcher.RegexExecute(G("【(.*?)】"), G("【甲】与【乙】")));
    // The lazy group takes one name at a time, and $1 puts it back inside the new brackets.
    EXPECT_EQ(matcher.RegexReplace(G("<$1>")), G("<甲>与<乙>"));
    ASSERT_TRUE(matcher.RegexExecute(G("【(.*?)】"), G("【甲】与【乙】"), false, true, false));
    // With global off, only the first match is replaced, and "$$" gives one literal dollar sign.
    EXPECT_EQ(matcher.RegexReplace("$$"), G("$与【乙】"));
    // Tokens the matcher does not know are literal text; the subject is never lost.
    ASSERT_TRUE(matcher.RegexExecute("(\\d+)(x)?", G("价格 10 元")));
    EXPECT_EQ(matcher.RegexReplace("<$&>"), G("价格 <$&> 元"));
    EXPECT_EQ(matcher.RegexReplace("US$"), G("价格 US$ 元"));
    EXPECT_EQ(matcher.RegexReplace("$3"), G("价格 $3 元"));
    EXPECT_EQ(matcher.RegexReplace("$"), G("价格 $ 元"));
    // $1 gives "10", $2 gives "" because its group took no part, and the lone final "$" stays
    // literal.
    EXPECT_EQ(matcher.RegexReplace("$1$2$"), G("价格 10$ 元"));
}

TEST(RegexMatcher, LinesEndAtCrLfAtCrAndAtLf)
{
    RegexMatcher matcher;
    ASSERT_TRUE(matcher.RegexExecute("^\\w+$", "abc\r\ndef\r\n"));
    EXPECT_EQ(AllMatches(matcher), (std::vector<Text>{"abc", "def"}));
    ASSERT_TRUE(matcher.RegexExecute("^\\w+$", "abc\rdef\nghi"));
    EXPECT_EQ(AllMatches(matcher), (std::vector<Text>{"abc", "def", "ghi"}));
    ASSERT_TRUE(matcher.RegexExecute("^.*$", "abc\r\n"));
    // The CR of the CR LF pair is not part of the line's text.
    EXPECT_EQ(matcher.RegexMatchText(1), "abc");
}

TEST(RegexMatcher, AFinalLineEndStartsNoLineWhateverItsKind)
{
    // "^" matches at each line start; a line end at the very end of the subject starts no new
    // line. In "a\r\r\n" the lone CR ends line "a" and the CR LF ends an empty second line, so
    // there are 2 starts.
    const struct
    {
        Text subject;
        int starts;
        Text replaced;
    } cases[] = {
        {"a\r", 1, "#a\r"},
        {"a\n", 1, "#a\n"},
        {"a\r\n", 1, "#a\r\n"},
        {"a\rb", 2, "#a\r#b"},
        {"a\r\nb\n", 2, "#a\r\n#b\n"},
        {"a\r\r\n", 2, "#a\r#\r\n"},
    };
    RegexMatcher matcher;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subject);
        ASSERT_TRUE(matcher.RegexExecute("^", c.subject));
        EXPECT_EQ(matcher.RegexMatchCount(), c.starts);
        EXPECT_EQ(matcher.RegexReplace("#"), c.replaced);
    }
}

// Both the inline option group and the \c^ escape contain a caret. Each must compile and match the
// same with multiline on or off. \c^ names control byte 0x1E, so it matches that byte and not the
// caret beside it.
TEST(RegexMatcher, OptionSettingsAndEscapesHoldingACaretCompileInEitherMode)
{
    const struct
    {
        Text pattern;
        Text subject;
        std::vector<Text> expected;
    } cases[] = {
        {"(?^)a", "a A", {"a"}},
        {"(?^i)a", "a A", {"a", "A"}},
        {"\\c^", "\x1E^", {"\x1E"}},
    };
    RegexMatcher matcher;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        for (const bool multiline : {true, false}) {
            ASSERT_TRUE(matcher.RegexExecute(c.pattern, c.subject, true, multiline)) << multiline;
            EXPECT_EQ(AllMatches(matcher), c.expected) << multiline;
        }
    }
}

TEST(RegexMatcher, MatchesGiveBackTheSubjectsOwnBytesValidCp936OrNot)
{
    // A lone 0xFF, an undefined or user-defined pair, the euro byte, a lead byte before a line feed and a
    // lead byte before a byte that cannot trail.
    const Text odd = Text("\xFF\xA2\xA0\x80\xB0\n") + "\xFE\xFF";
    // Two Chinese characters separate the two copies of the odd bytes, so offsets must count valid
    // pairs and odd single bytes alike.
    const Text subject = G("甲") + "<" + odd + ">" + G("乙") + "<" + odd + ">";
    RegexMatcher matcher;
    ASSERT_TRUE(matcher.RegexExecute("<([^>]*)>", subject));
    ASSERT_EQ(matcher.RegexMatchCount(), 2);
    int position = -1;
    EXPECT_EQ(matcher.RegexMatchText(1, &position), "<" + odd + ">");
    // The first match starts right after the two-byte 甲.
    EXPECT_EQ(position, 2);
    EXPECT_EQ(matcher.RegexSubmatchText(2, 1, &position), odd);
    // The offset adds 甲 (2), "<" (1), the odd bytes, ">" (1), 乙 (2) and "<" (1): 2 + 1 + 8 + 1 + 2
    // + 1 = 15.
    EXPECT_EQ(position, static_cast<int>(2 + odd.size() + 2 + 2 + 1));
    EXPECT_EQ(matcher.RegexReplace("[$1]"), G("甲") + "[" + odd + "]" + G("乙") + "[" + odd + "]");
    // A lead byte without its trail byte reaches the engine as '?'.
    ASSERT_TRUE(matcher.RegexExecute("\\?", "a\x81"
                                            "1?"));
    // The literal is split so the hex escape ends at 0x81 and the '1' that follows stays a
    // separate character. The match gives back the subject's own 0x81 byte, not '?'.
    EXPECT_EQ(AllMatches(matcher), (std::vector<Text>{"\x81", "?"}));

    // Every character counts once for the dot, a pair as one; the lead byte before the line feed is one.
    ASSERT_TRUE(matcher.RegexExecute(".", odd));
    EXPECT_EQ(AllMatches(matcher), (std::vector<Text>{"\xFF", "\xA2\xA0", "\x80", "\xB0", "\xFE", "\xFF"}));
    // The pattern is kept as given, odd bytes and all.
    ASSERT_TRUE(matcher.RegexExecute(Text("\xFF|") + "\xA2\xA0", odd));
    EXPECT_EQ(matcher.RegexPattern(), Text("\xFF|") + "\xA2\xA0");
}

TEST(RegexMatcher, AResourceLimitFailsTheExecutionAndSaysWhy)
{
    RegexMatcher matcher;
    EXPECT_TRUE(matcher.RegexExecute("a", "a"));
    EXPECT_EQ(matcher.RegexErrorText(), "");
    // The nested quantifier against 40 'a' bytes and a '!' that blocks the end makes the engine
    // hit its resource limit, so the run fails, keeps no matches and sets the error text.
    EXPECT_FALSE(matcher.RegexExecute("(a+)+$", Text(40, 'a') + "!"));
    EXPECT_NE(matcher.RegexErrorText(), "");
    EXPECT_EQ(matcher.RegexMatchCount(), 0);
    EXPECT_TRUE(matcher.RegexExecute("(a+)+$", "aaa!"));
    // The short subject finishes within the limit: the run succeeds with no match and clears the
    // earlier error text.
    EXPECT_EQ(matcher.RegexMatchCount(), 0);
    EXPECT_EQ(matcher.RegexErrorText(), "");
    // A compile error also sets the error text.
    EXPECT_FALSE(matcher.RegexExecute("(", "("));
    EXPECT_NE(matcher.RegexErrorText(), "");
}

TEST(RegexMatcher, CopiesShareResultsAndEveryMatcherPairsItsApartmentEntry)
{
    const int before = platform::ComApartmentCount();
    {
        // The optional lets the source be destroyed part-way through the scope while the copy
        // lives on.
        std::optional<RegexMatcher> source(std::in_place);
        EXPECT_EQ(platform::ComApartmentCount(), before + 1);
        ASSERT_TRUE(source->RegexExecute("(b)", "abcb"));
        RegexMatcher copy = RegexMatcher::RegexCopy(*source);
        // The copy holds its own apartment entry, so the count rises by one more.
        EXPECT_EQ(platform::ComApartmentCount(), before + 2);
        source.reset();
        EXPECT_EQ(platform::ComApartmentCount(), before + 1);
        // The copy keeps the matches, groups, pattern and subject after the source is gone.
        EXPECT_EQ(copy.RegexMatchCount(), 2);
        EXPECT_EQ(copy.RegexSubmatchText(2, 1), "b");
        EXPECT_EQ(copy.RegexPattern(), "(b)");
        EXPECT_EQ(copy.RegexReplace("x"), "axcx");

        // An explicit destroy leaves once; the destructor does not leave again.
        copy.RegexDestroy();
        EXPECT_EQ(platform::ComApartmentCount(), before);
        EXPECT_EQ(copy.RegexMatchCount(), 0);
    }
    // When the destroyed copy goes out of scope, its destructor does not lower the count a second
    // time.
    EXPECT_EQ(platform::ComApartmentCount(), before);
}
