#include "reminder/ReminderTable.h"

#include "reminder/AppState.h"

#include <memory>

namespace reminder {

ReminderTable::ReminderTable() : entries_(MaxReminders) {}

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
    if (index > static_cast<int>(entries_.size()))
        entries_.resize(index);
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
    Changed();
}

void ReminderTable::SetDueTime(int index, runtime::DateTime dueTime)
{
    if (index < 1)
        return;
    std::lock_guard lock(mutex_);
    Slot(index).dueTime = dueTime;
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
    Changed();
}

void ReminderTable::Clear()
{
    std::lock_guard lock(mutex_);
    for (ReminderEntry& entry : entries_)
        entry = ReminderEntry{};
    Changed();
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
