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
    // "^" and "$" also match at line feeds inside the subject.
    bool multiline = false;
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

// A compiled regular expression over UTF-16 text (PCRE2, 16-bit, UTF mode) with ECMAScript-like rules:
// the dot never matches a line feed, "$" matches at the very end only (or before a line feed in multi-line
// mode), \d and \w are ASCII, a backslash before any punctuation (also full-width) stands for that character,
// and quantifiers are greedy unless the pattern says otherwise. Subjects may hold lone surrogates.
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
    // nullopt when the pattern is invalid or the matcher gives up (resource limits).
    std::optional<std::vector<RegexMatch>> FindAll(std::u16string_view subject, bool global = true) const;

    // The first match at or after `start`; nullopt when there is none or the search fails.
    std::optional<RegexMatch> FindFirst(std::u16string_view subject, std::size_t start = 0) const;

    // The subject with its matches (all, or the first) replaced. In the replacement "$n" and "${n}" stand
    // for group n ($0 the whole match), "$$" for "$"; a group that took no part gives "". nullopt when the
    // pattern is invalid, the replacement is malformed or the matcher gives up.
    std::optional<std::u16string> Replace(std::u16string_view subject, std::u16string_view replacement,
                                          bool global = true) const;

  private:
    struct Code;
    std::u16string pattern_;
    RegexFlags flags_;
    std::u16string error_;
    Code* code_ = nullptr;
};

} // namespace platform
