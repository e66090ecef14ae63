#pragma once

#include "platform/CodePage.h"
#include "runtime/Types.h"

namespace reminder {

// The program's texts are CP936; literals in this source are UTF-8.
inline runtime::Text Gbk(const char* utf8)
{
    return platform::GbkFromUtf8(utf8);
}

} // namespace reminder
