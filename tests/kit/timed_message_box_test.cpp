#include "kit/TimedMessageBox.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

using kit::MessageBoxAnswer;

class TimedMessageBoxTest : public ::testing::Test
{
  protected:
    void TearDown() override
    {
        kit::SetNextMessageBoxAnswerForTesting(std::nullopt);
        kit::SetStandingMessageBoxAnswerForTesting(std::nullopt);
        kit::ResetMessageBoxShutdownForTesting();
    }
};

// Runs `act` on the next box as soon as it is up (from inside the box's own event loop).
void WhenBoxIsUp(std::function<void(QMessageBox*)> act)
{
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, qApp, [poll, act] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        poll->deleteLater();
        poll->stop();
        act(box);
    });
    poll->start(1);
}

TEST_F(TimedMessageBoxTest, TimerClosesTheBoxWith32000)
{
    const int before = kit::ShownMessageBoxCountForTesting();
    EXPECT_EQ(kit::ShowTimedMessageBox(0, QStringLiteral("text"), QStringLiteral("友情提醒"), 0, 50),
              kit::kMessageBoxTimedOut);
    EXPECT_EQ(kit::ShownMessageBoxCountForTesting(), before + 1);
    const kit::ShownMessageBox shown = kit::LastShownMessageBoxForTesting();
    EXPECT_EQ(shown.title, QStringLiteral("友情提醒"));
    EXPECT_EQ(shown.text, QStringLiteral("text"));
    EXPECT_EQ(shown.owner, 0u);
    EXPECT_EQ(shown.timeoutMs, 50);
}

