#pragma once

#include "runtime/Types.h"

#include <climits>
#include <cstdint>

namespace kit {
class FormWindow;
}

namespace reminder {

// Values of the items of 组合框EX_时间单位.
constexpr int kUnitSeconds = 1;
constexpr int kUnitMinutes = 2;
constexpr int kUnitHours = 3;

// Milliseconds one unit stands for; 0 for any other value (0 is no unit chosen).
std::int64_t UnitMilliseconds(int unit);

// The pause before each repetition: the integer read from intervalText (full-width digits included) times
// the unit's milliseconds. 64-bit, so intervals beyond 596 hours keep their length; 0 without a unit.
std::int64_t CountdownInterval(int unit, const runtime::Text& intervalText);

// Waits ms milliseconds handling the events of every window, in steps of at most chunkMs. True when the
// time was up with the window still open; false as soon as the window goes (or was asked to go) or the
// program's message loop ends. Returns at once for ms <= 0.
bool WaitWhileWindowOpen(kit::FormWindow* window, std::int64_t ms, std::int64_t chunkMs = INT_MAX);

// The countdown run of the countdown window `window`, on the window thread: reads its boxes, repeats the
// notice, then shows the final box. The notice's speech request runs on a thread of its own while every
// window keeps handling events. Starts nothing while a run of the same window is in progress; ends at once,
// giving up a request in progress and without touching the window, once it is gone or the program is ending.
void RunCountdown(kit::FormWindow* window);

// True while a run of that window is in progress.
bool CountdownRunning(const kit::FormWindow* window);

} // namespace reminder
