#pragma once

#include "runtime/Types.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace reminder {

// Room the table starts with; it grows when a row beyond it needs an entry.
constexpr int MaxReminders = 800;

// One reminder as stored for the list row of the same number.
struct ReminderEntry
{
    runtime::DateTime dueTime = 0.0;
    runtime::Text personName;
    runtime::Text eventText;
    runtime::Text recordLine;

    bool operator==(const ReminderEntry&) const = default;
};

// An entry that falls due, with the row it held when it was found.
struct DueReminder
{
    int index = 0;
    ReminderEntry entry;
};

// The reminders by list row, 1..Size(). Shared between the window thread and the scan workers: every call
// takes the table's lock, readers get copies, and every change bumps a generation counter that a worker can
// wait on. Indexes below 1 read as an empty entry and are never written.
class ReminderTable
{
public:
    ReminderTable();

    int Size() const;

    // A copy of entry i; the zero entry for an index outside 1..Size().
    ReminderEntry Entry(int index) const;
    std::vector<ReminderEntry> Snapshot() const; // entries 1..Size() in order

    // Writers grow the table as needed; an index below 1 is ignored.
    void SetEntry(int index, const ReminderEntry& entry);
    // Entries firstIndex, firstIndex + 1, ... at once: one change, so waiters wake once for many rows.
    void SetEntries(int firstIndex, std::vector<ReminderEntry> entries);
    void SetDueTime(int index, runtime::DateTime dueTime);
    void SetPersonName(int index, const runtime::Text& name);
    void SetEventText(int index, const runtime::Text& eventText);
    void SetRecordLine(int index, const runtime::Text& recordLine);

    // Removes entry i; later entries move up one and a zero entry fills the end.
    void Remove(int index);
    // Every entry back to zero; the size stays.
    void Clear();

    // Entries whose due second lies after `after` and at or before `upTo`, leaving out those that were
    // already past when their due time was written (loaded or edited into the past); earliest first, ties
    // in row order.
    std::vector<DueReminder> DueBetween(runtime::DateTime after, runtime::DateTime upTo) const;
    // The earliest due time after `after` among the entries DueBetween would give, if any.
    std::optional<runtime::DateTime> NextDueAfter(runtime::DateTime after) const;
    // The row of the first entry equal to `entry`; 0 when none is.
    int IndexOf(const ReminderEntry& entry) const;

    // Counts every change; WaitForChange returns as soon as it differs from `seen` or the time is up and
    // gives the generation it saw last.
    std::uint64_t Generation() const;
    std::uint64_t WaitForChange(std::uint64_t seen, std::chrono::milliseconds timeout) const;
    // Counts as a change without touching an entry: wakes every waiter (workers told to stop).
    void WakeWaiters();

private:
    ReminderEntry& Slot(int index); // grows; lock held
    void Changed();                 // lock held
    bool Armed(std::size_t slot) const; // lock held: not already past when its due time was written

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<ReminderEntry> entries_; // entries_[0] is row 1
    std::vector<runtime::DateTime> writtenAt_; // when each entry's due time was last written
    std::uint64_t generation_ = 0;
};

// The program's one table: created before the main window, freed by the exit routine.
ReminderTable* Reminders();
void AllocateReminderTable();
void FreeReminderTable();

} // namespace reminder
