#include "reminder/AppState.h"
#include "reminder/ReminderTable.h"
#include "runtime/Clock.h"
#include "runtime/DateTime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using reminder::ReminderEntry;
using reminder::ReminderTable;

namespace {

ReminderEntry Named(const char* name, double due)
{
    ReminderEntry entry;
    entry.dueTime = due;
    entry.personName = name;
    entry.eventText = std::string("event of ") + name;
    entry.recordLine = std::string("[x] ") + name + "\r\n";
    return entry;
}

} // namespace

TEST(ReminderTable, StartsWithMaxRemindersZeroEntries)
{
    ReminderTable table;
    ASSERT_EQ(table.Size(), reminder::MaxReminders);
    for (int i : {1, 400, reminder::MaxReminders})
        EXPECT_EQ(table.Entry(i), ReminderEntry{}) << i;
    // Indexes that name no entry read as the zero entry, never outside the table.
    for (int i : {-1, 0, reminder::MaxReminders + 1, 1 << 30})
        EXPECT_EQ(table.Entry(i), ReminderEntry{}) << i;
}

TEST(ReminderTable, SecondWriteKeepsOnlyTheSecondText)
{
    ReminderTable table;
    table.SetPersonName(5, "first");
    table.SetPersonName(5, "second");
    EXPECT_EQ(table.Entry(5).personName, "second");
    table.SetEntry(0, Named("ignored", 1.0));
    EXPECT_EQ(table.Entry(0), ReminderEntry{});
}

TEST(ReminderTable, GrowsWhenARowBeyondItNeedsAnEntry)
{
    ReminderTable table;
    table.SetDueTime(reminder::MaxReminders + 1, 47000.5);
    EXPECT_EQ(table.Size(), reminder::MaxReminders + 1);
    EXPECT_DOUBLE_EQ(table.Entry(reminder::MaxReminders + 1).dueTime, 47000.5);
    table.SetEntry(2000, Named("far", 2.0));
    EXPECT_EQ(table.Size(), 2000);
    EXPECT_EQ(table.Entry(2000).personName, "far");
    EXPECT_EQ(table.Entry(1999), ReminderEntry{});
}

TEST(ReminderTable, ManyEntriesAtOnceAreOneChange)
{
    ReminderTable table;
    const std::uint64_t before = table.Generation();
    table.SetEntries(reminder::MaxReminders - 1, {Named("a", 1.0), Named("b", 2.0), Named("c", 3.0)});
    EXPECT_EQ(table.Generation(), before + 1);
    EXPECT_EQ(table.Size(), reminder::MaxReminders + 1);
    EXPECT_EQ(table.Entry(reminder::MaxReminders - 1), Named("a", 1.0));
    EXPECT_EQ(table.Entry(reminder::MaxReminders + 1), Named("c", 3.0));
    // Nothing to write, or no row to write it to: no change.
    table.SetEntries(1, {});
    table.SetEntries(0, {Named("ignored", 1.0)});
    EXPECT_EQ(table.Generation(), before + 1);
    EXPECT_EQ(table.Entry(1), ReminderEntry{});
}

TEST(ReminderTable, RemoveMovesLaterEntriesUpAndClearZeroesAll)
{
    ReminderTable table;
    table.SetEntry(1, Named("a", 1.0));
    table.SetEntry(2, Named("b", 2.0));
    table.SetEntry(3, Named("c", 3.0));
    table.Remove(2);
    EXPECT_EQ(table.Entry(1), Named("a", 1.0));
    EXPECT_EQ(table.Entry(2), Named("c", 3.0));
    EXPECT_EQ(table.Entry(3), ReminderEntry{});
    EXPECT_EQ(table.Size(), reminder::MaxReminders);

    table.Remove(0);
    table.Remove(reminder::MaxReminders + 5);
    EXPECT_EQ(table.Entry(2), Named("c", 3.0));

    table.SetEntry(900, Named("z", 9.0));
    table.Clear();
    for (const ReminderEntry& entry : table.Snapshot())
        ASSERT_EQ(entry, ReminderEntry{});
    EXPECT_EQ(table.Size(), 900);
}

