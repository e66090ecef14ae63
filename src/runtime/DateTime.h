#pragma once

#include "runtime/Types.h"

#include <cstdint>
#include <optional>

// Automation dates: days since 1899-12-30 00:00:00. Before that day the value is the negative day number
// minus the time of day as a fraction (1899-12-29 06:00 is -1.25). Whole seconds, Gregorian calendar.
namespace runtime {

constexpr DateTime kMinDateTime = -657434.0; // 100-01-01 00:00:00
constexpr DateTime kMaxDateTime = 2958465.0; // 9999-12-31 00:00:00

struct DateParts
{
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;

    bool operator==(const DateParts&) const = default;
};

// Into the range by the calendar: a moment before 100-01-01 00:00:00 (NaN too) gives kMinDateTime, one after
// 9999-12-31 00:00:00 kMaxDateTime; every moment of 100-01-01 (-657434.0 down to -657434.99...) is kept.
DateTime ClampDateTime(DateTime value);

// Calendar parts of the clamped value, rounded to the nearest second.
DateParts DateTimeToParts(DateTime value);

// True for year 100..9999, month 1..12, a day of that month, hour 0..23, minute and second 0..59.
bool IsValidDateParts(const DateParts& parts);

// The value of valid parts (clamped to the range: 9999-12-31 10:00 gives kMaxDateTime); nullopt otherwise.
std::optional<DateTime> DateTimeFromParts(const DateParts& parts);

// "2019年12月6日8时0分5秒": the time goes down to the last part that is not zero; midnight gives the date
// alone.
Text DateTimeToText(DateTime value);

// Reads year, month, day[, hour[, minute[, second]]] (full-width forms folded first); nullopt for any text
// that is not such a date-time.
std::optional<DateTime> TryTextToDateTime(const Text& text);

// As TryTextToDateTime, with kMinDateTime (100-01-01 00:00:00) for unreadable text.
DateTime TextToDateTime(const Text& text);

// Days on one continuous scale (1899-12-29 06:00 is -0.75), for differences.
double ContinuousDays(DateTime value);

// Whole seconds from `from` to `to` (both clamped), negative when `to` is earlier.
std::int64_t SecondsBetween(DateTime from, DateTime to);

// `value` moved by whole seconds, clamped to the range.
DateTime AddSeconds(DateTime value, std::int64_t seconds);

} // namespace runtime
