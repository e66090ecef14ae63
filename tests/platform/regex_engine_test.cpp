/*
 * Checks the RegexEngine wrapper over UTF-16 text: which matches FindAll, FindFirst and Replace
 * report, at which offsets, and how errors are told apart from finding nothing. The flags pair is
 * given as {ignore case, multi-line}, as the case pairs that differ in only one of them show.
 * Offsets and lengths count UTF-16 code units, so a character outside the Basic Multilingual Plane
 * takes two, and unpaired surrogates are searched past rather than rejected. Many cases use CR, LF
 * and CR LF line ends, because the dot and the multi-line anchors treat them differently.
 */
#include "platform/RegexEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using platform::RegexEngine;
using platform::RegexFlags;
using platform::RegexMatch;

namespace {

// Match texts in order, so a whole result list compares in one EXPECT_EQ.
std::vector<std::u16string> Texts(const std::vector<RegexMatch>& matches)
{
    std::vector<std::u16string> texts;
    for (const RegexMatch& match : matches)
        texts.push_back(match.text);
    return texts;
}

// Start offsets of the matches, in UTF-16 units.
std::vector<std::size_t> Offsets(const std::vector<RegexMatch>& matches)
{
    std::vector<std::size_t> offsets;
    for (const RegexMatch& match : matches)
        offsets.push_back(match.offset);
    return offsets;
}

// One row of the table test: pattern, flags and subject in, every match text expected out, with a
// name for SCOPED_TRACE.
struct FindCase
{
    const char* name;
    std::u16string pattern;
    RegexFlags flags;
    std::u16string subject;
    std::vector<std::u16string> expected;
};

} // namespace

TEST(RegexEngine, FindsAllMatchesWithTheSyntaxTheRecordsRelyOn)
{
    // In these rows the dot stops at LF but not at CR, so a CR LF line keeps its CR inside a
    // greedy match; \d takes only ASCII digits, so the fullwidth three is skipped; with multi-line
    // on, LF, a lone CR and CR LF each end a line for the anchors, and a greedy ".+" runs through
    // a lone CR up to the CR LF; an empty subject still gives one empty match for "a*".
    const FindCase cases[] = {
        {"dot stops at line feed",
         u"\\【.*\\】",
         {false, true},
         u"【甲】\n【乙】\r\n",
         {u"【甲】", u"【乙】"}},
        {"greedy within a line", u"\\【.*\\】", {false, true}, u"【甲】和【乙】x", {u"【甲】和【乙】"}},
        {"lazy when asked", u"\\【.*?\\】", {false, true}, u"【甲】和【乙】", {u"【甲】", u"【乙】"}},
        {"dot matches carriage return", u"<.*", {false, true}, u"<等待执行>\r\n<", {u"<等待执行>\r", u"<"}},
        {"escaped angle brackets are characters",
         u"\\<.*\\>",
         {false, true},
         u"事件）  <等待执行>\r\n",
         {u"<等待执行>"}},
        {"digits are ASCII only", u"\\[\\d*\\]", {false, true}, u"[12][３][]", {u"[12]", u"[]"}},
        {"case differs", u"abc", {false, true}, u"ABC abc", {u"abc"}},
        {"case ignored", u"abc", {true, true}, u"ABC abc", {u"ABC", u"abc"}},
        {"anchors per line", u"^\\w+$", {false, true}, u"one\ntwo", {u"one", u"two"}},
        {"anchors at CR LF", u"^\\w+$", {false, true}, u"abc\r\ndef\r\n", {u"abc", u"def"}},
        {"anchors at a lone CR", u"^\\w+$", {false, true}, u"abc\rdef", {u"abc", u"def"}},
        {"a line never ends inside CR LF", u"^.+$", {false, true}, u"a\rb\r\nc", {u"a\rb", u"c"}},
        {"anchors on the whole subject", u"^\\w+$", {false, false}, u"one\ntwo", {}},
        {"dollar at the very end only", u"a$", {false, false}, u"a\n", {}},
        {"unicode escape", u"\\u4E2D", {false, false}, u"中文", {u"中"}},
        {"no match", u"xyz", {false, true}, u"abc", {}},
        {"empty subject", u"a*", {false, true}, u"", {u""}},
    };
    for (const FindCase& c : cases) {
        // Adds the case name to any failure reported inside this iteration.
        SCOPED_TRACE(c.name);
        RegexEngine engine(c.pattern, c.flags);
        ASSERT_TRUE(engine.IsValid());
        const auto matches = engine.FindAll(c.subject);
        ASSERT_TRUE(matches.has_value());
        EXPECT_EQ(Texts(*matches), c.expected);
    }
}

