#pragma once

#include "runtime/Types.h"

#include <optional>

namespace util {

using runtime::DateTime;
using runtime::Text;

// Seconds since 1970-01-01 08:00:00 local time as decimal text (low 32 bits, signed), followed by three
// digits of milliseconds unless `secondsOnly` (which keeps at most 10 characters). `zeroFill` pads the
// seconds to 10 characters with leading zeros. No date: the current date-time of the runtime clock.
Text TimestampText(std::optional<DateTime> date = std::nullopt, bool secondsOnly = false, bool zeroFill = false);

} // namespace util
