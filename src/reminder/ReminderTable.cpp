/*
 * Keeps the reminders by list row behind one mutex, each row holding an entry, an identity and a
 * flag saying it is still to be announced. Writers reach a row through Slot, which grows the
 * vector and hands out identities from a rising counter. Arm then sets the flag by comparing the
 * due second with the clock, and Changed bumps the generation and wakes waiters on the condition
 * variable. TakeDue and NextDue compare due times in whole seconds from SecondOf, so a worker can
 * block in WaitForChange and then take the earliest pending row. The one table lives in a static
 * slot that the functions at the end create and free.
 */
#include "reminder/ReminderTable.h"

#include "reminder/AppState.h"
#include "runtime/Clock.h"
#include "runtime/DateTime.h"

#include <cmath>
#include <memory>

namespace reminder {
namespace {

// Whole seconds on one scale, so that due times compare without rounding noise.
std::int64_t SecondOf(runtime::DateTime value)
{
    // The value is clamped, turned to continuous days, times 86400 and rounded to the nearest
    // integer; a value of 1.5 days gives 129600.
    return std::llround(runtime::ContinuousDays(runtime::ClampDateTime(value)) * 86400.0);
}

} // namespace

// Starts with MaxReminders zero rows: identity 0, not pending.
ReminderTable::ReminderTable() : rows_(MaxReminders) {}

int ReminderTable::Size() const
{
    std::lock_guard lock(mutex_);
    return static_cast<int>(rows_.size());
}

ReminderEntry ReminderTable::Entry(int index) const
{
    std::lock_guard lock(mutex_);
    if (index < 1 || index > static_cast<int>(rows_.size()))
        return {};
    return rows_[index - 1].entry;
}

std::vector<ReminderEntry> ReminderTable::Snapshot() const
{
    std::lock_guard lock(mutex_);
    std::vector<ReminderEntry> entries;
    entries.reserve(rows_.size());
    for (const Row& row : rows_)
        entries.push_back(row.entry);
    return entries;
}

ReminderTable::Row& ReminderTable::Slot(int index)
{
    // Callers have already refused indexes below 1. Writing row 900 of an 800-row table grows it
    // to 900, with rows 801..899 left zero.
    if (index > static_cast<int>(rows_.size()))
        rows_.resize(index);
    Row& row = rows_[index - 1];
    // A row keeps the identity it has; only a row with none gets lastId_ + 1, so identities never
    // repeat for the life of a table.
    if (row.id == 0)
        row.id = ++lastId_;
    return row;
}

std::int64_t ReminderTable::CurrentSecond()
{
    return SecondOf(runtime::CurrentDateTime());
}

void ReminderTable::Arm(Row& row, std::int64_t currentSecond)
{
    // A due time already past when it is written is never announced.
    row.pending = SecondOf(row.entry.dueTime) >= currentSecond;
}

void ReminderTable::Changed()
{
    ++generation_;
    changed_.notify_all();
}

void ReminderTable::SetEntry(int index, const ReminderEntry& entry)
{
    if (index < 1)
        return;
    std::lock_guard lock(mutex_);
    Row& row = Slot(index);
    // A fresh identity even when Slot just gave one, so a reminder written over an old one is
    // never found by RowOf under the old identity.
    row.id = ++lastId_;
    row.entry = entry;
    Arm(row, CurrentSecond());
    Changed();
}

void ReminderTable::EditEntry(int index, const ReminderEntry& entry, bool retimed)
{
    if (index < 1)
        return;
    std::lock_guard lock(mutex_);
    Row& row = Slot(index);
    row.entry = entry;
    // Without `retimed` the flag is untouched: an edit to the name or text alone neither
    // re-announces nor revives a reminder already taken.
    if (retimed)
        Arm(row, CurrentSecond());
    Changed();
}

void ReminderTable::SetEntries(int firstIndex, std::vector<ReminderEntry> entries)
{
    if (firstIndex < 1 || entries.empty())
        return;
    // One reading of the clock for all of them: each costs a look at the time zone.
    const std::int64_t currentSecond = CurrentSecond();
    std::lock_guard lock(mutex_);
    // The last index is slotted first so the vector grows at most once; the identity it gets there
    // is replaced in the loop.
    Slot(firstIndex + static_cast<int>(entries.size()) - 1); // grows once
    for (std::size_t i = 0; i < entries.size(); ++i) {
        Row& row = Slot(firstIndex + static_cast<int>(i));
        row.id = ++lastId_;
        row.entry = std::move(entries[i]);
        Arm(row, currentSecond);
    }
    Changed();
}

void ReminderTable::SetDueTime(int index, runtime::DateTime dueTime)
{
    if (index < 1)
        return;
    std::lock_guard lock(mutex_);
    Row& row = Slot(index);
    row.entry.dueTime = dueTime;
    Arm(row, CurrentSecond());
    Changed();
}

void ReminderTable::SetPersonName(int index, const runtime::Text& name)
{
    if (index < 1)
        return;
    std::lock_guard lock(mutex_);
    Slot(index).entry.personName = name;
    Changed();
}

void ReminderTable::SetEventText(int index, const runtime::Text& eventText)
{
    if (index < 1)
        return;
    std::lock_guard lock(mutex_);
    Slot(index).entry.eventText = eventText;
    Changed();
}

void ReminderTable::SetRecordLine(int index, const runtime::Text& recordLine)
{
    if (index < 1)
        return;
    std::lock_guard lock(mutex_);
    Slot(index).entry.recordLine = recordLine;
    Changed();
}

void ReminderTable::Remove(int index)
{
    std::lock_guard lock(mutex_);
    if (index < 1 || index > static_cast<int>(rows_.size()))
        return;
    // Erasing and then appending a zero row keeps the size: removing row 2 of 800 moves row 3 to 2
    // with its identity, and row 800 becomes empty.
    rows_.erase(rows_.begin() + (index - 1));
    rows_.emplace_back();
    Changed();
}

void ReminderTable::Clear()
{
    std::lock_guard lock(mutex_);
    for (Row& row : rows_)
        row = Row{};
    Changed();
}

std::optional<DueReminder> ReminderTable::TakeDue(runtime::DateTime from, runtime::DateTime upTo)
{
    const std::int64_t first = SecondOf(from);
    const std::int64_t last = SecondOf(upTo);
    std::lock_guard lock(mutex_);
    // best equal to rows_.size() means nothing found yet; the strict < keeps the lowest row among
    // equal seconds.
    std::size_t best = rows_.size();
    std::int64_t bestSecond = 0;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (!rows_[i].pending)
            continue;
        const std::int64_t second = SecondOf(rows_[i].entry.dueTime);
        if (second >= first && second <= last && (best == rows_.size() || second < bestSecond)) {
            best = i;
            bestSecond = second;
        }
    }
    if (best == rows_.size())
        return std::nullopt;
    Row& row = rows_[best];
    // Cleared under the same lock as the search, so two callers cannot take the same reminder.
    row.pending = false;
    return DueReminder{row.id, static_cast<int>(best) + 1, row.entry};
}

