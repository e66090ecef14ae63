#include "MainWindowFixture.h"

#include "kit/ChoiceboxEx.h"
#include "reminder/ListEditHandlers.h"
#include "reminder/RecordsHandlers.h"
#include "reminder/ScanHandlers.h"
#include "reminder/ScanWorker.h"
#include "runtime/Files.h"
#include "runtime/Ini.h"
#include "support/Gate.h"
#include "support/LocalHttpServer.h"
#include "support/SpeechPlayback.h"

#include <atomic>
#include <memory>
#include <optional>

// The main window with the first speech endpoint served on 127.0.0.1 and the scan looking at the clock
// every few milliseconds, so tests can move the clock and see the worker follow.
class ScanWorkerTest : public MainWindowFixture
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmpDir_.Valid());
        playback_.emplace(tmpDir_.Path());
        server_.Respond("/gettts", 200, testsupport::ToneMp3(), "audio/mpeg");
        reminder::SetScanPollIntervalForTesting(5);
        MainWindowFixture::SetUp();
        runtime::IniWrite(ProgramDirectory() + "/配置.ini", "TranslationSpeechHostSetting",
                          "TranslationSpeechHostSetting", "127.0.0.1:" + std::to_string(server_.Port()));
    }

    void TearDown() override
    {
        MainWindowFixture::TearDown();
        reminder::SetAnnouncementHookForTesting({});
        reminder::SetScanPollIntervalForTesting(1000);
        playback_.reset();
    }

    // Lets the worker look at the clock a few more times.
    void LetTheWorkerLook()
    {
        const std::uint64_t before = reminder::ScanLookCountForTesting();
        EXPECT_TRUE(ProcessUntil([&] { return reminder::ScanLookCountForTesting() >= before + 3; }));
    }

    bool WaitForStatusCell(int row, const std::string& text)
    {
        return ProcessUntil([&] { return Cell(row, 5) == text; });
    }

    std::string LastGreeting() const { return Utf8(reminder::lastGreeting.Get()); }

    static void Select(int row)
    {
        kit::exui_zhixuanzhong_SuperlistboxEx(reminder::ReminderList(), row, true, true, false);
    }

    testsupport::LocalHttpServer server_;

  private:
    // $TMPDIR while the test runs: the speech cache and the program folder of the base fixture go in it.
    // Removed with std::filesystem: QTemporaryDir skips names that are no UTF-8, such as that folder's.
    ForeignFolder tmpDir_{"reminder_scan_worker_test"};
    std::optional<testsupport::SpeechPlayback> playback_;
};

TEST_F(ScanWorkerTest, ADueReminderIsShownSpokenAndMarkedOnce)
{
    for (bool popup : {false, true}) {
        SCOPED_TRACE(popup ? "pop-up on" : "pop-up off");
        EndProgramForTest();
        StartProgramForTest();
        SetNow(2030, 1, 1, 9, 0, 0);
        const int boxesBefore = MessageBoxesShown();
        const std::size_t requestsBefore = server_.RequestCount();
        reminder::PopupBox()->SetChecked(popup);
        AddReminder("张三", "2030-01-01 10:05:00", "开会");
        reminder::OnStartClicked();
        EXPECT_EQ(StatusText(), "开始运行");
        LetTheWorkerLook();
        EXPECT_EQ(Cell(1, 5), "等待执行");

        SetNow(2030, 1, 1, 10, 5, 0);
        ASSERT_TRUE(WaitForStatusCell(1, "已执行"));
        const std::string greeting =
            "你好，张三同志，在2030年1月1日10时5分你有待办事项【开会】需要完成！请及时进行行！";
        EXPECT_EQ(LastGreeting(), greeting);
        ASSERT_EQ(server_.RequestCount(), requestsBefore + 1);
        EXPECT_EQ(server_.LastRequest().path, "/gettts");
        if (popup) {
            // "添加成功" is shown in the label, so the greeting is the one box of the announcement.
            EXPECT_EQ(MessageBoxesShown(), boxesBefore + 1);
            EXPECT_EQ(LastMessageBoxText(), greeting);
            EXPECT_EQ(kit::LastShownMessageBoxForTesting().title.toStdString(),
                      "【Velmora提醒】  超过5秒后，信息框将自动关闭");
        } else {
            EXPECT_EQ(MessageBoxesShown(), boxesBefore);
        }

        // Later looks within and after the due second announce nothing more.
        LetTheWorkerLook();
        SetNow(2030, 1, 1, 10, 5, 1);
        LetTheWorkerLook();
        EXPECT_EQ(server_.RequestCount(), requestsBefore + 1);
    }
}

