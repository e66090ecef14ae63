#include "reminder/ReminderTable.h"

#include "reminder/AppState.h"
#include "runtime/Clock.h"
#include "runtime/DateTime.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace reminder {
namespace {

// Whole seconds on one scale, so that due times compare without rounding noise.
std::int64_t SecondOf(runtime::DateTime value)
{
    return std::llround(runtime::ContinuousDays(runtime::ClampDateTime(value)) * 86400.0);
}

} // namespace

ReminderTable::ReminderTable() : entries_(MaxReminders), writtenAt_(MaxReminders, 0.0) {}

int ReminderTable::Size() const
{
    std::lock_guard lock(mutex_);
    return static_cast<int>(entries_.size());
}

ReminderEntry ReminderTable::Entry(int index) const
{
    std::lock_guard lock(mutex_);
    if (index < 1 || index > static_cast<int>(entries_.size()))
        return {};
    return entries_[index - 1];
}

std::vector<ReminderEntry> ReminderTable::Snapshot() const
{
    std::lock_guard lock(mutex_);
    return entries_;
}

ReminderEntry& ReminderTable::Slot(int index)
{
    if (index > static_cast<int>(entries_.size())) {
        entries_.resize(index);
        writtenAt_.resize(index, 0.0);
    }
    return entries_[index - 1];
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
    Slot(index) = entry;
    writtenAt_[index - 1] = runtime::CurrentDateTime();
    Changed();
}

void ReminderTable::SetEntries(int firstIndex, std::vector<ReminderEntry> entries)
{
    if (firstIndex < 1 || entries.empty())
        return;
    std::lock_guard lock(mutex_);
    Slot(firstIndex + static_cast<int>(entries.size()) - 1); // grows once
    const runtime::DateTime now = runtime::CurrentDateTime();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::size_t slot = static_cast<std::size_t>(firstIndex - 1) + i;
        entries_[slot] = std::move(entries[i]);
        writtenAt_[slot] = now;
    }
    Changed();
}

void ReminderTable::SetDueTime(int index, runtime::DateTime dueTime)
{
    if (index < 1)
        return;
    std::lock_guard lock(mutex_);
    Slot(index).dueTime = dueTime;
    writtenAt_[index - 1] = runtime::CurrentDateTime();
    Changed();
}

void ReminderTable::SetPersonName(int index, const runtime::Text& name)
{
    if (index < 1)
        return;
    std::lock_guard lock(mutex_);
    Slot(index).personName = name;
    Changed();
}

void ReminderTable::SetEventText(int index, const runtime::Text& eventText)
{
    if (index < 1)
        return;
    std::lock_guard lock(mutex_);
    Slot(index).eventText = eventText;
    Changed();
}

void ReminderTable::SetRecordLine(int index, const runtime::Text& recordLine)
{
    if (index < 1)
        return;
    std::lock_guard lock(mutex_);
    Slot(index).recordLine = recordLine;
    Changed();
}

void ReminderTable::Remove(int index)
{
    std::lock_guard lock(mutex_);
    if (index < 1 || index > static_cast<int>(entries_.size()))
        return;
    entries_.erase(entries_.begin() + (index - 1));
    entries_.emplace_back();
    writtenAt_.erase(writtenAt_.begin() + (index - 1));
    writtenAt_.push_back(0.0);
    Changed();
}

void ReminderTable::Clear()
{
    std::lock_guard lock(mutex_);
    for (ReminderEntry& entry : entries_)
        entry = ReminderEntry{};
    std::fill(writtenAt_.begin(), writtenAt_.end(), 0.0);
    Changed();
}

bool ReminderTable::Armed(std::size_t slot) const
{
    return SecondOf(entries_[slot].dueTime) >= SecondOf(writtenAt_[slot]);
}

std::vector<DueReminder> ReminderTable::DueBetween(runtime::DateTime after, runtime::DateTime upTo) const
{
    const std::int64_t from = SecondOf(after);
    const std::int64_t to = SecondOf(upTo);
    std::vector<DueReminder> due;
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const std::int64_t second = SecondOf(entries_[i].dueTime);
        if (second > from && second <= to && Armed(i))
            due.push_back({static_cast<int>(i) + 1, entries_[i]});
    }
    std::stable_sort(due.begin(), due.end(), [](const DueReminder& a, const DueReminder& b) {
        return SecondOf(a.entry.dueTime) < SecondOf(b.entry.dueTime);
    });
    return due;
}

std::optional<runtime::DateTime> ReminderTable::NextDueAfter(runtime::DateTime after) const
{
    const std::int64_t from = SecondOf(after);
    std::optional<runtime::DateTime> next;
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const std::int64_t second = SecondOf(entries_[i].dueTime);
        if (second > from && Armed(i) && (!next || second < SecondOf(*next)))
            next = entries_[i].dueTime;
    }
    return next;
}

int ReminderTable::IndexOf(const ReminderEntry& entry) const
{
    std::lock_guard lock(mutex_);
    const auto found = std::find(entries_.begin(), entries_.end(), entry);
    return found == entries_.end() ? 0 : static_cast<int>(found - entries_.begin()) + 1;
}

std::uint64_t ReminderTable::Generation() const
{
    std::lock_guard lock(mutex_);
    return generation_;
}

std::uint64_t ReminderTable::WaitForChange(std::uint64_t seen, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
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
    lastGreeting.Set({});
}

} // namespace reminder
