/*
 * Tests TimestampText. It turns an automation date into seconds or milliseconds counted from
 * Moment(1970, 1, 1, 8, 0, 0), optionally zero-filled, and it reads the runtime clock when no date
 * is given.
 */
#include "util/TimestampText.h"

#include "runtime/Clock.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace util;

namespace {

// An automation date for a moment on or after 1899-12-30.
DateTime Moment(int year, int month, int day, int hour, int minute, int second)
{
    // The day count comes from Julian day numbers, so 1899-12-31 gives 1. The time adds a fraction
    // of 86400 seconds, so 06:00 adds 0.25.
    const qint64 days = QDate(year, month, day).toJulianDay() - QDate(1899, 12, 30).toJulianDay();
    return static_cast<double>(days) + (hour * 3600 + minute * 60 + second) / 86400.0;
}

struct ClockGuard {
    // Restores the clock with an empty function on scope exit, so a failing assertion does not
    // leave the fixed clock for later tests.
    ~ClockGuard() { runtime::SetClockForTesting({}); }
};

} // namespace

TEST(TimestampText, SecondsSinceTheReferenceMoment)
{
    struct Case {
        DateTime moment;
        bool secondsOnly;
        bool zeroFill;
        Text expected;
    };
    // Milliseconds are the seconds with 000 appended, so 0 becomes 0000. Zero-fill pads to 10
    // characters for seconds and 13 for milliseconds. One second past 2147483647 wraps to
    // -2147483648, and the seconds text keeps its first 10 characters.
    const Case cases[] = {
        {Moment(2019, 12, 6, 0, 0, 0), true, false, "1575561600"},
        {Moment(2019, 12, 6, 0, 0, 0), false, false, "1575561600000"},
        {Moment(1970, 1, 1, 8, 0, 0), true, false, "0"},
        {Moment(1970, 1, 1, 8, 0, 0), false, false, "0000"},
        {Moment(1970, 1, 1, 8, 0, 0), true, true, "0000000000"},
        {Moment(1970, 1, 1, 8, 0, 0), false, true, "0000000000000"},
        {Moment(1970, 1, 1, 8, 0, 10), true, true, "0000000010"},
        {Moment(1970, 1, 1, 7, 59, 50), true, false, "-9"},
        {Moment(1970, 1, 1, 7, 59, 50), true, true, "00000000-9"}, // zeros go before the sign
        {Moment(2001, 9, 9, 9, 46, 39), true, false, "999999999"},
        {Moment(2001, 9, 9, 9, 46, 40), true, false, "1000000000"},
        {Moment(2038, 1, 19, 11, 14, 7), true, false, "2147483647"},
        {Moment(2038, 1, 19, 11, 14, 8), false, false, "-2147483648000"},
        {Moment(2038, 1, 19, 11, 14, 8), true, false, "-214748364"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(TimestampText(c.moment, c.secondsOnly, c.zeroFill), c.expected);
    }
}

TEST(TimestampText, MomentsBefore1900AndOutsideTheRangeStillGiveText)
{
    // -1.25 is 1899-12-29 06:00: the day number is negative, the time of day positive.
    const DateTime dayBefore = -1.25;
    const DateTime midnightBefore = -1.0;
    const int sixHours = 6 * 3600;
    // Both are seconds, so the difference is the six hours from midnight of 1899-12-29 to 06:00.
    const auto before = std::stoll(TimestampText(dayBefore, true));
    const auto midnight = std::stoll(TimestampText(midnightBefore, true));
    EXPECT_EQ(before - midnight, sixHours);
    // Clamped to the range, wrapped to 32 bits: never a crash, always digits.
    for (DateTime d : {-1e12, 1e12, -657434.0, 2958465.0}) {
        const Text text = TimestampText(d);
        // A wrapped 32-bit value has 1 to 11 characters, and the default millisecond form adds
        // 000, giving 4 to 14.
        EXPECT_GE(text.size(), 4u);
        EXPECT_LE(text.size(), 14u);
        EXPECT_EQ(text.substr(text.size() - 3), "000");
    }
}

TEST(TimestampText, WithoutDateUsesTheRuntimeClock)
{
    ClockGuard guard;
    runtime::SetClockForTesting([] { return Moment(2019, 12, 6, 0, 0, 0); });
    EXPECT_EQ(TimestampText(std::nullopt, true), "1575561600");
    EXPECT_EQ(TimestampText(), "1575561600000");
    // The fixed clock gives the same moment on each call, so two default calls match.
    EXPECT_EQ(TimestampText(), TimestampText());
}