TEST_F(ScanWorkerTest, EachReminderIsAnnouncedFromItsOwnEntryInDueOrder)
{
    AddReminder("甲", "2030-01-01 10:10", "晚的");
    AddReminder("乙", "2030-01-01 10:05", "早的");
    reminder::OnStartClicked();
    SetNow(2030, 1, 1, 10, 5, 0);
    ASSERT_TRUE(WaitForStatusCell(2, "已执行"));
    EXPECT_EQ(Cell(1, 5), "等待执行");
    EXPECT_NE(LastGreeting().find("乙同志"), std::string::npos);

    // Both seconds pass while nobody looks: the late one still comes, once, and last.
    SetNow(2030, 1, 1, 10, 30, 0);
    ASSERT_TRUE(WaitForStatusCell(1, "已执行"));
    EXPECT_NE(LastGreeting().find("甲同志"), std::string::npos);
    EXPECT_EQ(server_.RequestCount(), 2u);
}

TEST_F(ScanWorkerTest, ChangesToTheListBeforeTheDueTimeAreFollowed)
{
    AddReminder("甲", "2030-01-01 10:00", "一");
    AddReminder("乙", "2030-01-01 10:00", "二");
    reminder::OnStartClicked();
    LetTheWorkerLook();

    // Delete the first row: the second reminder moves up and is the only one left.
    kit::exui_zhixuanzhong_SuperlistboxEx(reminder::ReminderList(), 1, true, true, false);
    reminder::OnDeleteRowSelected();
    // Move its time later: the old second no longer counts.
    kit::exui_zhixuanzhong_SuperlistboxEx(reminder::ReminderList(), 1, true, true, false);
    kit::InputBox::SetNextAnswerForTesting(true, Gbk("2030-01-01 10:01"));
    reminder::OnEditTimeSelected();

    SetNow(2030, 1, 1, 10, 0, 0);
    LetTheWorkerLook();
    EXPECT_EQ(server_.RequestCount(), 0u);
    EXPECT_EQ(Cell(1, 5), "等待执行");

    SetNow(2030, 1, 1, 10, 1, 0);
    ASSERT_TRUE(WaitForStatusCell(1, "已执行"));
    EXPECT_NE(LastGreeting().find("乙同志"), std::string::npos);
    EXPECT_EQ(server_.RequestCount(), 1u);
}

TEST_F(ScanWorkerTest, PausedWorkerAnnouncesNothingUntilResumedThenOnce)
{
    AddReminder("甲", "2030-01-01 10:00", "一");
    reminder::OnStartClicked();
    reminder::OnStopOrContinueClicked();
    EXPECT_EQ(StatusText(), "停止成功");
    EXPECT_EQ(reminder::workerRunning.load(), 0);

    SetNow(2030, 1, 1, 10, 0, 0);
    reminder::Reminders()->WakeWaiters();
    // The worker comes to its safe point and stays there.
    ASSERT_TRUE(ProcessUntil([] { return platform::IsThreadParked(reminder::workerThread); }));
    EXPECT_EQ(server_.RequestCount(), 0u);
    EXPECT_EQ(Cell(1, 5), "等待执行");

    // The tray toggles the same state without a status text.
    reminder::OnTrayStopOrContinue();
    EXPECT_EQ(reminder::workerRunning.load(), 1);
    EXPECT_EQ(StatusText(), "停止成功");
    ASSERT_TRUE(WaitForStatusCell(1, "已执行"));
    EXPECT_EQ(server_.RequestCount(), 1u);

    reminder::OnTrayStopOrContinue();
    reminder::OnStopOrContinueClicked();
    EXPECT_EQ(StatusText(), "恢复成功");
    EXPECT_EQ(reminder::workerRunning.load(), 1);
}