TEST(RegexEngine, EmptyMatchesAdvanceByWholeCharacters)
{
    // U+1F600 is a surrogate pair: an empty match never lands between its halves.
    RegexEngine engine(u"x*", {});
    // Units: a at 0, the pair at 1 and 2, x at 3 and 4, end at 5; hence offsets 0, 1, 3 and 5,
    // with 2 skipped.
    const std::u16string subject = u"a\U0001F600xx";
    const auto matches = engine.FindAll(subject);
    ASSERT_TRUE(matches.has_value());
    EXPECT_EQ(Texts(*matches), (std::vector<std::u16string>{u"", u"", u"xx", u""}));
    EXPECT_EQ(Offsets(*matches), (std::vector<std::size_t>{0, 1, 3, 5}));
}

TEST(RegexEngine, OffsetsCountUtf16UnitsAndGlobalFalseStopsAtTheFirst)
{
    RegexEngine engine(u"b", {});
    // 中 is one unit at 0, b at 1, the emoji two units at 2 and 3, and b at 4.
    const auto all = engine.FindAll(u"中b\U0001F600b");
    ASSERT_TRUE(all.has_value());
    EXPECT_EQ(Offsets(*all), (std::vector<std::size_t>{1, 4}));
    // false as the second argument stops after the first match.
    const auto first = engine.FindAll(u"中b\U0001F600b", false);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(Offsets(*first), (std::vector<std::size_t>{1}));

    // The second argument is a start offset in units: from 2 the next b is at 4, while in the
    // two-unit "中b" nothing is left from 2, nor from 99 past the end.
    const auto from = engine.FindFirst(u"中b\U0001F600b", 2);
    ASSERT_TRUE(from.has_value());
    EXPECT_EQ(from->offset, 4u);
    EXPECT_FALSE(engine.FindFirst(u"中b", 2).has_value());
    EXPECT_FALSE(engine.FindFirst(u"中b", 99).has_value());
}

TEST(RegexEngine, CrLfIsOneLineEndForTheAnchors)
{
    // "$" stands before CR LF, never between its two halves; "^" after it.
    RegexEngine dollar(u"$", {false, true});
    // Units: a0, CR1, LF2, b3, CR4, c5, LF6, d7, end 8. "$" comes before CR LF at 1 but not at 2,
    // and "^" after it at 3 but not at 2.
    const auto ends = dollar.FindAll(u"a\r\nb\rc\nd");
    ASSERT_TRUE(ends.has_value());
    EXPECT_EQ(Offsets(*ends), (std::vector<std::size_t>{1, 4, 6, 8}));
    RegexEngine caret(u"^", {false, true});
    const auto starts = caret.FindAll(u"a\r\nb\rc\nd");
    ASSERT_TRUE(starts.has_value());
    EXPECT_EQ(Offsets(*starts), (std::vector<std::size_t>{0, 3, 5, 7}));
}

