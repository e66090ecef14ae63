/*
 * Supplies the current date-time as an automation value, taken either from the system clock or
 * from a test replacement guarded by clockMutex. It also supplies a steady millisecond tick.
 */
#include "runtime/Clock.h"

#include <QDate>
#include <QDateTime>

#include <chrono>
#include <mutex>

namespace runtime {
namespace {

std::mutex clockMutex;
std::function<DateTime()>& TestClock()
{
    static std::function<DateTime()> clock;
    return clock;
}

} // namespace

DateTime SystemDateTime()
{
    const QDateTime now = QDateTime::currentDateTime();
    const qint64 days = QDate(1899, 12, 30).daysTo(now.date());
    const int seconds = now.time().msecsSinceStartOfDay() / 1000;
    // Whole seconds only, because the integer division truncates: 12:00:00.900 gives 43200 / 86400
    // = 0.5.
    return static_cast<DateTime>(days) + seconds / 86400.0;
}

DateTime CurrentDateTime()
{
    std::function<DateTime()> clock;
    {
        std::lock_guard lock(clockMutex);
        // The function is copied under the lock and called outside it, so a slow test clock never
        // holds the mutex.
        clock = TestClock();
    }
    return clock ? clock() : SystemDateTime();
}

void SetClockForTesting(std::function<DateTime()> clock)
{
    std::lock_guard lock(clockMutex);
    TestClock() = std::move(clock);
}

std::int64_t TickCountMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace runtime