TEST_F(ScanWorkerTest, StopOrContinueBeforeTheFirstStartOnlyToggles)
{
    reminder::OnStopOrContinueClicked();
    EXPECT_EQ(StatusText(), "停止成功");
    reminder::OnStopOrContinueClicked();
    EXPECT_EQ(StatusText(), "恢复成功");
    reminder::OnStopOrContinueClicked(); // paused again before the start
    reminder::OnStartClicked();
    // The first action after the start resumes, which changes nothing for the new worker.
    reminder::OnStopOrContinueClicked();
    EXPECT_EQ(StatusText(), "恢复成功");
    AddReminder("甲", "2030-01-01 10:00", "一");
    SetNow(2030, 1, 1, 10, 0, 0);
    EXPECT_TRUE(WaitForStatusCell(1, "已执行"));
}

TEST_F(ScanWorkerTest, RemindersAlreadyPastAreNotAnnounced)
{
    AddReminder("甲", "2030-01-01 09:00:30", "过了开始");
    // A reminder written into the table with a time already past (as a records file may hold).
    reminder::Reminders()->SetEntry(5, {runtime::DateTimeFromParts({2030, 1, 1, 8, 0, 0}).value(), Gbk("乙"),
                                        Gbk("过了写入"), Gbk("[5]")});
    SetNow(2030, 1, 1, 9, 1, 0);
    reminder::OnStartClicked();
    LetTheWorkerLook();
    SetNow(2030, 1, 1, 9, 2, 0);
    LetTheWorkerLook();
    EXPECT_EQ(server_.RequestCount(), 0u);
    EXPECT_EQ(Cell(1, 5), "等待执行");
}

TEST_F(ScanWorkerTest, ASecondPressOfStartStartsNoSecondWorker)
{
    reminder::OnStartClicked();
    const platform::ThreadHandle first = reminder::workerThread;
    EXPECT_NE(first, 0u);
    reminder::OnStartClicked();
    EXPECT_EQ(StatusText(), "开始运行");
    EXPECT_EQ(reminder::workerThread.load(), first);

    AddReminder("甲", "2030-01-01 10:00", "一");
    SetNow(2030, 1, 1, 10, 0, 0);
    ASSERT_TRUE(WaitForStatusCell(1, "已执行"));
    LetTheWorkerLook();
    EXPECT_EQ(server_.RequestCount(), 1u);
}

TEST_F(ScanWorkerTest, TopmostBoxPutsTheWindowOnTopAtStart)
{
    reminder::TopmostBox()->SetChecked(true);
    reminder::OnStartClicked();
    EXPECT_TRUE(reminder::MainWindow()->AlwaysOnTop());
}

TEST_F(ScanWorkerTest, ExitEndsARunningAndASuspendedWorker)
{
    for (bool suspended : {false, true}) {
        SCOPED_TRACE(suspended ? "suspended" : "running");
        EndProgramForTest();
        StartProgramForTest();
        reminder::OnStartClicked();
        LetTheWorkerLook();
        if (suspended) {
            reminder::OnStopOrContinueClicked();
            ASSERT_TRUE(ProcessUntil([] { return platform::IsThreadParked(reminder::workerThread); }));
        }
        EndProgramForTest(); // returns: the worker ended before the table went
        EXPECT_FALSE(reminder::ScanWorkerExists());
    }
}

