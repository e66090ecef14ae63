#include "util/TimestampText.h"

#include "runtime/Clock.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace util {
namespace {

constexpr DateTime kMinDateTime = -657434.0;
constexpr DateTime kMaxDateTime = 2958465.0;
// 1970-01-01 08:00:00: day 25569 after 1899-12-30, plus eight hours.
constexpr DateTime kReferenceMoment = 25569.0 + 28800.0 / 86400.0;

// Before 1899-12-30 the day number is negative while the time of day is a positive fraction.
double ContinuousDays(DateTime value)
{
    if (value >= 0)
        return value;
    const double whole = std::ceil(value);
    return whole - (value - whole);
}

std::int32_t SecondsSinceReference(DateTime moment)
{
    if (std::isnan(moment))
        return 0;
    moment = std::clamp(moment, kMinDateTime, kMaxDateTime);
    if (moment == kReferenceMoment)
        return 0;
    const double days = ContinuousDays(moment) - ContinuousDays(kReferenceMoment);
    // The small addend turns a count a hair below a whole second into that second, as the runtime does.
    const auto exact = static_cast<std::int64_t>(days * 86400.0 + 1.0 / 172800.0);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(exact)));
}

// The milliseconds of the moment's time of day; 0 for the whole seconds the program deals in.
int Milliseconds(DateTime moment)
{
    if (!std::isfinite(moment) || moment < kMinDateTime || moment > kMaxDateTime)
        return 0;
    const double fraction = std::fabs(moment - std::trunc(moment));
    const auto ms = static_cast<std::int64_t>(std::llround(fraction * 86400000.0));
    return static_cast<int>(ms % 1000);
}

} // namespace

Text TimestampText(std::optional<DateTime> date, bool secondsOnly, bool zeroFill)
{
    const DateTime moment = date ? *date : runtime::CurrentDateTime();
    Text seconds = std::to_string(SecondsSinceReference(moment));
    if (zeroFill && seconds.size() < 10)
        seconds.insert(0, 10 - seconds.size(), '0');
    if (secondsOnly)
        return seconds.substr(0, 10);
    Text ms = std::to_string(Milliseconds(moment));
    ms.insert(0, 3 - ms.size(), '0');
    return seconds + ms;
}

} // namespace util
