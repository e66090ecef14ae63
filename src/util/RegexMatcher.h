#pragma once

#include "runtime/Types.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class RegexEngine;
struct RegexMatch;
} // namespace platform

namespace util {

// A regular-expression matcher over CP936 texts. Patterns match characters, not bytes: each character of
// the text (a double-byte pair, or one byte) is one character for the engine, and a byte that is no valid
// CP936 character (a lead byte without its trail byte) reaches the engine as '?', as the program's CP936
// conversion gives it, so "\?" in a pattern matches it. Every text a matcher gives back is cut from the
// subject's own bytes, so nothing is lost to conversion. One execution's state (expression, matches,
// subject) is kept until the next execution. Creation enters the thread's COM apartment count once and
// destruction leaves it once. A matcher belongs to the thread that created it.
class RegexMatcher
{
  public:
    // RegexInit: no expression, no matches, no subject.
    RegexMatcher();
    // RegexCopy: shares the source's expression and matches, copies its subject.
    RegexMatcher(const RegexMatcher& source);
    RegexMatcher& operator=(const RegexMatcher&) = delete;
    ~RegexMatcher();

    static RegexMatcher RegexCopy(const RegexMatcher& source) { return RegexMatcher(source); }

    // Compiles `pattern` and finds its matches in `subject`. With `quotePlaceholder` every "#引号" in the
    // pattern stands for a double quote. True when the execution produced a match collection (also an
    // empty one); false when it failed: an invalid pattern, or an engine that gave up on the subject (its
    // match, depth or heap limit), after which counts are 0, texts "" and RegexErrorText says why.
    bool RegexExecute(const runtime::Text& pattern, const runtime::Text& subject, bool caseSensitive = false,
                      bool multiline = true, bool global = true, bool quotePlaceholder = false);

    // Why the last execution failed; "" when it ran (also when it found nothing) or before the first one.
    runtime::Text RegexErrorText() const { return errorText_; }

    // Does nothing.
    void RegexReserved() {}

    // The pattern in force (after placeholder replacement); "" before the first execution.
    runtime::Text RegexPattern() const;

    // The last subject with its matches (all when global, else the first) replaced. "$n", "$nn" and "${n}"
    // stand for group n, "$0" for the whole match and "$$" for "$"; any other "$" is literal text, also one
    // naming a group the pattern lacks. "" before the first execution and after a failed one.
    runtime::Text RegexReplace(const runtime::Text& replacement) const;

    // Number of matches of the last execution.
    int RegexMatchCount() const;

    // Text of match n (1-based); "" when there is none. `position`, when given, receives the match's
    // 0-based byte offset in the CP936 subject, or -1 when there is no match n.
    runtime::Text RegexMatchText(int n, int* position = nullptr) const;

    // Text of group m (1-based) of match n (1-based); "" when there is none or it took no part.
    // `position`, when given, receives the group's own 0-based byte offset, or -1 when there is no such
    // match or group, or the group took no part in the match.
    runtime::Text RegexSubmatchText(int n, int m, int* position = nullptr) const;

    // Number of capturing groups as seen in the first match; 0 when there is no match.
    int RegexSubmatchCount() const;

    // Releases everything and leaves the COM apartment (once, however often it is called).
    void RegexDestroy();
    // The first step of RegexDestroy.
    void RegexRelease();

  private:
    const platform::RegexMatch* Match(int n) const;
    // The subject's bytes behind UTF-16 units [begin, begin + length).
    runtime::Text SubjectBytes(std::size_t begin, std::size_t length) const;

    std::shared_ptr<const platform::RegexEngine> regExp_;
    std::shared_ptr<const std::vector<platform::RegexMatch>> matches_;
    runtime::Text pattern_; // as written to the expression, placeholders replaced
    bool global_ = true;
    runtime::Text errorText_;
    // The last subject; empty before the first execution.
    std::optional<runtime::Text> subject_;
    // Byte offset in the subject of every UTF-16 unit the engine saw, and of the end.
    std::shared_ptr<const std::vector<std::uint32_t>> unitBytes_;
    bool inApartment_ = false;
};

} // namespace util
