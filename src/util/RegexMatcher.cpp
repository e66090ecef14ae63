#include "util/RegexMatcher.h"

#include "platform/CodePage.h"
#include "platform/RegexEngine.h"
#include "runtime/Encoding.h"
#include "runtime/TextOps.h"
#include "util/SystemCalls.h"

#include <algorithm>

namespace util {
namespace {

// "#引号" in CP936.
const runtime::Text kQuotePlaceholder = "#\xD2\xFD\xBA\xC5";

std::u16string Wide(const runtime::Text& text)
{
    return platform::ToWide(platform::kGbkCodePage, text);
}
runtime::Text Narrow(const std::u16string& wide)
{
    return platform::FromWide(platform::kGbkCodePage, wide);
}

} // namespace

RegexMatcher::RegexMatcher()
{
    ComInitialize();
    inApartment_ = true;
}

RegexMatcher::RegexMatcher(const RegexMatcher& source)
    : regExp_(source.regExp_), matches_(source.matches_), global_(source.global_), subject_(source.subject_),
      wideSubject_(source.wideSubject_)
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
    regExp_.reset();
    matches_.reset();
    byteOffsets_.clear();
    const runtime::Text effective =
        quotePlaceholder ? runtime::ReplaceText(pattern, kQuotePlaceholder, "\"") : pattern;
    regExp_ = std::make_shared<const platform::RegexEngine>(Wide(effective),
                                                            platform::RegexFlags{!caseSensitive, multiline});
    global_ = global;
    subject_ = subject;
    wideSubject_ = Wide(subject);
    auto found = regExp_->FindAll(wideSubject_, global);
    if (found)
        matches_ = std::make_shared<const std::vector<platform::RegexMatch>>(std::move(*found));
    return matches_ != nullptr;
}

runtime::Text RegexMatcher::RegexPattern() const
{
    return regExp_ ? Narrow(regExp_->Pattern()) : runtime::Text();
}

runtime::Text RegexMatcher::RegexReplace(const runtime::Text& replacement) const
{
    if (!regExp_)
        return {};
    const auto replaced = regExp_->Replace(wideSubject_, Wide(replacement), global_);
    return replaced ? Narrow(*replaced) : runtime::Text();
}

int RegexMatcher::RegexMatchCount() const
{
    return matches_ ? static_cast<int>(matches_->size()) : 0;
}

const platform::RegexMatch* RegexMatcher::Match(int n) const
{
    if (!matches_ || n < 1 || static_cast<std::size_t>(n) > matches_->size())
        return nullptr;
    return &(*matches_)[static_cast<std::size_t>(n) - 1];
}

int RegexMatcher::BytePosition(std::size_t wideOffset) const
{
    if (byteOffsets_.empty()) {
        byteOffsets_.reserve(wideSubject_.size() + 1);
        // Each character of the subject became one UTF-16 unit.
        const std::string_view subject = subject_ ? std::string_view(*subject_) : std::string_view();
        std::size_t bytes = 0;
        for (std::size_t unit = 0; unit < wideSubject_.size(); ++unit) {
            byteOffsets_.push_back(bytes);
            bytes += runtime::Cp936CharacterLength(subject.substr(std::min(bytes, subject.size())));
        }
        byteOffsets_.push_back(bytes);
    }
    const std::size_t index = std::min(wideOffset, byteOffsets_.size() - 1);
    return static_cast<int>(std::min(byteOffsets_[index], subject_ ? subject_->size() : 0));
}

runtime::Text RegexMatcher::RegexMatchText(int n, int* position) const
{
    const platform::RegexMatch* match = Match(n);
    if (position)
        *position = match ? BytePosition(match->offset) : -1;
    return match ? Narrow(match->text) : runtime::Text();
}

runtime::Text RegexMatcher::RegexSubmatchText(int n, int m, int* position) const
{
    const platform::RegexMatch* match = Match(n);
    const bool exists = match && m >= 1 && static_cast<std::size_t>(m) <= match->groups.size();
    const platform::RegexGroup* group = exists ? &match->groups[static_cast<std::size_t>(m) - 1] : nullptr;
    if (position)
        *position = group && group->matched ? BytePosition(group->offset) : -1;
    return group ? Narrow(group->text) : runtime::Text();
}

int RegexMatcher::RegexSubmatchCount() const
{
    const platform::RegexMatch* first = Match(1);
    return first ? static_cast<int>(first->groups.size()) : 0;
}

void RegexMatcher::RegexRelease()
{
    regExp_.reset();
    matches_.reset();
    subject_.reset();
    wideSubject_.clear();
    byteOffsets_.clear();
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