TEST(RegexEngine, ALineEndAtTheEndOfTheSubjectCountsAlikeWhateverItsKind)
{
    // As the library does for a line feed: "^" starts no line after a final line end, "$" stands before
    // every line end and at the very end.
    const struct
    {
        std::u16string subject;
        std::vector<std::size_t> starts;
        std::vector<std::size_t> ends;
    } cases[] = {
        {u"a\n", {0}, {1, 2}},         {u"a\r", {0}, {1, 2}},         {u"a\r\n", {0}, {1, 3}},
        {u"a\n\n", {0, 2}, {1, 2, 3}}, {u"a\r\r", {0, 2}, {1, 2, 3}}, {u"a\r\r\n", {0, 2}, {1, 2, 4}},
        {u"\r", {0}, {0, 1}},          {u"\r\n", {0}, {0, 2}},        {u"", {0}, {0}},
    };
    // For "a\r\n" the ends are 1 and 3, before the pair and at the very end but never at 2 inside
    // it; no "^" follows a final line end, so a subject with one line end has a single start.
    RegexEngine caret(u"^", {false, true});
    RegexEngine dollar(u"$", {false, true});
    for (const auto& c : cases) {
        // SCOPED_TRACE takes a narrow string; these subjects are ASCII, so copying each unit into
        // a char keeps them readable.
        SCOPED_TRACE(std::string(c.subject.begin(), c.subject.end()));
        const auto starts = caret.FindAll(c.subject);
        ASSERT_TRUE(starts.has_value());
        EXPECT_EQ(Offsets(*starts), c.starts);
        const auto ends = dollar.FindAll(c.subject);
        ASSERT_TRUE(ends.has_value());
        EXPECT_EQ(Offsets(*ends), c.ends);
        // Builds the expected Replace result by hand, a "#" before each unit at a start offset;
        // the loop runs to size() inclusive so a start at the very end would get its mark too.
        std::u16string marked;
        for (std::size_t at = 0; at <= c.subject.size(); ++at) {
            if (std::find(c.starts.begin(), c.starts.end(), at) != c.starts.end())
                marked += u'#';
            if (at < c.subject.size())
                marked += c.subject[at];
        }
        // Replacing each empty "^" match with "#" must put marks at exactly the offsets FindAll
        // reported.
        EXPECT_EQ(caret.Replace(c.subject, u"#"), marked);
    }
}

TEST(RegexEngine, OnlyAnchorsTakeTheMultiLineMeaning)
{
    // A "^" or "$" that is an option setting, part of an escape, a class member, quoted or in a callout text
    // means in multi-line mode what it means in single-line mode.
    const struct
    {
        std::u16string pattern;
        std::u16string subject;
        std::vector<std::u16string> expected;
    } cases[] = {
        {u"(?^)a", u"a\nA", {u"a"}},    {u"(?^i)a", u"a\nA", {u"a", u"A"}}, {u"x(?^i:a)", u"xA", {u"xA"}},
        {u"\\c^", u"\x1E^", {u"\x1E"}}, {u"\\c$", u"d$", {u"d"}},           {u"[$^]", u"^a$", {u"^", u"$"}},
        {u"[^^]", u"^a", {u"a"}},       {u"[[:^alpha:]]", u"a1", {u"1"}},   {u"\\^\\$", u"^$", {u"^$"}},
        {u"\\Q^$\\E", u"^$", {u"^$"}},  {u"(?C^x^^y^)a", u"a", {u"a"}},     {u"(?C{^})a", u"a", {u"a"}},
        {u"(?#^)a", u"a", {u"a"}},      {u"[\\c]^]", u"^", {u"^"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern.begin(), c.pattern.end()));
        // Each pattern is built with multi-line off and on and must find the same texts both
        // times; for example "\c^" names the control character 0x1E in either mode, so its "^" is
        // never read as an anchor.
        for (const bool multiline : {false, true}) {
            RegexEngine engine(c.pattern, {false, multiline});
            ASSERT_TRUE(engine.IsValid()) << multiline;
            const auto matches = engine.FindAll(c.subject);
            ASSERT_TRUE(matches.has_value());
            EXPECT_EQ(Texts(*matches), c.expected) << multiline;
        }
    }
}

TEST(RegexEngine, GroupsReportTextOffsetAndWhetherTheyTookPart)
{
    RegexEngine engine(u"(a+)(b)?(c)", {});
    // The group count comes from the pattern alone, before any search.
    EXPECT_EQ(engine.GroupCount(), 3u);
    const auto matches = engine.FindAll(u"xaac abc");
    ASSERT_TRUE(matches.has_value());
    ASSERT_EQ(matches->size(), 2u);
    // In "xaac abc" the first match starts at 1: group 1 is "aa" at 1, group 2 takes no part,
    // group 3 is "c" at 3.
    const RegexMatch& m = (*matches)[0];
    EXPECT_EQ(m.text, u"aac");
    ASSERT_EQ(m.groups.size(), 3u);
    EXPECT_TRUE(m.groups[0].matched);
    EXPECT_EQ(m.groups[0].text, u"aa");
    EXPECT_EQ(m.groups[0].offset, 1u);
    // A group that took no part reports matched false with empty text; the flag tells it apart
    // from a group that matched an empty string.
    EXPECT_FALSE(m.groups[1].matched);
    EXPECT_EQ(m.groups[1].text, u"");
    EXPECT_TRUE(m.groups[2].matched);
    EXPECT_EQ(m.groups[2].offset, 3u);
    const RegexMatch& second = (*matches)[1];
    // The second match "abc" starts at 5, and here group 2 matched "b" at 6.
    EXPECT_EQ(second.offset, 5u);
    EXPECT_TRUE(second.groups[1].matched);
    EXPECT_EQ(second.groups[1].offset, 6u);
}