TEST(ReminderTable, IdentityStaysWithItsRowAndNeverComesFromTheTexts)
{
    ReminderTable table;
    table.SetEntry(1, Named("same", 1.0));
    table.SetEntry(2, Named("same", 1.0));
    table.SetEntry(3, Named("other", 1.0));
    const reminder::ReminderId first = table.IdOf(1);
    const reminder::ReminderId copy = table.IdOf(2);
    const reminder::ReminderId other = table.IdOf(3);
    EXPECT_NE(first, 0u);
    EXPECT_NE(first, copy);
    EXPECT_EQ(table.RowOf(copy), 2);

    // An edit keeps the identity; a removal above moves it up with its row.
    table.EditEntry(2, Named("edited", 2.0), true);
    table.Remove(1);
    EXPECT_EQ(table.RowOf(first), 0);
    EXPECT_EQ(table.RowOf(copy), 1);
    EXPECT_EQ(table.RowOf(other), 2);
    EXPECT_EQ(table.IdOf(reminder::MaxReminders), 0u);

    // A new reminder written where one was gets an identity of its own.
    table.SetEntry(2, Named("other", 1.0));
    EXPECT_EQ(table.RowOf(other), 0);
    EXPECT_NE(table.IdOf(2), other);

    table.Clear();
    EXPECT_EQ(table.RowOf(copy), 0);
    EXPECT_EQ(table.IdOf(1), 0u);
    EXPECT_EQ(table.RowOf(0), 0);
}

TEST(ReminderTable, EachReminderIsTakenOnceIfItsSecondWasNotPastWhenWritten)
{
    const runtime::DateTime t = runtime::DateTimeFromParts({2030, 1, 1, 10, 0, 0}).value();
    runtime::DateTime now = t;
    runtime::SetClockForTesting([&] { return now; });
    ReminderTable table;
    table.SetEntry(1, Named("later", runtime::AddSeconds(t, 5)));
    table.SetEntry(2, Named("past", runtime::AddSeconds(t, -1)));
    table.SetEntry(3, Named("now", t));
    table.SetEntry(4, Named("now too", t));

    // The current second counts whenever in it the reminder was written; ties in row order, once each.
    EXPECT_EQ(table.TakeDue(t, t)->index, 3);
    const std::optional<reminder::DueReminder> second = table.TakeDue(t, t);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->index, 4);
    EXPECT_EQ(second->id, table.IdOf(4));
    EXPECT_EQ(second->entry, Named("now too", t));
    EXPECT_FALSE(table.TakeDue(t, t));
    EXPECT_EQ(table.NextDue(t), runtime::AddSeconds(t, 5));

    // Seconds before `from` are left alone; a reminder already past when written never comes.
    now = runtime::AddSeconds(t, 10);
    EXPECT_FALSE(table.TakeDue(runtime::AddSeconds(t, 6), now));
    EXPECT_EQ(table.TakeDue(runtime::AddSeconds(t, -60), now)->index, 1);
    EXPECT_FALSE(table.TakeDue(runtime::AddSeconds(t, -60), now));

    // An edit of the texts leaves a taken reminder taken; a new due time not yet past arms it again, a past
    // one does not.
    table.EditEntry(3, Named("renamed", t), false);
    table.EditEntry(2, Named("past", runtime::AddSeconds(t, 9)), true);
    EXPECT_FALSE(table.TakeDue(t, now));
    table.EditEntry(3, Named("renamed", now), true);
    EXPECT_EQ(table.TakeDue(t, now)->entry.personName, "renamed");
    EXPECT_FALSE(table.NextDue(t));
    runtime::SetClockForTesting({});
}

TEST(ReminderTable, WaitForChangeWakesOnAWriteFromAnotherThread)
{
    ReminderTable table;
    const std::uint64_t seen = table.Generation();
    // Nothing changes: the wait ends with its (short) time-out and reports the same generation.
    EXPECT_EQ(table.WaitForChange(seen, std::chrono::milliseconds(1)), seen);

    std::thread writer([&] { table.SetDueTime(1, 5.0); });
    // A long time-out that only a missed wake-up would reach.
    const std::uint64_t after = table.WaitForChange(seen, std::chrono::minutes(5));
    writer.join();
    EXPECT_NE(after, seen);
    EXPECT_DOUBLE_EQ(table.Entry(1).dueTime, 5.0);

    std::thread waker([&] { table.WakeWaiters(); });
    EXPECT_NE(table.WaitForChange(after, std::chrono::minutes(5)), after);
    waker.join();
}

TEST(ReminderTable, AllocateAndFreeTheProgramTable)
{
    reminder::AllocateReminderTable();
    ASSERT_NE(reminder::Reminders(), nullptr);
    reminder::Reminders()->SetPersonName(1, "x");
    reminder::lastGreeting.Set("hello");
    reminder::AllocateReminderTable();
    EXPECT_EQ(reminder::Reminders()->Entry(1), ReminderEntry{});
    reminder::FreeReminderTable();
    EXPECT_EQ(reminder::Reminders(), nullptr);
    EXPECT_EQ(reminder::lastGreeting.Get(), "");
}
