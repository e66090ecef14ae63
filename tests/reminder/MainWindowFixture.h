#pragma once

// Builds the program as ProgramEntry does (program directory in a temporary directory, the table, the exit
// routine, the start-up routine, the main window with its created event) without running the message loop,
// and tears it down again. The clock is the test's; message boxes answer OK at once.

#include "kit/EditBox.h"
#include "kit/FormWindow.h"
#include "kit/InputBox.h"
#include "kit/LabelEx.h"
#include "kit/ListCommands.h"
#include "kit/PopupMenu.h"
#include "kit/SuperlistboxEx.h"
#include "kit/TimedMessageBox.h"
#include "reminder/AddHandlers.h"
#include "reminder/AppState.h"
#include "reminder/CountdownWindowDesign.h"
#include "reminder/MainWindowDesign.h"
#include "reminder/Program.h"
#include "reminder/ProgramWindows.h"
#include "reminder/ReminderTable.h"
#include "platform/CodePage.h"
#include "runtime/Clock.h"
#include "runtime/DateTime.h"
#include "runtime/Paths.h"
#include "support/ForeignNames.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QPointer>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>

class MainWindowFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder_.emplace(ProgramFolderName());
        ASSERT_TRUE(folder_->Valid());
        previousDirectory_ = QDir::currentPath();
        runtime::SetProgramDirectoryForTesting(folder_->Path());
        SetNow(2030, 1, 1, 9, 0, 0);
        runtime::SetClockForTesting([this] { return now_.load(); });
        kit::SetStandingMessageBoxAnswerForTesting(kit::MessageBoxAnswer::PressOk);
        messageBoxesBefore_ = kit::ShownMessageBoxCountForTesting();
        if (startProgram_)
            StartProgramForTest();
    }

    void TearDown() override
    {
        EndProgramForTest();
        kit::PopupMenu::SetPopupHookForTesting({});
        kit::SetStandingMessageBoxAnswerForTesting(std::nullopt);
        kit::SetNextMessageBoxAnswerForTesting(std::nullopt);
        runtime::SetClockForTesting({});
        runtime::SetProgramDirectoryForTesting({});
        QDir::setCurrent(previousDirectory_);
    }

    // Tests that check a restart turn the automatic start off and call these themselves.
    void StartProgramForTest()
    {
        reminder::ResetAppState();
        reminder::ResetProgramWindowsForTesting();
        reminder::StartProgram();
        started_ = true;
    }

    void EndProgramForTest()
    {
        if (!started_)
            return;
        DestroyWindowsNow();
        reminder::FinishProgram();
        started_ = false;
    }

    // Destroys what is left of the program's windows as the message loop would.
    void DestroyWindowsNow()
    {
        if (kit::FormWindow* countdown = reminder::CountdownWindow())
            countdown->Destroy();
        if (kit::FormWindow* window = reminder::MainWindow())
            window->Destroy();
        ProcessUntil([] { return reminder::MainWindow() == nullptr && reminder::CountdownWindow() == nullptr; });
    }

    // Processes events (deferred deletions included) until done() holds or a generous limit passes: generous
    // enough for the sanitizer builds on a loaded machine; a passing wait ends as soon as done() holds.
    static bool ProcessUntil(const std::function<bool()>& done, int limitMs = 30000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > limitMs)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        return true;
    }

    void SetNow(int year, int month, int day, int hour, int minute, int second)
    {
        now_ = runtime::DateTimeFromParts({year, month, day, hour, minute, second}).value();
    }
    runtime::DateTime Now() const { return now_.load(); }
    void SetNowTo(runtime::DateTime value) { now_ = value; }

    static runtime::Text Gbk(const std::string& utf8) { return platform::GbkFromUtf8(utf8); }
    static std::string Utf8(const runtime::Text& gbk) { return platform::Utf8FromGbk(gbk); }

    // Fills the three boxes (UTF-8 texts) and presses the add button's handler.
    void AddReminder(const std::string& name, const std::string& time, const std::string& eventText);

    // Cell text of the reminder list in UTF-8; rows and columns from 1.
    static std::string Cell(int row, int column)
    {
        return Utf8(kit::exui_quwenben_SuperlistboxEx(reminder::ReminderList(), row, column));
    }
    static int Rows() { return kit::exui_quzongxiangmushu_SuperlistboxEx(reminder::ReminderList()); }

    // Message boxes shown since the test began, and the text of the last one in UTF-8.
    int MessageBoxesShown() const { return kit::ShownMessageBoxCountForTesting() - messageBoxesBefore_; }
    static std::string LastMessageBoxText()
    {
        return kit::LastShownMessageBoxForTesting().text.toStdString();
    }

    static std::string StatusText();

    // The program's folder, the file system's own bytes.
    const runtime::Path& ProgramDirectory() const { return folder_->Path(); }

    // The program works in a folder of any name: by default one whose name is partly no UTF-8 at all.
    virtual std::string ProgramFolderName() const { return kForeignFolderName; }

    bool startProgram_ = true;

private:
    std::optional<ForeignFolder> folder_;
    QString previousDirectory_;
    std::atomic<runtime::DateTime> now_{0}; // read by the scan worker's clock
    int messageBoxesBefore_ = 0;
    bool started_ = false;
};

inline void MainWindowFixture::AddReminder(const std::string& name, const std::string& time,
                                           const std::string& eventText)
{
    reminder::NameBox()->SetText(Gbk(name));
    reminder::TimeBox()->SetText(Gbk(time));
    reminder::EventBox()->SetText(Gbk(eventText));
    reminder::OnAddReminderClicked();
}

inline std::string MainWindowFixture::StatusText()
{
    return reminder::StatusLabel()->CaptionText().toStdString();
}
