/*
 * Guards one text with a mutex; Get returns a copy made under the lock.
 */
#include "reminder/SharedText.h"

namespace reminder {

runtime::Text SharedText::Get() const
{
    std::lock_guard lock(mutex_);
    return text_;
}

void SharedText::Set(const runtime::Text& text)
{
    std::lock_guard lock(mutex_);
    text_ = text;
}

} // namespace reminder
