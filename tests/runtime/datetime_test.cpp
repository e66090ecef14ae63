/*
 * Tests the DateTime day count, where 0.0 is 1899-12-30 midnight and the whole part counts days.
 * It covers conversion to and from calendar parts, clamping to the range from kMinDateTime to
 * kMaxDateTime, CP936 text in both directions, and arithmetic in seconds. Gbk turns the UTF-8
 * literals into CP936 text to compare with, and At builds the expected values from parts.
 */
#include "runtime/DateTime.h"

#include "runtime/Encoding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace runtime;

namespace {

// DateTimeToText writes, and TextToDateTime reads, CP936 text, so every UTF-8 literal goes through
// this before it is compared.
Text Gbk(const char* utf8)
{
    return Cp936FromUtf8(utf8);
}

// Invalid parts fail the calling test here and give NaN, which then fails every EXPECT_EQ it
// reaches instead of matching some real date.
DateTime At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    const auto value = DateTimeFromParts({year, month, day, hour, minute, second});
    EXPECT_TRUE(value.has_value()) << year << "-" << month << "-" << day;
    return value.value_or(std::numeric_limits<double>::quiet_NaN());
}

TEST(DateTimeParts, KnownValuesBothWays)
{
    struct Case
    {
        DateParts parts;
        DateTime value;
    };
    // Each pair is checked in both directions. 1900-01-01 is 2.0 because 1899-12-31 is 1.0. -1.25
    // reads as day -1 (1899-12-29) plus a quarter day, which is 6:00.
    const Case cases[] = {
        {{1899, 12, 30, 0, 0, 0}, 0.0},
        {{1900, 1, 1, 0, 0, 0}, 2.0},
        {{2019, 12, 6, 0, 0, 0}, 43805.0},
        {{2019, 12, 6, 12, 0, 0}, 43805.5},
        {{100, 1, 1, 0, 0, 0}, kMinDateTime},
        {{9999, 12, 31, 0, 0, 0}, kMaxDateTime},
        // Before 1899-12-30 the time of day is a positive fraction after the negative day number.
        {{1899, 12, 29, 6, 0, 0}, -1.25},
        {{1899, 12, 28, 18, 0, 0}, -2.75},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DateTimeFromParts(c.parts), c.value) << c.value;
        EXPECT_EQ(DateTimeToParts(c.value), c.parts) << c.value;
    }
    // -0.75 is day 0 with three quarters of the day gone.
    EXPECT_EQ(DateTimeToParts(-0.75), (DateParts{1899, 12, 30, 18, 0, 0}));
    // Rounding to whole seconds carries into the next day.
    EXPECT_EQ(DateTimeToParts(1.0 - 1e-9), (DateParts{1899, 12, 31, 0, 0, 0}));
}

TEST(DateTimeParts, ValuesOutsideTheRangeAreClamped)
{
    // NaN clamps to the minimum rather than passing through.
    EXPECT_EQ(ClampDateTime(-1e9), kMinDateTime);
    EXPECT_EQ(ClampDateTime(1e9), kMaxDateTime);
    EXPECT_EQ(ClampDateTime(std::nan("")), kMinDateTime);
    EXPECT_EQ(ClampDateTime(43805.5), 43805.5);
    EXPECT_EQ(DateTimeToParts(-1e9), (DateParts{100, 1, 1, 0, 0, 0}));
    EXPECT_EQ(DateTimeToParts(1e9), (DateParts{9999, 12, 31, 0, 0, 0}));
    // At the upper end the range stops at midnight of 9999-12-31, so a later hour of that day
    // clamps down to it.
    EXPECT_EQ(DateTimeFromParts({9999, 12, 31, 10, 0, 0}), kMaxDateTime);
}