// The worker has already looked within the due second when the entry arrives, in each way an entry can.
TEST_F(ScanWorkerTest, AnEntryArrivingLateInItsDueSecondIsAnnouncedOnce)
{
    enum class Way { Added, Edited, Loaded };
    for (Way way : {Way::Added, Way::Edited, Way::Loaded}) {
        SCOPED_TRACE(way == Way::Added ? "added" : way == Way::Edited ? "edited" : "loaded");
        EndProgramForTest();
        StartProgramForTest();
        SetNow(2030, 1, 1, 9, 0, 0);
        const std::size_t requestsBefore = server_.RequestCount();
        if (way == Way::Edited)
            AddReminder("甲", "2030-01-01 11:00:00", "一");
        if (way == Way::Loaded) {
            AddReminder("甲", "2030-01-01 10:00:00", "一");
            reminder::OnSaveRecordsClicked();
            reminder::OnClearListSelected();
        }
        reminder::OnStartClicked();
        SetNow(2030, 1, 1, 10, 0, 0);
        LetTheWorkerLook();

        switch (way) {
        case Way::Added:
            reminder::OnGetTimeClicked();
            reminder::NameBox()->SetText(Gbk("甲"));
            reminder::EventBox()->SetText(Gbk("一"));
            reminder::OnAddReminderClicked();
            break;
        case Way::Edited:
            Select(1);
            kit::InputBox::SetNextAnswerForTesting(true, runtime::DateTimeToText(Now()));
            reminder::OnEditTimeSelected();
            break;
        case Way::Loaded:
            reminder::OnLoadRecordsClicked(); // records go in from a thread of their own
            break;
        }
        ASSERT_TRUE(ProcessUntil([&] { return Rows() == 1; }));
        ASSERT_TRUE(WaitForStatusCell(1, "已执行"));
        EXPECT_NE(LastGreeting().find("甲同志"), std::string::npos);

        LetTheWorkerLook();
        SetNow(2030, 1, 1, 10, 0, 1);
        LetTheWorkerLook();
        EXPECT_EQ(server_.RequestCount(), requestsBefore + 1);
    }
}

TEST_F(ScanWorkerTest, IdenticalRowsAreEachAnnouncedAndMarkedOnTheirOwnRow)
{
    reminder::PopupBox()->SetChecked(true);
    AddReminder("张三", "2030-01-01 10:00:20", "开会");
    reminder::OnSaveRecordsClicked();
    reminder::OnLoadRecordsClicked();
    ASSERT_TRUE(ProcessUntil([&] { return Rows() == 2; }));
    reminder::OnStartClicked();

    SetNow(2030, 1, 1, 10, 0, 20);
    ASSERT_TRUE(WaitForStatusCell(2, "已执行"));
    EXPECT_EQ(Cell(1, 5), "已执行");
    LetTheWorkerLook();
    EXPECT_EQ(server_.RequestCount(), 2u);
    EXPECT_EQ(MessageBoxesShown(), 2);
}

// While an announcement runs, the row above is deleted and the announced row edited; a copy of the announced
// reminder waits below. Each mark goes to the row of the reminder it belongs to.
TEST_F(ScanWorkerTest, AMarkFollowsItsRowWhenTheListChangesDuringTheAnnouncement)
{
    testsupport::GateOpener hold;
    auto started = std::make_shared<std::atomic<int>>(0);
    reminder::SetAnnouncementHookForTesting([gate = hold.gate, started](const reminder::ReminderEntry&) {
        if ((*started)++ == 0)
            gate.Wait();
    });
    AddReminder("甲", "2030-01-01 10:05", "以后");
    AddReminder("乙", "2030-01-01 10:00", "开会");
    reminder::OnSaveRecordsClicked();
    reminder::OnLoadRecordsClicked(); // rows 3 and 4 copy rows 1 and 2
    ASSERT_TRUE(ProcessUntil([&] { return Rows() == 4; }));
    reminder::OnStartClicked();

    SetNow(2030, 1, 1, 10, 0, 0);
    ASSERT_TRUE(ProcessUntil([&] { return started->load() == 1; }));
    Select(1);
    reminder::OnDeleteRowSelected(); // 乙 moves up to row 1, its copy to row 3
    Select(1);
    kit::InputBox::SetNextAnswerForTesting(true, Gbk("丙"));
    reminder::OnEditNameSelected();
    hold.gate.Open();

    ASSERT_TRUE(WaitForStatusCell(1, "已执行"));
    ASSERT_TRUE(WaitForStatusCell(3, "已执行"));
    LetTheWorkerLook();
    EXPECT_EQ(Cell(1, 2), "丙");
    EXPECT_EQ(Cell(2, 5), "等待执行");
    EXPECT_EQ(started->load(), 2);
    EXPECT_EQ(server_.RequestCount(), 2u);
}