TEST(RegexEngine, InvalidPatternsFailEverySearch)
{
    // Each pattern fails to compile: an open group, an unfinished class, a repeat range whose
    // minimum exceeds its maximum, and a quantifier with nothing before it.
    for (const std::u16string pattern : {u"(abc", u"[a-", u"a{2,1}", u"*"}) {
        RegexEngine engine(pattern, {});
        EXPECT_FALSE(engine.IsValid());
        EXPECT_FALSE(engine.ErrorText().empty());
        // An invalid engine reports no groups and returns no value from any search, yet keeps its
        // pattern and an error text.
        EXPECT_EQ(engine.GroupCount(), 0u);
        EXPECT_FALSE(engine.FindAll(u"abc").has_value());
        EXPECT_FALSE(engine.FindFirst(u"abc").has_value());
        EXPECT_FALSE(engine.Replace(u"abc", u"x").has_value());
        EXPECT_EQ(engine.Pattern(), pattern);
    }
}

TEST(RegexEngine, ReplaceExpandsGroupsAndHonoursGlobal)
{
    RegexEngine engine(u"(\\w)(\\d)?", {});
    // Group 2 is optional, so "a1 b" gives the matches "a1" and "b"; for "b" the $2 reference
    // expands to nothing, and "$$" gives one dollar.
    EXPECT_EQ(engine.Replace(u"a1 b", u"<$1|$2|$$>"), u"<a|1|$> <b||$>");
    // With global false only "a1" is replaced, by group 1 "a", leaving " b".
    EXPECT_EQ(engine.Replace(u"a1 b", u"${1}", false), u"a b");
    // An empty subject gives no match here, so the result is empty rather than "x".
    EXPECT_EQ(engine.Replace(u"", u"x"), u"");
    // A result much longer than the subject.
    const std::u16string longReplacement(1000, u'z');
    // Both single-character matches become 1000 units each: 2 × 1000 = 2000.
    EXPECT_EQ(engine.Replace(u"ab", longReplacement)->size(), 2000u);
}

TEST(RegexEngine, ReplacementTokensTheEngineDoesNotKnowStayLiteral)
{
    // Two groups matching "ab" in "x ab y"; every case replaces that one match.
    RegexEngine engine(u"(\\w)(\\w)", {});
    const struct
    {
        std::u16string replacement;
        std::u16string expected;
    } cases[] = {
        {u"<$&>", u"x <$&> y"}, {u"US$", u"x US$ y"},   {u"$3", u"x $3 y"},       {u"$", u"x $ y"},
        {u"${", u"x ${ y"},     {u"${x}", u"x ${x} y"}, {u"${3}", u"x ${3} y"},   {u"${2", u"x ${2 y"},
        {u"$$", u"x $ y"},      {u"$0", u"x ab y"},     {u"${2}${1}", u"x ba y"}, {u"$12", u"x a2 y"},
        {u"$`$'", u"x $`$' y"}, {u"$2$1$", u"x ba$ y"},
    };
    // Unknown references stay as written: $&, $` and $', a group number above 2, "${x}" and an
    // unclosed "${". "$$" becomes one dollar, "$0" is the whole match, and "$12" reads as group 1
    // followed by the digit 2 because there is no group 12.
    for (const auto& c : cases) {
        const auto replaced = engine.Replace(u"x ab y", c.replacement);
        ASSERT_TRUE(replaced.has_value());
        EXPECT_EQ(*replaced, c.expected);
    }
    // Two-digit group numbers where the pattern has that many groups.
    RegexEngine many(u"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)", {});
    // With twelve groups "$12" is group 12, "l", and "$11" is "k", so two digits are read when
    // that group exists.
    EXPECT_EQ(many.Replace(u"abcdefghijkl", u"$12$11$1"), u"lka");
}