std::optional<runtime::DateTime> ReminderTable::NextDue(runtime::DateTime from) const
{
    const std::int64_t first = SecondOf(from);
    std::optional<runtime::DateTime> next;
    std::lock_guard lock(mutex_);
    for (const Row& row : rows_) {
        if (!row.pending)
            continue;
        const std::int64_t second = SecondOf(row.entry.dueTime);
        if (second >= first && (!next || second < SecondOf(*next)))
            next = row.entry.dueTime;
    }
    return next;
}

int ReminderTable::RowOf(ReminderId id) const
{
    // Zero rows carry identity 0, so id 0 would match any of them.
    if (id == 0)
        return 0;
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].id == id)
            return static_cast<int>(i) + 1;
    }
    return 0;
}

ReminderId ReminderTable::IdOf(int index) const
{
    std::lock_guard lock(mutex_);
    if (index < 1 || index > static_cast<int>(rows_.size()))
        return 0;
    return rows_[index - 1].id;
}

std::uint64_t ReminderTable::Generation() const
{
    std::lock_guard lock(mutex_);
    return generation_;
}

std::uint64_t ReminderTable::WaitForChange(std::uint64_t seen, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    // The predicate makes spurious wakeups wait on. On timeout the unchanged generation comes back
    // and the caller tells by comparing it with `seen`.
    changed_.wait_for(lock, timeout, [&] { return generation_ != seen; });
    return generation_;
}

void ReminderTable::WakeWaiters()
{
    std::lock_guard lock(mutex_);
    Changed();
}

namespace {

std::unique_ptr<ReminderTable>& TableSlot()
{
    static std::unique_ptr<ReminderTable> table;
    return table;
}

} // namespace

ReminderTable* Reminders()
{
    return TableSlot().get();
}

void AllocateReminderTable()
{
    TableSlot() = std::make_unique<ReminderTable>();
}

void FreeReminderTable()
{
    TableSlot().reset();
    // The greeting state is reset along with the table.
    lastGreeting.Set({});
}

} // namespace reminder
