#pragma once

#include "platform/ThreadSuspension.h"
#include "reminder/ReminderTable.h"
#include "runtime/Types.h"

#include <cstdint>
#include <functional>

namespace reminder {

// The one scan worker. It sleeps until the next due second or a change of the reminder table, then
// announces every reminder still to be announced whose due second has come (from the second the scan
// started on), once, earliest first, and has its row marked on the window thread. Pausing works through the
// thread's suspend count, honoured before each announcement.
//
// Started and stopped on the window thread.
bool StartScanWorker(); // false when a worker exists already
bool ScanWorkerExists();
void StopScanWorker(); // ends the worker and waits for it; safe when none exists

// The worker thread's body.
void ScanThreadEntry();
void ScanReminders();

// The longest sleep between two looks at the clock (default 1000 ms). Tests that move the clock shorten it.
void SetScanPollIntervalForTesting(int ms);
// How many times the worker has looked at the clock; a test waits for it to move on.
std::uint64_t ScanLookCountForTesting();
// Called on the worker thread as each announcement starts (measurements of lateness).
void SetAnnouncementHookForTesting(std::function<void(const ReminderEntry&)> hook);

} // namespace reminder
