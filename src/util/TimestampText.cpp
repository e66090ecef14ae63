#include "util/TimestampText.h"

#include "runtime/Clock.h"
#include "runtime/DateTime.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace util {
namespace {

// Written as text and read like any typed date-time, as the runtime reads it.
DateTime ReferenceMoment()
{
    static const DateTime reference = runtime::TextToDateTime("1970-01-01 08:00:00");
    return reference;
}

std::int32_t SecondsSinceReference(DateTime moment)
{
    moment = runtime::ClampDateTime(moment);
    const DateTime reference = runtime::ClampDateTime(ReferenceMoment());
    if (moment == reference)
        return 0;
    const double days = runtime::ContinuousDays(moment) - runtime::ContinuousDays(reference);
    // The small addend turns a count a hair below a whole second into that second; a moment before the
    // reference therefore counts one second less, as the runtime's difference always has.
    const auto exact = static_cast<std::int64_t>(days * 86400.0 + 1.0 / 172800.0);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(exact)));
}

// The milliseconds of the moment's time of day; 0 for the whole seconds the program deals in.
int Milliseconds(DateTime moment)
{
    if (!std::isfinite(moment) || moment < runtime::kMinDateTime || moment > runtime::kMaxDateTime)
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
