#include "platform/RegexEngine.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <algorithm>

namespace platform {

struct RegexEngine::Code
{
    pcre2_code* code = nullptr;
};

namespace {

// The JIT's own stack grows up to this before a search falls back to the interpreter, whose frames live on
// the heap under the library's match, depth and heap limits.
constexpr PCRE2_SIZE kJitStackStart = 64 * 1024;
constexpr PCRE2_SIZE kJitStackMax = 16 * 1024 * 1024;

// Multi-line anchors on the library's line-feed lines: "^" also after a lone CR unless it ends the subject
// (the library starts no line after a final line feed either), "$" also before any CR and never between the
// two halves of CR LF.
constexpr std::u16string_view kLineStart = u"(?:^|(?<=\\r)(?=[^\\n]))";
constexpr std::u16string_view kLineEnd = u"(?:(?<!\\r)$|(?=\\r)|\\z)";

PCRE2_SPTR Units(std::u16string_view text)
{
    // PCRE2 wants a valid pointer even for an empty subject.
    static const char16_t empty = 0;
    return reinterpret_cast<PCRE2_SPTR>(text.empty() ? &empty : text.data());
}

bool IsLead(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsTrail(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// One character further than `at`: a surrogate pair is one character.
std::size_t NextCharacter(std::u16string_view subject, std::size_t at)
{
    if (at + 1 < subject.size() && IsLead(subject[at]) && IsTrail(subject[at + 1]))
        return at + 2;
    return at + 1;
}

// The subject as the matcher may read it unchecked: the subject itself when it is valid UTF-16, else a copy
// in `repaired` with every lone surrogate turned into U+FFFD, one unit for one, so offsets stay as they are.
std::u16string_view CheckedSubject(std::u16string_view subject, std::u16string& repaired)
{
    bool copied = false;
    for (std::size_t i = 0; i < subject.size(); ++i) {
        const char16_t unit = subject[i];
        if (IsLead(unit) && i + 1 < subject.size() && IsTrail(subject[i + 1])) {
            ++i;
            continue;
        }
        if (!IsLead(unit) && !IsTrail(unit))
            continue;
        if (!copied) {
            repaired.assign(subject);
            copied = true;
        }
        repaired[i] = u'\uFFFD';
    }
    return copied ? std::u16string_view(repaired) : subject;
}

// The delimiters that may open a callout's text, "(?C" then the text; "{" closes with "}".
constexpr std::u16string_view kCalloutDelimiters = u"`'\"^%#${";

// Where a callout's text that opens at `open` ends (one past its closing delimiter, which stands for itself
// when doubled), or the end of the pattern.
std::size_t CalloutTextEnd(std::u16string_view pattern, std::size_t open)
{
    const char16_t close = pattern[open] == u'{' ? u'}' : pattern[open];
    for (std::size_t at = open + 1; at < pattern.size(); ++at) {
        if (pattern[at] != close)
            continue;
        if (at + 1 < pattern.size() && pattern[at + 1] == close)
            ++at;
        else
            return at + 1;
    }
    return pattern.size();
}

// Where a character class that opens at `open` ends (one past its "]"), or the end of the pattern.
std::size_t ClassEnd(std::u16string_view pattern, std::size_t open)
{
    std::size_t at = open + 1;
    if (at < pattern.size() && pattern[at] == u'^')
        ++at;
    if (at < pattern.size() && pattern[at] == u']')
        ++at; // a "]" first in the class is a member
    while (at < pattern.size()) {
        const char16_t unit = pattern[at];
        if (unit == u'\\' && at + 1 < pattern.size() && pattern[at + 1] == u'Q') {
            const std::size_t end = pattern.find(u"\\E", at + 2);
            at = end == std::u16string_view::npos ? pattern.size() : end + 2;
        } else if (unit == u'\\' && at + 1 < pattern.size() && pattern[at + 1] == u'c') {
            at += 3; // a control character: "\c]" is no end of the class
        } else if (unit == u'\\') {
            at += 2;
        } else if (unit == u'[' && at + 1 < pattern.size() &&
                   (pattern[at + 1] == u':' || pattern[at + 1] == u'.' || pattern[at + 1] == u'=')) {
            const char16_t close[] = {pattern[at + 1], u']'};
            const std::size_t end = pattern.find(std::u16string_view(close, 2), at + 2);
            at = end == std::u16string_view::npos ? at + 1 : end + 2;
        } else if (unit == u']') {
            return at + 1;
        } else {
            ++at;
        }
    }
    return pattern.size();
}

// The pattern with its "^" and "$" anchors turned into anchors that know CR as well as LF. A "^" or "$" that
// is no anchor stays: in a class, an escape ("\^", "\c^"), a quoted run, a comment, a verb, a callout's text
// or an option setting ("(?^)", "(?^i:").
std::u16string WithLineAnchors(std::u16string_view pattern)
{
    std::u16string out;
    out.reserve(pattern.size() + 32);
    std::size_t at = 0;
    auto copyUpTo = [&](std::size_t end) {
        end = std::min(end, pattern.size());
        out.append(pattern.substr(at, end - at));
        at = end;
    };
    auto pastNext = [&](std::size_t from, std::u16string_view what) {
        const std::size_t found = pattern.find(what, from);
        return found == std::u16string_view::npos ? pattern.size() : found + what.size();
    };
    while (at < pattern.size()) {
        const std::u16string_view rest = pattern.substr(at);
        if (rest.starts_with(u"\\Q"))
            copyUpTo(pastNext(at + 2, u"\\E"));
        else if (rest.starts_with(u"\\p{") || rest.starts_with(u"\\P{"))
            copyUpTo(pastNext(at + 3, u"}"));
        else if (rest.starts_with(u"\\c"))
            copyUpTo(at + 3);
        else if (rest[0] == u'\\')
            copyUpTo(at + 2);
        else if (rest[0] == u'[')
            copyUpTo(ClassEnd(pattern, at));
        else if (rest.starts_with(u"(?#") || rest.starts_with(u"(*"))
            copyUpTo(pastNext(at + 2, u")"));
        else if (rest.starts_with(u"(?^"))
            copyUpTo(at + 3);
        else if (rest.starts_with(u"(?C") && rest.size() > 3 &&
                 kCalloutDelimiters.find(rest[3]) != std::u16string_view::npos)
            copyUpTo(CalloutTextEnd(pattern, at + 3));
        else if (rest[0] == u'^' || rest[0] == u'$') {
            out += rest[0] == u'^' ? kLineStart : kLineEnd;
            ++at;
        } else
            copyUpTo(at + 1);
    }
    return out;
}

std::u16string MessageOf(int code)
{
    PCRE2_UCHAR message[256];
    const int length = pcre2_get_error_message(code, message, 256);
    if (length <= 0)
        return u"regular expression error";
    return std::u16string(reinterpret_cast<const char16_t*>(message), static_cast<std::size_t>(length));
}

// The state of one search over one subject: match data, and a JIT stack made only when the JIT's default
// one is too small.
class Search
{
  public:
    explicit Search(const pcre2_code* code)
        : code_(code), data_(pcre2_match_data_create_from_pattern(code, nullptr)),
          context_(pcre2_match_context_create(nullptr))
    {
    }
    ~Search()
    {
        pcre2_match_context_free(context_);
        pcre2_jit_stack_free(jitStack_);
        pcre2_match_data_free(data_);
    }
    Search(const Search&) = delete;
    Search& operator=(const Search&) = delete;

    bool Ready() const { return data_ && context_; }
    pcre2_match_data* Data() const { return data_; }

    // pcre2_match on a subject that CheckedSubject made valid.
    int Match(std::u16string_view subject, std::size_t start, uint32_t options)
    {
        options |= PCRE2_NO_UTF_CHECK;
        int rc = Run(subject, start, options);
        if (rc == PCRE2_ERROR_JIT_STACKLIMIT && !jitStack_) {
            jitStack_ = pcre2_jit_stack_create(kJitStackStart, kJitStackMax, nullptr);
            if (jitStack_) {
                pcre2_jit_stack_assign(context_, nullptr, jitStack_);
                rc = Run(subject, start, options);
            }
        }
        if (rc == PCRE2_ERROR_JIT_STACKLIMIT)
            rc = Run(subject, start, options | PCRE2_NO_JIT);
        return rc;
    }

  private:
    int Run(std::u16string_view subject, std::size_t start, uint32_t options)
    {
        return pcre2_match(code_, Units(subject), subject.size(), start, options, data_, context_);
    }

    const pcre2_code* code_;
    pcre2_match_data* data_;
    pcre2_match_context* context_;
    pcre2_jit_stack* jitStack_ = nullptr;
};

// Finds the matches from `start` on, left to right, and hands each one's match data to `found`. After an
// empty match the search first looks for a non-empty one at the same place, else moves on by one character,
// as the library's own global substitution does. A negative library code when the search failed, else 0.
template <typename Found>
int Walk(const pcre2_code* code, std::u16string_view subject, std::size_t start, bool global, Found found)
{
    Search search(code);
    if (!search.Ready())
        return PCRE2_ERROR_NOMEMORY;
    uint32_t options = 0;
    while (start <= subject.size()) {
        const int rc = search.Match(subject, start, options);
        if (rc == PCRE2_ERROR_NOMATCH) {
            if (options == 0)
                break;
            start = NextCharacter(subject, start);
            options = 0;
            continue;
        }
        if (rc < 0)
            return rc;
        found(search.Data());
        if (!global)
            break;
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(search.Data());
        const bool empty = ovector[0] >= ovector[1];
        start = std::max<std::size_t>(ovector[1], start);
        options = empty ? PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED : 0;
    }
    return 0;
}

// The text of the original subject, which may still hold the lone surrogates that the search saw as U+FFFD.
std::u16string Slice(std::u16string_view subject, PCRE2_SIZE begin, PCRE2_SIZE end)
{
    if (begin == PCRE2_UNSET || end == PCRE2_UNSET || begin >= end || end > subject.size())
        return {};
    return std::u16string(subject.substr(begin, end - begin));
}

RegexMatch MatchFromData(std::u16string_view subject, pcre2_match_data* data, std::size_t groupCount)
{
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
    RegexMatch match;
    match.offset = ovector[0];
    match.text = Slice(subject, ovector[0], ovector[1]);
    match.groups.resize(groupCount);
    for (std::size_t i = 0; i < groupCount; ++i) {
        const PCRE2_SIZE begin = ovector[2 * (i + 1)];
        if (begin == PCRE2_UNSET)
            continue;
        match.groups[i].matched = true;
        match.groups[i].offset = begin;
        match.groups[i].text = Slice(subject, begin, ovector[2 * (i + 1) + 1]);
    }
    return match;
}

void Report(RegexError* error, RegexError value)
{
    if (error)
        *error = std::move(value);
}

} // namespace

RegexEngine::RegexEngine(std::u16string_view pattern, RegexFlags flags) : pattern_(pattern), flags_(flags)
{
    pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
    if (!context)
        return;
    // The library's lines end at a line feed only, so that the dot matches CR; the multi-line anchors are
    // rewritten to know CR as well. Its own CR-and-LF line ends would keep the dot from CR and let "$" match
    // between the halves of CR LF.
    pcre2_set_newline(context, PCRE2_NEWLINE_LF);
    uint32_t options = PCRE2_UTF | PCRE2_ALT_BSUX | PCRE2_MATCH_UNSET_BACKREF;
    options |= flags.multiline ? PCRE2_MULTILINE : PCRE2_DOLLAR_ENDONLY;
    if (flags.ignoreCase)
        options |= PCRE2_CASELESS;
    const std::u16string compiled = flags.multiline ? WithLineAnchors(pattern) : std::u16string(pattern);
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code* code =
        pcre2_compile(Units(compiled), compiled.size(), options, &errorCode, &errorOffset, context);
    pcre2_compile_context_free(context);
    if (!code) {
        error_ = MessageOf(errorCode);
        return;
    }
    // Without the JIT (a machine that lacks it) the interpreter runs the same searches.
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    code_ = new Code{code};
}

RegexEngine::~RegexEngine()
{
    if (code_)
        pcre2_code_free(code_->code);
    delete code_;
}

std::size_t RegexEngine::GroupCount() const
{
    uint32_t count = 0;
    if (!code_ || pcre2_pattern_info(code_->code, PCRE2_INFO_CAPTURECOUNT, &count) != 0)
        return 0;
    return count;
}

RegexError RegexEngine::Failure(int code) const
{
    if (!code_)
        return {RegexError::Kind::InvalidPattern, error_};
    switch (code) {
    case PCRE2_ERROR_MATCHLIMIT:
    case PCRE2_ERROR_DEPTHLIMIT:
    case PCRE2_ERROR_HEAPLIMIT:
    case PCRE2_ERROR_JIT_STACKLIMIT:
    case PCRE2_ERROR_NOMEMORY:
        return {RegexError::Kind::ResourceLimit, MessageOf(code)};
    default:
        return {RegexError::Kind::Other, MessageOf(code)};
    }
}

std::optional<std::vector<RegexMatch>> RegexEngine::FindAll(std::u16string_view subject, bool global,
                                                            RegexError* error) const
{
    if (!code_) {
        Report(error, Failure(0));
        return std::nullopt;
    }
    std::u16string repaired;
    const std::u16string_view checked = CheckedSubject(subject, repaired);
    const std::size_t groupCount = GroupCount();
    std::vector<RegexMatch> matches;
    const int rc = Walk(code_->code, checked, 0, global, [&](pcre2_match_data* data) {
        matches.push_back(MatchFromData(subject, data, groupCount));
    });
    if (rc < 0) {
        Report(error, Failure(rc));
        return std::nullopt;
    }
    Report(error, {});
    return matches;
}

std::optional<RegexMatch> RegexEngine::FindFirst(std::u16string_view subject, std::size_t start,
                                                 RegexError* error) const
{
    if (!code_) {
        Report(error, Failure(0));
        return std::nullopt;
    }
    Report(error, {});
    if (start > subject.size())
        return std::nullopt;
    std::u16string repaired;
    const std::u16string_view checked = CheckedSubject(subject, repaired);
    // A start between the halves of a surrogate pair moves on to the next character.
    if (start > 0 && start < checked.size() && IsLead(checked[start - 1]) && IsTrail(checked[start]))
        ++start;
    std::optional<RegexMatch> first;
    const int rc = Walk(code_->code, checked, start, false,
                        [&](pcre2_match_data* data) { first = MatchFromData(subject, data, GroupCount()); });
    if (rc < 0) {
        Report(error, Failure(rc));
        return std::nullopt;
    }
    return first;
}

std::optional<std::u16string> RegexEngine::Replace(std::u16string_view subject,
                                                   std::u16string_view replacement, bool global,
                                                   RegexError* error) const
{
    const auto matches = FindAll(subject, global, error);
    if (!matches)
        return std::nullopt;
    const std::vector<ReplacementPiece> pieces = ParseReplacement(replacement, GroupCount());
    std::u16string out;
    out.reserve(subject.size());
    std::size_t copied = 0;
    for (const RegexMatch& match : *matches) {
        out.append(subject.substr(copied, match.offset - copied));
        for (const ReplacementPiece& piece : pieces) {
            if (!piece.isGroup)
                out.append(replacement.substr(piece.offset, piece.length));
            else if (piece.group == 0)
                out.append(match.text);
            else
                out.append(match.groups[piece.group - 1].text);
        }
        copied = match.offset + match.text.size();
    }
    out.append(subject.substr(copied));
    return out;
}

} // namespace platform
