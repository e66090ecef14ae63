#pragma once

#include <QTest>

#include <functional>

namespace kittest {

// Turns the event loop until condition holds or the time-out passes; gtest can check the result
// (the QTRY_* macros report to Qt Test only).
inline bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 5000)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

} // namespace kittest