TEST(RegexEngine, InvalidUtf16InTheSubjectDoesNotStopTheSearch)
{
    // An unpaired high surrogate at 1 and an unpaired low one at 3; the search still reports a at
    // 0 and b at 2.
    const std::u16string subject = std::u16string(u"a") + char16_t(0xD800) + u"b" + char16_t(0xDC00);
    RegexEngine engine(u"[ab]", {});
    const auto matches = engine.FindAll(subject);
    ASSERT_TRUE(matches.has_value());
    EXPECT_EQ(Offsets(*matches), (std::vector<std::size_t>{0, 2}));
}

TEST(RegexEngine, AResourceLimitIsAnErrorNeverNoMatch)
{
    // The nested repetition on 40 a's followed by "!" can only fail after trying very many ways to
    // split the run, which runs into the engine's limit.
    RegexEngine engine(u"(a+)+$", {});
    const std::u16string subject = std::u16string(40, u'a') + u"!";
    platform::RegexError error;
    EXPECT_FALSE(engine.FindAll(subject, true, &error).has_value());
    EXPECT_EQ(error.kind, platform::RegexError::Kind::ResourceLimit);
    EXPECT_FALSE(error.message.empty());

    // The error output is reset to {} before each reuse so a kind left from the last call cannot
    // pass the next check.
    error = {};
    EXPECT_FALSE(engine.FindFirst(subject, 0, &error).has_value());
    EXPECT_EQ(error.kind, platform::RegexError::Kind::ResourceLimit);
    error = {};
    EXPECT_FALSE(engine.Replace(subject, u"x", true, &error).has_value());
    EXPECT_EQ(error.kind, platform::RegexError::Kind::ResourceLimit);

    // A search that simply finds nothing says so.
    error = {};
    // With no "a" at all FindFirst returns no value with kind None, while FindAll returns an empty
    // list.
    EXPECT_FALSE(engine.FindFirst(u"!!!", 0, &error).has_value());
    EXPECT_EQ(error.kind, platform::RegexError::Kind::None);
    const auto none = engine.FindAll(u"!!!", true, &error);
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->empty());
    EXPECT_EQ(error.kind, platform::RegexError::Kind::None);

    // An unparsable pattern reports InvalidPattern through the same output.
    RegexEngine invalid(u"(", {});
    EXPECT_FALSE(invalid.FindAll(u"(", true, &error).has_value());
    EXPECT_EQ(error.kind, platform::RegexError::Kind::InvalidPattern);
}

TEST(RegexEngine, LongSubjectsAndDeepRepetitionsMatchWhole)
{
    // Far beyond what a small matcher stack holds; the whole subject is one match.
    std::u16string subject;
    // Every piece is two units, an "ab" or one surrogate pair, so the subject is 400000 units
    // long.
    for (int i = 0; i < 200000; ++i)
        subject += i % 3 ? u"ab" : u"\U0001F600";
    // The one match must cover all of it, anchored at both ends.
    RegexEngine engine(u"^(?:ab|\U0001F600)*$", {});
    const auto matches = engine.FindAll(subject);
    ASSERT_TRUE(matches.has_value());
    ASSERT_EQ(matches->size(), 1u);
    EXPECT_EQ((*matches)[0].text.size(), subject.size());

    // Many matches over a long subject with invalid UTF-16 in it.
    std::u16string lines;
    for (int i = 0; i < 100000; ++i)
        lines += std::u16string(u"[") + char16_t(0xDC00) + u"x]\r\n";
    // The dot takes the lone surrogate as one character, and with multi-line on "$" matches before
    // each CR LF.
    RegexEngine record(u"^\\[.x\\]$", {false, true});
    const auto records = record.FindAll(lines);
    ASSERT_TRUE(records.has_value());
    ASSERT_EQ(records->size(), 100000u);
    EXPECT_EQ((*records)[99999].offset, 99999u * 6);
    EXPECT_EQ((*records)[99999].text, std::u16string(u"[") + char16_t(0xDC00) + u"x]");
}