// Before 1899-12-30 a later time of day is a more negative number: the range's lower end is a calendar
// moment, so nothing of 100-01-01 is lost and everything before it becomes its midnight.
TEST(DateTimeParts, EveryMomentOfTheFirstDayIsKept)
{
    // 100-01-01 is day -657434, so its noon is -657434.5: numerically below kMinDateTime, yet
    // inside the range.
    const DateTime noon = -657434.5;
    EXPECT_EQ(DateTimeFromParts({100, 1, 1, 12, 0, 0}), noon);
    EXPECT_EQ(TextToDateTime("100-01-01 12:00"), noon);
    EXPECT_EQ(DateTimeToParts(noon), (DateParts{100, 1, 1, 12, 0, 0}));
    const DateTime lastSecond = At(100, 1, 1, 23, 59, 59);
    EXPECT_EQ(DateTimeToParts(lastSecond), (DateParts{100, 1, 1, 23, 59, 59}));
    EXPECT_EQ(TextToDateTime(DateTimeToText(lastSecond)), lastSecond);

    struct Case
    {
        DateTime value;
        DateTime clamped;
    };
    // Clamping cannot be a plain numeric max with kMinDateTime: noon and lastSecond are smaller
    // numbers than kMinDateTime and are kept. -657435.0, from the day before, is bigger than
    // lastSecond and is still clamped.
    const Case cases[] = {
        {noon, noon},
        {lastSecond, lastSecond},
        {kMinDateTime, kMinDateTime},
        {-657435.0, kMinDateTime}, // 99-12-31 00:00
        {-657435.5, kMinDateTime}, // 99-12-31 12:00
        {-std::numeric_limits<double>::infinity(), kMinDateTime},
        {std::numeric_limits<double>::infinity(), kMaxDateTime},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClampDateTime(c.value), c.clamped) << c.value;

    // Adding seconds moves through real time, not through the raw number. The sum is clamped, so
    // noon minus 43201 s (99-12-31 23:59:59) gives kMinDateTime.
    EXPECT_EQ(AddSeconds(kMinDateTime, 43200), noon);
    EXPECT_EQ(AddSeconds(noon, 1), At(100, 1, 1, 12, 0, 1));
    EXPECT_EQ(AddSeconds(lastSecond, -86399), kMinDateTime);
    EXPECT_EQ(AddSeconds(noon, -43201), kMinDateTime);
    EXPECT_EQ(AddSeconds(lastSecond, 1), At(100, 1, 2));
    EXPECT_EQ(SecondsBetween(kMinDateTime, noon), 43200);
    // This gives 86399 and not the 129599 s from 99-12-31 noon, so the out-of-range argument is
    // clamped before the difference is taken.
    EXPECT_EQ(SecondsBetween(-657435.5, lastSecond), 86399);
}

TEST(DateTimeParts, InvalidPartsGiveNoValue)
{
    // The cases cover years just outside 100..9999, months 0 and 13, days past the month's end,
    // and 2029 and 1900 as non-leap years (1900 by the century rule). They also cover hour 24,
    // minute or second 60, and a negative hour.
    const DateParts cases[] = {
        {99, 12, 31, 0, 0, 0},  {10000, 1, 1, 0, 0, 0}, {2030, 0, 1, 0, 0, 0},  {2030, 13, 1, 0, 0, 0},
        {2030, 2, 30, 0, 0, 0}, {2029, 2, 29, 0, 0, 0}, {1900, 2, 29, 0, 0, 0}, {2030, 4, 31, 0, 0, 0},
        {2030, 1, 0, 0, 0, 0},  {2030, 1, 1, 24, 0, 0}, {2030, 1, 1, 0, 60, 0}, {2030, 1, 1, 0, 0, 60},
        {2030, 1, 1, -1, 0, 0},
    };
    for (const DateParts& p : cases)
        EXPECT_FALSE(DateTimeFromParts(p).has_value()) << p.year << "-" << p.month << "-" << p.day;
    EXPECT_TRUE(DateTimeFromParts({2028, 2, 29, 0, 0, 0}).has_value());
    // 2000 is a leap year because it divides by 400.
    EXPECT_TRUE(DateTimeFromParts({2000, 2, 29, 23, 59, 59}).has_value());
}

