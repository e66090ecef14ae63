/*
 * Converts between the automation encoding, calendar parts and text. Values reach calendar parts
 * through a day count from 1970, offset by kEpochDays, and come back the same way. Differences and
 * additions use the continuous day scale, because the encoding runs backwards within each day
 * before the epoch. Results are clamped to kMinDateTime..kMaxDateTime.
 */
#include "runtime/DateTime.h"

#include "runtime/Numbers.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace runtime {
namespace {

constexpr int kSecondsPerDay = 86400;

// Days from 1970-01-01 in the proleptic Gregorian calendar.
long long DaysFromCivil(long long year, int month, int day)
{
    year -= month <= 2;
    // Years form 400-year eras of 146097 days, after which the leap rule repeats. January and
    // February count with the previous year, so that the leap day ends the year. The subtraction
    // of 399 makes the division round down for negative years.
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const long long yearOfEra = year - era * 400;
    // Months count from March as 0. For example, month 5 gives (153*2+2)/5 = 61, which is March's
    // 31 days plus April's 30.
    const long long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

void CivilFromDays(long long days, DateParts& parts)
{
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long mp = (5 * dayOfYear + 2) / 153;
    parts.day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    parts.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    parts.year = static_cast<int>(yearOfEra + era * 400 + (parts.month <= 2));
}

const long long kEpochDays = DaysFromCivil(1899, 12, 30);

int DaysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The month must already be 1..12. IsValidDateParts tests it before the day, and && stops at
    // the first false test.
    return month == 2 && leap ? 29 : days[month - 1];
}

// Automation value of a continuous day count.
DateTime FromContinuous(double days)
{
    // Undoes ContinuousDays: -0.75 has floor -1 and fraction 0.25, which gives -1 - 0.25 = -1.25.
    if (days >= 0)
        return days;
    const double whole = std::floor(days);
    return whole - (days - whole);
}

// CP936 bytes of the date and time characters.
constexpr std::string_view kYear = "\xC4\xEA";
constexpr std::string_view kMonth = "\xD4\xC2";
constexpr std::string_view kDay = "\xC8\xD5";
constexpr std::string_view kHour = "\xCA\xB1";
constexpr std::string_view kMinute = "\xB7\xD6";
constexpr std::string_view kSecond = "\xC3\xEB";

class DateReader
{
  public:
    explicit DateReader(std::string_view text) : text_(text) {}

    bool AtEnd() const { return pos_ == text_.size(); }
    bool AtDigit() const { return !AtEnd() && text_[pos_] >= '0' && text_[pos_] <= '9'; }

    // Up to `maxDigits` digits, at least one.
    bool Field(int maxDigits, int& value)
    {
        // Reading stops at maxDigits, so "2019126" reads as year 2019, month 12 and day 6 without
        // separators.
        if (!AtDigit())
            return false;
        value = 0;
        for (int n = 0; n < maxDigits && AtDigit(); ++n)
            value = value * 10 + (text_[pos_++] - '0');
        return true;
    }

    // At most one separator: - . / : or the field's own character, and a space where allowed.
    void Separator(std::string_view own, bool spaceToo)
    {
        if (AtEnd())
            return;
        const char c = text_[pos_];
        if (c == '-' || c == '.' || c == '/' || c == ':' || (spaceToo && c == ' '))
            ++pos_;
        else
            Skip(own);
    }

    bool Skip(std::string_view sought)
    {
        if (text_.substr(pos_, sought.size()) != sought)
            return false;
        pos_ += sought.size();
        return true;
    }

  private:
    std::string_view text_;
    size_t pos_ = 0;
};

} // namespace

// Whole days keep their order in the encoding, but before 1899-12-30 a later time of day is a smaller
// number: the first day of the range runs from kMinDateTime down to kMinDateTime - 1 (not included).
DateTime ClampDateTime(DateTime value)
{
    if (std::isnan(value) || value <= kMinDateTime - 1.0)
        return kMinDateTime;
    return std::min(value, kMaxDateTime);
}

double ContinuousDays(DateTime value)
{
    value = ClampDateTime(value);
    // Mirrors the fraction around the whole day: -1.25 has ceil -1 and gives -1 + 0.25 = -0.75.
    if (value >= 0)
        return value;
    const double whole = std::ceil(value);
    return whole - (value - whole);
}