TEST_F(TimedMessageBoxTest, PressingOkGivesOneAndTheBoxShowsTitleTextAndOkOnly)
{
    QString title;
    QString text;
    int buttons = 0;
    WhenBoxIsUp([&](QMessageBox* box) {
        title = box->windowTitle();
        text = box->text();
        buttons = static_cast<int>(box->buttons().size());
        box->button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(
        kit::ShowTimedMessageBox(0, QStringLiteral("请填写正确的时间"), QStringLiteral("提示"), 0, 5000),
        kit::kMessageBoxOk);
    EXPECT_EQ(title, QStringLiteral("提示"));
    EXPECT_EQ(text, QStringLiteral("请填写正确的时间"));
    EXPECT_EQ(buttons, 1);
}

TEST_F(TimedMessageBoxTest, EscapeOnAnOkBoxCountsAsOk)
{
    WhenBoxIsUp([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
    EXPECT_EQ(kit::ShowTimedMessageBox(0, QStringLiteral("t"), QStringLiteral("t"), 0, 0),
              kit::kMessageBoxOk);
}

TEST_F(TimedMessageBoxTest, TestAnswersCloseBoxesAtOnce)
{
    kit::SetNextMessageBoxAnswerForTesting(MessageBoxAnswer::PressOk);
    EXPECT_EQ(kit::ShowTimedMessageBox(0, QStringLiteral("a"), QStringLiteral("b"), 0, 5000),
              kit::kMessageBoxOk);
    kit::SetNextMessageBoxAnswerForTesting(MessageBoxAnswer::TimeOut);
    EXPECT_EQ(kit::ShowTimedMessageBox(0, QStringLiteral("a"), QStringLiteral("b"), 0, 5000),
              kit::kMessageBoxTimedOut);

    kit::SetStandingMessageBoxAnswerForTesting(MessageBoxAnswer::TimeOut);
    kit::SetNextMessageBoxAnswerForTesting(MessageBoxAnswer::PressOk);
    EXPECT_EQ(kit::ShowTimedMessageBox(0, QStringLiteral("a"), QStringLiteral("b"), 0, 5000),
              kit::kMessageBoxOk)
        << "the next answer goes before the standing one";
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(kit::ShowTimedMessageBox(0, QStringLiteral("a"), QStringLiteral("b"), 0, 5000),
                  kit::kMessageBoxTimedOut);
}

// A box is at least as wide as a title bar needs for its title (as the system's own box is): the text in
// the bold title font, beside the window icon and three buttons of the bar's height, with margins; never
// wider than the screen, and never narrower than its text.
TEST_F(TimedMessageBoxTest, TheBoxIsAsWideAsItsTitleNeeds)
{
    QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    titleFont.setBold(true);
    const QFontMetrics title(titleFont);
    const int buttons = 4 * (title.height() + 8); // the icon too
    const int screen = QApplication::primaryScreen()->availableGeometry().width();

    struct Case
    {
        const char* title;
        const char* text;
    };
    const Case cases[] = {
        {"来自Velmora的提醒", "倒计时提醒任务已结束！"},
        {"友情提醒", "t"},
        {"", "t"},
        {"t", "Velmora提醒您：一段比标题长得多的提醒事件，盒子按它的宽度来"},
        {"一个比屏幕还宽的标题一个比屏幕还宽的标题一个比屏幕还宽的标题一个比屏幕还宽的标题一个比屏幕还宽的标"
         "题"
         "一个比屏幕还宽的标题一个比屏幕还宽的标题一个比屏幕还宽的标题一个比屏幕还宽的标题一个比屏幕还宽的标"
         "题",
         "t"},
    };
    for (const Case& c : cases) {
        const QString boxTitle = QString::fromUtf8(c.title);
        SCOPED_TRACE(c.title);
        int width = 0;
        int textWidth = 0;
        WhenBoxIsUp([&](QMessageBox* box) {
            width = box->width();
            const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            textWidth = label != nullptr ? label->fontMetrics().horizontalAdvance(label->text()) : 0;
            box->button(QMessageBox::Ok)->click();
        });
        ASSERT_EQ(kit::ShowTimedMessageBox(0, QString::fromUtf8(c.text), boxTitle, 0, 5000),
                  kit::kMessageBoxOk);
        EXPECT_GE(width, std::min(title.horizontalAdvance(boxTitle) + buttons + 16, screen));
        EXPECT_GT(width, textWidth);
        EXPECT_LE(width, screen);
    }
}

TEST_F(TimedMessageBoxTest, OwnerBecomesTheParentAndAMissingOwnerShowsNothing)
{
    QWidget owner;
    const kit::WindowHandle handle = kit::RegisterWindow(&owner, QStringLiteral("WindowEx"));
    owner.show();
    QWidget* parent = nullptr;
    WhenBoxIsUp([&](QMessageBox* box) {
        parent = box->parentWidget();
        box->button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(kit::ShowTimedMessageBox(handle, QStringLiteral("t"), QStringLiteral("t"), 0, 5000),
              kit::kMessageBoxOk);
    EXPECT_EQ(parent, &owner);
    EXPECT_EQ(kit::LastShownMessageBoxForTesting().owner, handle);

    const int before = kit::ShownMessageBoxCountForTesting();
    EXPECT_EQ(kit::ShowTimedMessageBox(0xFFFFFF, QStringLiteral("t"), QStringLiteral("t"), 0, 50),
              kit::kMessageBoxNotShown);
    EXPECT_EQ(kit::ShownMessageBoxCountForTesting(), before);
}

TEST_F(TimedMessageBoxTest, OwnerDestroyedWhileTheBoxIsUp)
{
    auto* owner = new QWidget;
    const kit::WindowHandle handle = kit::RegisterWindow(owner, QStringLiteral("WindowEx"));
    owner->show();
    WhenBoxIsUp([owner](QMessageBox*) { delete owner; });
    EXPECT_EQ(kit::ShowTimedMessageBox(handle, QStringLiteral("t"), QStringLiteral("t"), 0, 5000),
              kit::kMessageBoxNotShown);
}

TEST_F(TimedMessageBoxTest, WorkerThreadBlocksUntilTheGuiThreadClosesTheBox)
{
    kit::SetNextMessageBoxAnswerForTesting(MessageBoxAnswer::TimeOut);
    std::atomic<int> result = -1;
    std::atomic<bool> onGuiThread = false;
    std::thread worker([&] {
        result = kit::ShowTimedMessageBox(0, QStringLiteral("来自工作线程"), QStringLiteral("标题"), 0, 5000);
    });
    // The box can only come up while this (GUI) thread runs its event loop.
    QTRY_COMPARE_WITH_TIMEOUT(result.load(), kit::kMessageBoxTimedOut, 10000);
    worker.join();
    EXPECT_EQ(kit::LastShownMessageBoxForTesting().text, QStringLiteral("来自工作线程"));

    WhenBoxIsUp([&](QMessageBox* box) {
        onGuiThread = box->thread() == qApp->thread() && QThread::currentThread() == qApp->thread();
        box->button(QMessageBox::Ok)->click();
    });
    result = -1;
    std::thread second(
        [&] { result = kit::ShowTimedMessageBox(0, QStringLiteral("x"), QStringLiteral("y"), 0, 0); });
    QTRY_COMPARE_WITH_TIMEOUT(result.load(), kit::kMessageBoxOk, 10000);
    second.join();
    EXPECT_TRUE(onGuiThread);
}

TEST_F(TimedMessageBoxTest, ShutdownReleasesAWorkerWhileTheGuiThreadIsBusy)
{
    const int before = kit::ShownMessageBoxCountForTesting();
    std::atomic<int> result = -1;
    std::thread worker(
        [&] { result = kit::ShowTimedMessageBox(0, QStringLiteral("t"), QStringLiteral("t"), 0, 0); });
    while (kit::WaitingMessageBoxCallersForTesting() == 0)
        std::this_thread::yield();
    // This thread does not run its event loop (as when it waits for the worker at exit); shutdown must
    // still let the worker go.
    kit::CloseMessageBoxesForShutdown();
    worker.join();
    EXPECT_EQ(result.load(), kit::kMessageBoxNotShown);

    QCoreApplication::processEvents();
    EXPECT_EQ(kit::ShownMessageBoxCountForTesting(), before) << "an abandoned request shows no box later";
    EXPECT_EQ(kit::ShowTimedMessageBox(0, QStringLiteral("t"), QStringLiteral("t"), 0, 0),
              kit::kMessageBoxNotShown);
}

TEST_F(TimedMessageBoxTest, QuittingTheApplicationReleasesAWaitingWorker)
{
    std::atomic<int> result = -1;
    std::thread worker(
        [&] { result = kit::ShowTimedMessageBox(0, QStringLiteral("t"), QStringLiteral("t"), 0, 0); });
    while (kit::WaitingMessageBoxCallersForTesting() == 0)
        std::this_thread::yield();
    // The worker's box comes up inside the main loop and the quit ends both loops.
    WhenBoxIsUp([](QMessageBox*) { QCoreApplication::quit(); });
    QCoreApplication::exec();
    worker.join();
    EXPECT_EQ(result.load(), kit::kMessageBoxNotShown);
    EXPECT_EQ(kit::ShowTimedMessageBox(0, QStringLiteral("t"), QStringLiteral("t"), 0, 0),
              kit::kMessageBoxNotShown)
        << "nothing shows after the quit";
}

TEST_F(TimedMessageBoxTest, ShutdownClosesAnOpenBox)
{
    WhenBoxIsUp([](QMessageBox*) { kit::CloseMessageBoxesForShutdown(); });
    EXPECT_EQ(kit::ShowTimedMessageBox(0, QStringLiteral("t"), QStringLiteral("t"), 0, 0),
              kit::kMessageBoxNotShown);
}

} // namespace