TEST(DateTimeToText, OmitsTrailingZeroTimeParts)
{
    struct Case
    {
        DateTime value;
        const char* utf8;
    };
    // Zeros at the end are dropped, but a zero before a written part stays, as in 0时30分 and 0分5秒.
    // No number is padded, and clamped values print as the range's ends.
    const Case cases[] = {
        {At(2019, 12, 6), "2019年12月6日"},
        {At(2019, 12, 6, 8), "2019年12月6日8时"},
        {At(2019, 12, 6, 0, 30), "2019年12月6日0时30分"},
        {At(2019, 12, 6, 8, 0, 5), "2019年12月6日8时0分5秒"},
        {At(2030, 1, 1, 10, 5), "2030年1月1日10时5分"},
        {At(1899, 12, 29, 6), "1899年12月29日6时"},
        {-1e9, "100年1月1日"},
        {1e9, "9999年12月31日"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DateTimeToText(c.value), Gbk(c.utf8)) << c.utf8;
}

TEST(TextToDateTime, ReadsTheAcceptedForms)
{
    const DateTime expected = At(2030, 1, 1, 10, 5);
    const char* forms[] = {
        "2030-01-01 10:05:00",
        "2030/1/1 10:5",
        "2030年1月1日10时5分",
        "2030年1月1日10时5分0秒",
        "2030.1.1 10.05.00",
        "2030-01-01 10:05:00秒",
        "203001011005",    // fields end at their maximum width
        "2030-01-0110:05", // no separator is needed either
        "２０３０－０１－０１　１０：０５",
        "２０３０年１月１日１０时５分",
    };
    for (const char* form : forms)
        EXPECT_EQ(TextToDateTime(Gbk(form)), expected) << form;

    // A single trailing space or separator is accepted, and the hour may stand alone.
    EXPECT_EQ(TextToDateTime("2030-01-01"), At(2030, 1, 1));
    EXPECT_EQ(TextToDateTime("2030-01-01 "), At(2030, 1, 1));
    EXPECT_EQ(TextToDateTime("2030-01-01 10"), At(2030, 1, 1, 10));
    EXPECT_EQ(TextToDateTime("2030-1-1 10:05:"), expected);
    EXPECT_EQ(TextToDateTime("2028-02-29 23:59:59"), At(2028, 2, 29, 23, 59, 59));
    EXPECT_EQ(TextToDateTime("0100-01-01"), kMinDateTime);
    EXPECT_EQ(TextToDateTime("9999-12-31 23:59:59"), kMaxDateTime);
}

TEST(TextToDateTime, AnythingElseGivesTheMinimumDate)
{
    // TextToDateTime cannot tell these failures from a real 100-01-01. Only TryTextToDateTime
    // reports them, by giving no value.
    const char* texts[] = {
        "",
        "abc",
        "2030",
        "2030-01",
        "2030-02-30",
        "2029-02-29",
        "99-01-01",
        "0099-01-01",
        "2030-13-01",
        "2030-01-01 24:00",
        "2030-01-01 10:60",
        "2030-01-01 10:05:60",
        "2030-01-01 10:05:00x",
        "2030-01-01 10:05:00秒x",
        "2030-01-01 10:05:00:",
        "2030-01-01  10:05", // only one separator is skipped
        "2030--01-01",
        " 2030-01-01",
        "2030年1月1日 10时", // the day's own character and a space are two separators
        "2030 01 01",        // a space only after the day
    };
    for (const char* text : texts) {
        EXPECT_EQ(TextToDateTime(Gbk(text)), kMinDateTime) << text;
        EXPECT_FALSE(TryTextToDateTime(Gbk(text)).has_value()) << text;
    }
}

TEST(TextToDateTime, ReadsBackWhatDateTimeToTextWrites)
{
    // The range ends are included so that formatting and parsing agree at the clamp boundaries.
    const DateTime values[] = {At(2019, 12, 6),
                               At(2019, 12, 6, 8),
                               At(2019, 12, 6, 0, 30),
                               At(2019, 12, 6, 8, 0, 5),
                               At(2038, 1, 19, 11, 14, 8),
                               kMinDateTime,
                               kMaxDateTime};
    for (DateTime value : values)
        EXPECT_EQ(TextToDateTime(DateTimeToText(value)), value) << value;
}

TEST(DateTimeArithmetic, SecondsAcrossTheZeroDay)
{
    // before is near -2.0 and after near 0.0, so a raw subtraction of the two numbers would not
    // give 20 s. ContinuousDays maps -1.25 to -1 + 0.25 = -0.75.
    const DateTime before = At(1899, 12, 29, 23, 59, 50);
    const DateTime after = At(1899, 12, 30, 0, 0, 10);
    EXPECT_EQ(SecondsBetween(before, after), 20);
    EXPECT_EQ(SecondsBetween(after, before), -20);
    // 1970-01-01 to 2019-12-06 is 18236 days, and 18236 × 86400 − 28800 for the eight hours =
    // 1575561600.
    EXPECT_EQ(SecondsBetween(At(1970, 1, 1, 8), At(2019, 12, 6)), 1575561600);
    EXPECT_EQ(SecondsBetween(At(1970, 1, 1, 8), At(1970, 1, 1, 7, 59, 50)), -10);
    EXPECT_DOUBLE_EQ(ContinuousDays(-1.25), -0.75);

    EXPECT_EQ(AddSeconds(0.0, -10), before);
    EXPECT_EQ(DateTimeToParts(AddSeconds(0.0, -10)), (DateParts{1899, 12, 29, 23, 59, 50}));
    EXPECT_EQ(DateTimeToParts(AddSeconds(before, 20)), (DateParts{1899, 12, 30, 0, 0, 10}));
    EXPECT_EQ(DateTimeToParts(AddSeconds(At(2030, 12, 31, 23, 59, 59), 1)), (DateParts{2031, 1, 1, 0, 0, 0}));
    // AddSeconds saturates at both ends of the range instead of leaving it.
    EXPECT_EQ(AddSeconds(kMaxDateTime, 10), kMaxDateTime);
    EXPECT_EQ(AddSeconds(kMinDateTime, -10), kMinDateTime);
}

} // namespace
