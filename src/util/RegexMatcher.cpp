/*
 * Runs a regular expression over CP936 text. It converts pattern and subject to UTF-16 for the
 * engine and maps every engine unit back to a byte offset, so results are the subject's own bytes.
 * RegexExecute must run first: it stores the compiled engine, the match list and the offset table,
 * which the replace and match accessors then read. These are held by shared pointers to const
 * data, so copies share them. Each matcher enters the COM apartment once and leaves it in
 * RegexRelease.
 */
#include "util/RegexMatcher.h"

#include "platform/CodePage.h"
#include "platform/RegexEngine.h"
#include "runtime/Encoding.h"
#include "runtime/TextOps.h"
#include "util/SystemCalls.h"

#include <limits>

namespace util {
namespace {

// "#引号" in CP936.
const runtime::Text kQuotePlaceholder = "#\xD2\xFD\xBA\xC5";

// The engine's text: one UTF-16 unit per character of the CP936 text, and with `unitBytes` the byte offset
// of every unit (and of the end), so that matches give back the text's own bytes, valid GBK or not.
std::u16string EngineText(const runtime::Text& text, std::vector<std::uint32_t>* unitBytes)
{
    std::u16string wide = runtime::Utf16FromCp936(text);
    if (unitBytes) {
        unitBytes->clear();
        unitBytes->reserve(wide.size() + 1);
        const std::string_view bytes(text);
        // Example: for "a中b", with the middle character taking two bytes, the table is 0, 1, 3 and
        // then the end 4, so unit 1 maps to bytes 1 to 3.
        for (std::size_t at = 0; at < bytes.size(); at += runtime::Cp936CharacterLength(bytes.substr(at)))
            unitBytes->push_back(static_cast<std::uint32_t>(at));
        unitBytes->push_back(static_cast<std::uint32_t>(bytes.size()));
    }
    return wide;
}

} // namespace

RegexMatcher::RegexMatcher()
{
    ComInitialize();
    inApartment_ = true;
}

RegexMatcher::RegexMatcher(const RegexMatcher& source)
    : regExp_(source.regExp_), matches_(source.matches_), pattern_(source.pattern_), global_(source.global_),
      errorText_(source.errorText_), subject_(source.subject_), unitBytes_(source.unitBytes_)
{
    // The copy is destroyed like any matcher, so it enters the apartment as well to keep the count paired.
    ComInitialize();
    inApartment_ = true;
}

RegexMatcher::~RegexMatcher()
{
    RegexDestroy();
}

bool RegexMatcher::RegexExecute(const runtime::Text& pattern, const runtime::Text& subject,
                                bool caseSensitive, bool multiline, bool global, bool quotePlaceholder)
{
    // Clearing first means a failed call leaves no matches from an earlier one.
    regExp_.reset();
    matches_.reset();
    unitBytes_.reset();
    errorText_.clear();
    pattern_ = quotePlaceholder ? runtime::ReplaceText(pattern, kQuotePlaceholder, "\"") : pattern;
    regExp_ = std::make_shared<const platform::RegexEngine>(EngineText(pattern_, nullptr),
                                                            platform::RegexFlags{!caseSensitive, multiline});
    global_ = global;
    // The subject is kept before the length check, so a refused subject is still stored while the
    // matches stay empty.
    subject_ = subject;
    // Offsets are stored as 32-bit numbers, so a subject of that length or more is refused.
    if (subject.size() >= std::numeric_limits<std::uint32_t>::max()) {
        errorText_ = "subject too long";
        return false;
    }
    auto unitBytes = std::make_shared<std::vector<std::uint32_t>>();
    const std::u16string wide = EngineText(subject, unitBytes.get());
    platform::RegexError error;
    auto found = regExp_->FindAll(wide, global, &error);
    if (!found) {
        errorText_ = platform::FromWide(platform::kGbkCodePage, error.message);
        // An empty converted message is replaced, so a failure always leaves an error text.
        if (errorText_.empty())
            errorText_ = "regular expression error";
        return false;
    }
    matches_ = std::make_shared<const std::vector<platform::RegexMatch>>(std::move(*found));
    unitBytes_ = std::move(unitBytes);
    return true;
}

runtime::Text RegexMatcher::RegexPattern() const
{
    return regExp_ ? pattern_ : runtime::Text();
}

runtime::Text RegexMatcher::SubjectBytes(std::size_t begin, std::size_t length) const
{
    // The table holds one entry per unit plus the end, so begin + length must stay below its size;
    // otherwise nothing is returned.
    if (!subject_ || !unitBytes_ || begin + length >= unitBytes_->size())
        return {};
    const std::uint32_t from = (*unitBytes_)[begin];
    return subject_->substr(from, (*unitBytes_)[begin + length] - from);
}

runtime::Text RegexMatcher::RegexReplace(const runtime::Text& replacement) const
{
    if (!matches_ || !subject_ || !unitBytes_)
        return {};
    // The matches of the last execution are the ones replaced: no second search, and the subject's bytes
    // between them are copied as they are.
    const std::vector<platform::ReplacementPiece> pieces =
        platform::ParseReplacement(std::string_view(replacement), regExp_->GroupCount());
    runtime::Text out;
    out.reserve(subject_->size());
    std::size_t copied = 0;
    for (const platform::RegexMatch& match : *matches_) {
        const std::size_t begin = (*unitBytes_)[match.offset];
        // Copies the untouched bytes from the end of the previous match up to this one.
        out.append(*subject_, copied, begin - copied);
        for (const platform::ReplacementPiece& piece : pieces) {
            if (!piece.isGroup) {
                out.append(replacement, piece.offset, piece.length);
            } else if (piece.group == 0) {
                out += SubjectBytes(match.offset, match.text.size());
            } else {
                // Group numbers are 1-based here, and an unmatched group adds nothing.
                const platform::RegexGroup& group = match.groups[piece.group - 1];
                if (group.matched)
                    out += SubjectBytes(group.offset, group.text.size());
            }
        }
        // Example: subject "ab", one match of "b" at unit 1, literal replacement "X". Here "a" is
        // copied, then "X", copied moves to byte 2 and nothing remains, giving "aX".
        copied = (*unitBytes_)[match.offset + match.text.size()];
    }
    out.append(*subject_, copied);
    return out;
}

int RegexMatcher::RegexMatchCount() const
{
    return matches_ ? static_cast<int>(matches_->size()) : 0;
}

const platform::RegexMatch* RegexMatcher::Match(int n) const
{
    // Match numbers are 1-based, so 0, negatives or numbers past the last match give null.
    if (!matches_ || n < 1 || static_cast<std::size_t>(n) > matches_->size())
        return nullptr;
    return &(*matches_)[static_cast<std::size_t>(n) - 1];
}

runtime::Text RegexMatcher::RegexMatchText(int n, int* position) const
{
    const platform::RegexMatch* match = Match(n);
    // The position is the match's 0-based byte offset in the subject, or -1 when there is no such
    // match.
    if (position)
        *position = match ? static_cast<int>((*unitBytes_)[match->offset]) : -1;
    return match ? SubjectBytes(match->offset, match->text.size()) : runtime::Text();
}

runtime::Text RegexMatcher::RegexSubmatchText(int n, int m, int* position) const
{
    const platform::RegexMatch* match = Match(n);
    const bool exists = match && m >= 1 && static_cast<std::size_t>(m) <= match->groups.size();
    const platform::RegexGroup* group = exists ? &match->groups[static_cast<std::size_t>(m) - 1] : nullptr;
    const bool matched = group && group->matched;
    if (position)
        *position = matched ? static_cast<int>((*unitBytes_)[group->offset]) : -1;
    return matched ? SubjectBytes(group->offset, group->text.size()) : runtime::Text();
}

int RegexMatcher::RegexSubmatchCount() const
{
    // The group count is read from the first match; with no match it is 0.
    const platform::RegexMatch* first = Match(1);
    return first ? static_cast<int>(first->groups.size()) : 0;
}

void RegexMatcher::RegexRelease()
{
    regExp_.reset();
    matches_.reset();
    subject_.reset();
    unitBytes_.reset();
    pattern_.clear();
    errorText_.clear();
    // The flag makes the apartment be left once, even when a release is followed by destruction.
    if (inApartment_) {
        inApartment_ = false;
        ComUninitialize();
    }
}

void RegexMatcher::RegexDestroy()
{
    RegexRelease();
}

} // namespace util
