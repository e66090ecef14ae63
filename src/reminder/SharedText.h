#pragma once

#include "runtime/Types.h"

#include <mutex>

namespace reminder {

// A text that the window thread and the scan workers both read and write.
class SharedText
{
public:
    runtime::Text Get() const;
    void Set(const runtime::Text& text);

private:
    mutable std::mutex mutex_;
    runtime::Text text_;
};

} // namespace reminder
