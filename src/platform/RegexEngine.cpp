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

struct MatchData
{
    explicit MatchData(const pcre2_code* code) : data(pcre2_match_data_create_from_pattern(code, nullptr)) {}
    ~MatchData() { pcre2_match_data_free(data); }
    MatchData(const MatchData&) = delete;
    MatchData& operator=(const MatchData&) = delete;
    pcre2_match_data* data;
};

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

} // namespace

RegexEngine::RegexEngine(std::u16string_view pattern, RegexFlags flags) : pattern_(pattern), flags_(flags)
{
    pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
    if (!context)
        return;
    // Only the line feed ends a line: the dot matches CR but never LF.
    pcre2_set_newline(context, PCRE2_NEWLINE_LF);
    uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_ALT_BSUX | PCRE2_MATCH_UNSET_BACKREF;
    options |= flags.multiline ? PCRE2_MULTILINE : PCRE2_DOLLAR_ENDONLY;
    if (flags.ignoreCase)
        options |= PCRE2_CASELESS;
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code* code =
        pcre2_compile(Units(pattern), pattern.size(), options, &errorCode, &errorOffset, context);
    pcre2_compile_context_free(context);
    if (!code) {
        PCRE2_UCHAR message[256];
        const int length = pcre2_get_error_message(errorCode, message, 256);
        if (length > 0)
            error_.assign(reinterpret_cast<const char16_t*>(message), static_cast<std::size_t>(length));
        return;
    }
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

std::optional<std::vector<RegexMatch>> RegexEngine::FindAll(std::u16string_view subject, bool global) const
{
    if (!code_)
        return std::nullopt;
    MatchData match(code_->code);
    if (!match.data)
        return std::nullopt;
    const std::size_t groupCount = GroupCount();
    std::vector<RegexMatch> matches;
    std::size_t start = 0;
    uint32_t options = 0;
    // The same walk as the library's global substitution: after an empty match, first look for a non-empty
    // one at the same place, else move on by one character.
    while (start <= subject.size()) {
        const int rc =
            pcre2_match(code_->code, Units(subject), subject.size(), start, options, match.data, nullptr);
        if (rc == PCRE2_ERROR_NOMATCH) {
            if (options == 0)
                break;
            start = NextCharacter(subject, start);
            options = 0;
            continue;
        }
        if (rc < 0)
            return std::nullopt;
        matches.push_back(MatchFromData(subject, match.data, groupCount));
        if (!global)
            break;
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(match.data);
        const bool empty = ovector[0] >= ovector[1];
        start = std::max<std::size_t>(ovector[1], start);
        options = empty ? PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED : 0;
    }
    return matches;
}

std::optional<RegexMatch> RegexEngine::FindFirst(std::u16string_view subject, std::size_t start) const
{
    if (!code_ || start > subject.size())
        return std::nullopt;
    MatchData match(code_->code);
    if (!match.data)
        return std::nullopt;
    const int rc = pcre2_match(code_->code, Units(subject), subject.size(), start, 0, match.data, nullptr);
    if (rc < 0)
        return std::nullopt;
    return MatchFromData(subject, match.data, GroupCount());
}

std::optional<std::u16string> RegexEngine::Replace(std::u16string_view subject,
                                                   std::u16string_view replacement, bool global) const
{
    if (!code_)
        return std::nullopt;
    uint32_t options = PCRE2_SUBSTITUTE_OVERFLOW_LENGTH | PCRE2_SUBSTITUTE_UNSET_EMPTY;
    if (global)
        options |= PCRE2_SUBSTITUTE_GLOBAL;
    std::u16string out(subject.size() + replacement.size() + 16, u'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        PCRE2_SIZE length = out.size();
        const int rc = pcre2_substitute(code_->code, Units(subject), subject.size(), 0, options, nullptr,
                                        nullptr, Units(replacement), replacement.size(),
                                        reinterpret_cast<PCRE2_UCHAR*>(out.data()), &length);
        if (rc >= 0) {
            out.resize(length);
            return out;
        }
        if (rc != PCRE2_ERROR_NOMEMORY)
            return std::nullopt;
        // `length` now holds the size needed, with room for the terminating zero.
        out.assign(length, u'\0');
    }
    return std::nullopt;
}

} // namespace platform
