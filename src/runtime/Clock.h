#pragma once

#include "runtime/Types.h"

#include <functional>

namespace runtime {

// The one clock of the program. Everything that asks for "now" comes here, so tests can move time.
DateTime CurrentDateTime();

// Milliseconds of a monotonic tick count (not affected by the test clock).
std::int64_t TickCountMs();

// Replaces the clock; an empty function restores the system clock. For tests.
void SetClockForTesting(std::function<DateTime()> clock);

// Local wall-clock time of the system, fraction of the second dropped.
DateTime SystemDateTime();

} // namespace runtime
