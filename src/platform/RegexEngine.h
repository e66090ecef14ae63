#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Options of a compiled expression.
struct RegexFlags
{
    bool ignoreCase = false;
    // "^" and "$" also match at line starts and ends inside the subject: CR LF, a lone CR and a lone LF each
    // end a line, and a line end at the very end of the subject starts no further line.
    bool multiline = false;
};

// Why a search gave no result.
struct RegexError
{
    enum class Kind {
        None,           // the search ran; finding nothing is no error
        InvalidPattern, // the pattern did not compile
        ResourceLimit,  // the matcher gave up (match, depth or heap limit): the answer is unknown
        Other
    };
    Kind kind = Kind::None;
    std::u16string message; // the engine's own words, empty for None
};

// One capturing group of a match; offsets count UTF-16 code units from the start of the subject.
struct RegexGroup
{
    bool matched = false; // false: the group took no part in the match
    std::size_t offset = 0;
    std::u16string text;
};

// One match: offsets in UTF-16 code units, one group entry per capturing group of the pattern.
struct RegexMatch
{
    std::size_t offset = 0;
    std::u16string text;
    std::vector<RegexGroup> groups;
};

// One piece of a replacement text: a run of its own characters, or a group of the match (0: the whole match).
struct ReplacementPiece
{
    bool isGroup = false;
    std::size_t offset = 0; // literal: where the run starts in the replacement
    std::size_t length = 0; // literal: its length
    std::size_t group = 0;
};

// Reads a replacement text: "$n" and "$nn" stand for group n (1..groupCount; the longer number when both
// exist), "$0" for the whole match, "${n}" for group n (0..groupCount), "$$" for "$". Everything else stays
// literal, also a "$" that starts no token and a token naming a group the pattern lacks. Works on UTF-16 as
// well as on CP936 bytes, whose trail bytes are never "$", digits or "{".
template <typename Char>
std::vector<ReplacementPiece> ParseReplacement(std::basic_string_view<Char> replacement,
                                               std::size_t groupCount)
{
    std::vector<ReplacementPiece> pieces;
    auto literal = [&pieces](std::size_t offset, std::size_t length) {
        if (length == 0)
            return;
        if (!pieces.empty() && !pieces.back().isGroup &&
            pieces.back().offset + pieces.back().length == offset)
            pieces.back().length += length;
        else
            pieces.push_back({false, offset, length, 0});
    };
    auto digit = [&replacement](std::size_t at) -> int {
        return at < replacement.size() && replacement[at] >= Char('0') && replacement[at] <= Char('9')
                   ? static_cast<int>(replacement[at] - Char('0'))
                   : -1;
    };
    std::size_t i = 0;
    while (i < replacement.size()) {
        if (replacement[i] != Char('$') || i + 1 == replacement.size()) {
            literal(i, 1);
            ++i;
            continue;
        }
        const Char next = replacement[i + 1];
        if (next == Char('$')) {
            literal(i, 1);
            i += 2;
            continue;
        }
        if (const int first = digit(i + 1); first >= 0) {
            const int second = digit(i + 2);
            const std::size_t two = second >= 0 ? static_cast<std::size_t>(first * 10 + second) : 0;
            if (two >= 1 && two <= groupCount) {
                pieces.push_back({true, 0, 0, two});
                i += 3;
            } else if (static_cast<std::size_t>(first) <= groupCount) {
                pieces.push_back({true, 0, 0, static_cast<std::size_t>(first)});
                i += 2;
            } else {
                literal(i, 1);
                ++i;
            }
            continue;
        }
        if (next == Char('{')) {
            std::size_t end = i + 2;
            std::size_t number = 0;
            while (digit(end) >= 0 && number <= groupCount) {
                number = number * 10 + static_cast<std::size_t>(digit(end));
                ++end;
            }
            if (end > i + 2 && end < replacement.size() && replacement[end] == Char('}') &&
                number <= groupCount) {
                pieces.push_back({true, 0, 0, number});
                i = end + 1;
                continue;
            }
        }
        literal(i, 1);
        ++i;
    }
    return pieces;
}

// A compiled regular expression over UTF-16 text (PCRE2, 16-bit, UTF mode, JIT-compiled where the machine
// allows) with ECMAScript-like rules: the dot never matches a line feed, "$" matches at the very end only
// (or at a line end in multi-line mode), \d and \w are ASCII, a backslash before any punctuation (also
// full-width) stands for that character, and quantifiers are greedy unless the pattern says otherwise.
// Subjects may hold lone surrogates: each is one character that only the dot and negated classes match.
// Every search checks its subject once and runs in time that grows with the subject, not with the subject
// times the number of matches.
class RegexEngine
{
  public:
    // An engine whose pattern failed to compile: IsValid() is false and every search fails.
    RegexEngine(std::u16string_view pattern, RegexFlags flags);
    ~RegexEngine();
    RegexEngine(const RegexEngine&) = delete;
    RegexEngine& operator=(const RegexEngine&) = delete;

    bool IsValid() const { return code_ != nullptr; }
    const std::u16string& Pattern() const { return pattern_; }
    RegexFlags Flags() const { return flags_; }
    // The compiler's message for an invalid pattern (UTF-16), empty for a valid one.
    const std::u16string& ErrorText() const { return error_; }
    // Number of capturing groups; 0 for an invalid pattern.
    std::size_t GroupCount() const;

    // Non-overlapping matches from left to right (all, or only the first when `global` is false).
    // An empty match never repeats at the same place: the search goes on one character further.
    // nullopt when the search failed (invalid pattern, resource limit), never for finding nothing; `error`
    // says why.
    std::optional<std::vector<RegexMatch>> FindAll(std::u16string_view subject, bool global = true,
                                                   RegexError* error = nullptr) const;

    // The first match at or after `start`; nullopt when there is none (error kind None) or the search
    // failed (error says why).
    std::optional<RegexMatch> FindFirst(std::u16string_view subject, std::size_t start = 0,
                                        RegexError* error = nullptr) const;

    // The subject with its matches (all, or the first) replaced; the replacement is read by
    // ParseReplacement. nullopt only when the search failed.
    std::optional<std::u16string> Replace(std::u16string_view subject, std::u16string_view replacement,
                                          bool global = true, RegexError* error = nullptr) const;

  private:
    struct Code;
    RegexError Failure(int code) const;

    std::u16string pattern_;
    RegexFlags flags_;
    std::u16string error_;
    Code* code_ = nullptr;
};

} // namespace platform
