#pragma once

#include "runtime/Types.h"

namespace util {

using runtime::ByteBuffer;
using runtime::Text;

// Standard Base64 (alphabet A-Z a-z 0-9 + /, "=" padding) in one unbroken line; "" for no bytes.
Text Base64Encode(const ByteBuffer& data);

} // namespace util
