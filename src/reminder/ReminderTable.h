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

// Identity of a reminder in the table: it stays with the reminder's row when rows above it go and when the
// reminder is edited. 0 names no reminder.
using ReminderId = std::uint64_t;

// A reminder taken for announcement: its identity, the row it held then and a copy of its entry.
struct DueReminder
{
    ReminderId id = 0;
    int index = 0;
    ReminderEntry entry;
};

// The reminders by list row, 1..Size(). Shared between the window thread and the scan worker: every call
// takes the table's lock, readers get copies, and every change bumps a generation counter that a worker can
// wait on. Indexes below 1 read as an empty entry and are never written.
//
// Each written row carries an identity and a flag "to be announced". Writing a due time sets the flag when
// that second is not yet past; TakeDue clears it, so a reminder is taken once however late in its second it
// was written.
class ReminderTable
{
  public:
    ReminderTable();

    int Size() const;

    // A copy of entry i; the zero entry for an index outside 1..Size().
    ReminderEntry Entry(int index) const;
    std::vector<ReminderEntry> Snapshot() const; // entries 1..Size() in order

    // A new reminder in row `index` (added or loaded): a new identity, to be announced unless its due second
    // is already past. Writers grow the table as needed; an index below 1 is ignored.
    void SetEntry(int index, const ReminderEntry& entry);
    // The reminder of row `index` edited: it keeps its identity. A due time typed anew (`retimed`) is to be
    // announced as in SetEntry; otherwise whether it is still to be announced stays as it was.
    void EditEntry(int index, const ReminderEntry& entry, bool retimed);
    // Entries firstIndex, firstIndex + 1, ... added at once (as SetEntry each): one change, so waiters wake
    // once for many rows.
    void SetEntries(int firstIndex, std::vector<ReminderEntry> entries);
    void SetDueTime(int index, runtime::DateTime dueTime); // as an edit with `retimed`
    void SetPersonName(int index, const runtime::Text& name);
    void SetEventText(int index, const runtime::Text& eventText);
    void SetRecordLine(int index, const runtime::Text& recordLine);

    // Removes entry i; later entries move up one, with their identities, and a zero entry fills the end.
    void Remove(int index);
    // Every entry back to zero, with no identity; the size stays.
    void Clear();

    // Takes the reminder still to be announced whose due second is the earliest within from..upTo (both
    // included; ties in row order) and clears its flag.
    std::optional<DueReminder> TakeDue(runtime::DateTime from, runtime::DateTime upTo);
    // The earliest due time at or after `from` among the reminders still to be announced, if any.
    std::optional<runtime::DateTime> NextDue(runtime::DateTime from) const;
    // The row that holds the reminder now; 0 when it is gone.
    int RowOf(ReminderId id) const;
    ReminderId IdOf(int index) const; // 0 for a row never written

    // Counts every change; WaitForChange returns as soon as it differs from `seen` or the time is up and
    // gives the generation it saw last.
    std::uint64_t Generation() const;
    std::uint64_t WaitForChange(std::uint64_t seen, std::chrono::milliseconds timeout) const;
    // Counts as a change without touching an entry: wakes every waiter (workers told to stop).
    void WakeWaiters();

  private:
    struct Row
    {
        ReminderEntry entry;
        ReminderId id = 0;
        bool pending = false; // to be announced
    };

    Row& Slot(int index); // grows, and gives the row an identity if it has none; lock held
    static std::int64_t CurrentSecond();
    void Arm(Row& row, std::int64_t currentSecond); // lock held
    void Changed();                                 // lock held

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<Row> rows_; // rows_[0] is row 1
    ReminderId lastId_ = 0;
    std::uint64_t generation_ = 0;
};

// The program's one table: created before the main window, freed by the exit routine.
ReminderTable* Reminders();
void AllocateReminderTable();
void FreeReminderTable();

} // namespace reminder
