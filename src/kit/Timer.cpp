/*
 * Drives the tick() signal from a QTimer, which SetInterval() restarts with a new period or stops.
 */
#include "kit/Timer.h"

namespace kit {

Timer::Timer(QObject* parent) : QObject(parent)
{
    connect(&m_timer, &QTimer::timeout, this, &Timer::tick);
}

void Timer::SetInterval(int milliseconds)
{
    m_interval = milliseconds;
    if (milliseconds <= 0) {
        m_timer.stop();
        return;
    }
    m_timer.start(milliseconds);
}

} // namespace kit