DateParts DateTimeToParts(DateTime value)
{
    value = ClampDateTime(value);
    // For -1.25, this gives day -1 and 0.25 * 86400 = 21600 seconds, which is 06:00 on 1899-12-29.
    const double whole = std::trunc(value);
    long long days = static_cast<long long>(whole);
    long long seconds = std::llround(std::fabs(value - whole) * kSecondsPerDay);
    // The fraction can round up to 86400 seconds. That becomes midnight of the next calendar day,
    // which is days + 1 on either side of the epoch.
    if (seconds >= kSecondsPerDay) {
        seconds -= kSecondsPerDay;
        ++days;
    }
    DateParts parts;
    CivilFromDays(kEpochDays + days, parts);
    parts.hour = static_cast<int>(seconds / 3600);
    parts.minute = static_cast<int>(seconds / 60 % 60);
    parts.second = static_cast<int>(seconds % 60);
    return parts;
}

bool IsValidDateParts(const DateParts& p)
{
    return p.year >= 100 && p.year <= 9999 && p.month >= 1 && p.month <= 12 && p.day >= 1 &&
           p.day <= DaysInMonth(p.year, p.month) && p.hour >= 0 && p.hour <= 23 && p.minute >= 0 &&
           p.minute <= 59 && p.second >= 0 && p.second <= 59;
}

std::optional<DateTime> DateTimeFromParts(const DateParts& p)
{
    if (!IsValidDateParts(p))
        return std::nullopt;
    const double days = static_cast<double>(DaysFromCivil(p.year, p.month, p.day) - kEpochDays);
    const double fraction = (p.hour * 3600 + p.minute * 60 + p.second) / static_cast<double>(kSecondsPerDay);
    return ClampDateTime(days >= 0 ? days + fraction : days - fraction);
}

Text DateTimeToText(DateTime value)
{
    const DateParts p = DateTimeToParts(value);
    Text text =
        IntToText(p.year) + Text(kYear) + IntToText(p.month) + Text(kMonth) + IntToText(p.day) + Text(kDay);
    // Parts are written down to the last nonzero one, so 8:00:05 keeps its zero minute.
    if (p.second != 0)
        return text + IntToText(p.hour) + Text(kHour) + IntToText(p.minute) + Text(kMinute) +
               IntToText(p.second) + Text(kSecond);
    if (p.minute != 0)
        return text + IntToText(p.hour) + Text(kHour) + IntToText(p.minute) + Text(kMinute);
    if (p.hour != 0)
        return text + IntToText(p.hour) + Text(kHour);
    return text;
}

std::optional<DateTime> TryTextToDateTime(const Text& text)
{
    // Example: "2019-12-6 8:05" reads 2019, 12 and 6, skips the space, then reads hour 8 and
    // minute 5. The text ends there, so the second stays 0.
    const Text folded = FoldFullWidth(text);
    DateReader reader(folded);
    DateParts p;
    p.hour = p.minute = p.second = 0;
    if (!reader.Field(4, p.year))
        return std::nullopt;
    reader.Separator(kYear, false);
    if (!reader.Field(2, p.month))
        return std::nullopt;
    reader.Separator(kMonth, false);
    if (!reader.Field(2, p.day))
        return std::nullopt;
    reader.Separator(kDay, true);
    struct TimeField
    {
        int* value;
        std::string_view own;
    };
    const TimeField timeFields[] = {{&p.hour, kHour}, {&p.minute, kMinute}};
    for (const TimeField& field : timeFields) {
        if (reader.AtEnd())
            return DateTimeFromParts(p);
        if (!reader.Field(2, *field.value))
            return std::nullopt;
        reader.Separator(field.own, false);
    }
    if (!reader.AtEnd()) {
        if (!reader.Field(2, p.second))
            return std::nullopt;
        reader.Skip(kSecond);
    }
    if (!reader.AtEnd())
        return std::nullopt;
    return DateTimeFromParts(p);
}

DateTime TextToDateTime(const Text& text)
{
    // Unreadable text cannot be told apart from a real 100-01-01 00:00:00.
    return TryTextToDateTime(text).value_or(kMinDateTime);
}

std::int64_t SecondsBetween(DateTime from, DateTime to)
{
    // Both ends go onto the continuous scale first, since the raw encoding is not linear across
    // the epoch.
    return std::llround((ContinuousDays(to) - ContinuousDays(from)) * kSecondsPerDay);
}

DateTime AddSeconds(DateTime value, std::int64_t seconds)
{
    const double days = ContinuousDays(value) + static_cast<double>(seconds) / kSecondsPerDay;
    return ClampDateTime(FromContinuous(days));
}

} // namespace runtime
