/*
 * Tests ShowTimedMessageBox, a blocking message box that returns kMessageBoxOk for OK or Escape,
 * kMessageBoxTimedOut when its timer runs out, and kMessageBoxNotShown when its owner is unknown
 * or destroyed or after shutdown. WhenBoxIsUp polls from a timer inside the box's own modal loop
 * to read or click the box. Test hooks set a one-time or standing answer, count and record shown
 * boxes, and TearDown clears the answers and the shutdown state so the next test can show boxes
 * again. A parameterised test reruns this program as a child on an offscreen screen of a chosen
 * size to check the box's layout, and worker-thread tests check that callers wait for the GUI
 * thread and that shutdown or quit releases them.
 */
#include "kit/TimedMessageBox.h"

#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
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
    // Parented to qApp and firing every millisecond; the box's modal loop keeps processing timers,
    // so it keeps polling while the box is up.
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, qApp, [poll, act] {
        // Null until a modal box is active, so polls before that do nothing.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        // Stopped before act runs, so a nested loop in act cannot fire this poll again;
        // deleteLater frees it once control is back in an event loop.
        poll->deleteLater();
        poll->stop();
        act(box);
    });
    poll->start(1);
}

TEST_F(TimedMessageBoxTest, TimerClosesTheBoxWith32000)
{
    // The count is cumulative over the whole run, so only the increase is checked.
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
        // Exactly one button, OK.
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
    // A timeout of 0 closes nothing by itself in these tests; only the Escape, a click or shutdown
    // ends such a box.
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
    // Traced: the next answer PressOk is used up here, then the standing TimeOut answers each of
    // the three calls below.
    EXPECT_EQ(kit::ShowTimedMessageBox(0, QStringLiteral("a"), QStringLiteral("b"), 0, 5000),
              kit::kMessageBoxOk)
        << "the next answer goes before the standing one";
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(kit::ShowTimedMessageBox(0, QStringLiteral("a"), QStringLiteral("b"), 0, 5000),
                  kit::kMessageBoxTimedOut);
}

// What a user sees of a box on a screen of any width: the whole title in its title bar, the window icon and
// the bar's three buttons beside it (a square of the bar's height each, bold text as window managers draw
// it), and every button inside the box. Runs in a child of this test program whose offscreen screen has the
// width the parent chose.
const char kScreenChildVariable[] = "VELMORA_BOX_SCREEN_CHILD";

TEST(TimedMessageBoxOnAScreen, TheTitleFitsAndTheButtonsLieInside)
{
    if (!qEnvironmentVariableIsSet(kScreenChildVariable))
        GTEST_SKIP() << "runs as the child of TimedMessageBoxScreenTest";
    // Expected title bar: the bold title font, a bar of text height plus 8 pixels, and four
    // bar-sized squares for the icon and three buttons.
    QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    titleFont.setBold(true);
    const QFontMetrics title(titleFont);
    const int bar = title.height() + 8;
    const int screen = QApplication::primaryScreen()->availableGeometry().width();
    ASSERT_EQ(screen, qEnvironmentVariableIntValue(kScreenChildVariable));
    // Qt's own cap for a message box: the screen on small ones, else 480 pixels less and at most 1000.
    const int cap = screen <= 1024 ? screen : std::min(screen - 480, 1000);

    // Ten repeats, wider than the cap on every screen tried.
    const std::string longTitle = [] {
        std::string text;
        for (int i = 0; i < 10; ++i)
            text += "一个比屏幕还宽的标题";
        return text;
    }();
    const struct
    {
        std::string title;
        const char* text;
    } cases[] = {
        {"来自Velmora的提醒", "倒计时提醒任务已结束！"},
        {"友情提醒", "t"},
        {"", "t"},
        {"t", "Velmora提醒您：一段比标题长得多的提醒事件，盒子按它的宽度来"},
        {longTitle, "t"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const QString boxTitle = QString::fromStdString(c.title);
        int width = 0;
        int textWidth = 0;
        QList<QRect> buttons;
        WhenBoxIsUp([&](QMessageBox* box) {
            width = box->width();
            const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            // qt_msgbox_label is the object name of the message box's text label; if it is not
            // found, textWidth stays 0.
            textWidth = label != nullptr ? label->fontMetrics().horizontalAdvance(label->text()) : 0;
            for (const QAbstractButton* button : box->findChildren<QAbstractButton*>())
                buttons.append(QRect(button->mapTo(box, QPoint(0, 0)), button->size()));
            box->button(QMessageBox::Ok)->click();
        });
        ASSERT_EQ(kit::ShowTimedMessageBox(0, QString::fromUtf8(c.text), boxTitle, 0, 5000),
                  kit::kMessageBoxOk);

        // For example, a 120-pixel title with a 24-pixel bar needs 120 + 96 = 216 pixels of box
        // width.
        const int titleBar = title.horizontalAdvance(boxTitle) + 4 * bar;
        // A title that cannot fit under the cap is not checked for cutting; only the cap applies
        // to it.
        if (titleBar <= cap) {
            EXPECT_GE(width, titleBar) << "the title is cut";
        }
        EXPECT_LE(width, cap);
        EXPECT_GT(width, textWidth);
        ASSERT_FALSE(buttons.isEmpty());
        for (const QRect& button : buttons)
            EXPECT_TRUE(QRect(0, 0, width, 1 << 20).contains(button))
                << "a button at x " << button.left() << " to " << button.right() << " of a box " << width
                << " wide";
    }
}

class TimedMessageBoxScreenTest : public ::testing::TestWithParam<QSize>
{
};

TEST_P(TimedMessageBoxScreenTest, TheTitleFitsAndTheButtonsLieInside)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The directory and this file exist until the test returns, after the child has finished.
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One screen of the parameter's size at 96 dpi and device pixel ratio 1, in the offscreen
    // platform's config format.
    file.write(QStringLiteral(R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": %1, "height": %2,
                                "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                   .arg(GetParam().width())
                   .arg(GetParam().height())
                   .toUtf8());
    file.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Makes the child's QApplication use the offscreen platform with that screen.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
    // The width both enables the child test, which skips without it, and lets the child check that
    // its screen really has that width.
    env.insert(QString::fromLatin1(kScreenChildVariable), QString::number(GetParam().width()));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=TimedMessageBoxOnAScreen.*")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const std::string output = child.readAll().toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output;
    // A skipped child also exits with 0, so the passed line is what proves the test actually ran.
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P(Screens, TimedMessageBoxScreenTest,
                         ::testing::Values(QSize(800, 600), QSize(1024, 768), QSize(1920, 1080)),
                         [](const ::testing::TestParamInfo<QSize>& param) {
                             return std::to_string(param.param.width()) + "x" +
                                    std::to_string(param.param.height());
                         });

TEST_F(TimedMessageBoxTest, OwnerBecomesTheParentAndAMissingOwnerShowsNothing)
{
    QWidget owner;
    // Registering gives the handle that ShowTimedMessageBox takes as its owner.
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
    // The test expects this handle to name no registered window: nothing is shown and the count
    // does not change.
    EXPECT_EQ(kit::ShowTimedMessageBox(0xFFFFFF, QStringLiteral("t"), QStringLiteral("t"), 0, 50),
              kit::kMessageBoxNotShown);
    EXPECT_EQ(kit::ShownMessageBoxCountForTesting(), before);
}

TEST_F(TimedMessageBoxTest, OwnerDestroyedWhileTheBoxIsUp)
{
    auto* owner = new QWidget;
    const kit::WindowHandle handle = kit::RegisterWindow(owner, QStringLiteral("WindowEx"));
    owner->show();
    // Deleting the owner also deletes the box, a Qt child of it; the call then returns
    // kMessageBoxNotShown, not OK.
    WhenBoxIsUp([owner](QMessageBox*) { delete owner; });
    EXPECT_EQ(kit::ShowTimedMessageBox(handle, QStringLiteral("t"), QStringLiteral("t"), 0, 5000),
              kit::kMessageBoxNotShown);
}

TEST_F(TimedMessageBoxTest, WorkerThreadBlocksUntilTheGuiThreadClosesTheBox)
{
    // Set before the worker starts, so the box the worker asks for closes as soon as the GUI
    // thread brings it up.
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
        // Both the box object and this callback live on the application's thread, not on the
        // worker's.
        onGuiThread = box->thread() == qApp->thread() && QThread::currentThread() == qApp->thread();
        box->button(QMessageBox::Ok)->click();
    });
    // Reset so the wait below sees the second worker's result, not the first one's.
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
    // Spins until the worker is registered as waiting, so shutdown meets a waiting caller and not
    // one still on its way.
    while (kit::WaitingMessageBoxCallersForTesting() == 0)
        std::this_thread::yield();
    // This thread does not run its event loop (as when it waits for the worker at exit); shutdown must
    // still let the worker go.
    kit::CloseMessageBoxesForShutdown();
    worker.join();
    EXPECT_EQ(result.load(), kit::kMessageBoxNotShown);

    // Delivers anything the worker posted; an unchanged count shows the request was dropped, not
    // shown late.
    QCoreApplication::processEvents();
    EXPECT_EQ(kit::ShownMessageBoxCountForTesting(), before) << "an abandoned request shows no box later";
    // Shutdown lasts until TearDown resets it, so even a call from the GUI thread is refused.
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
    // Runs the main loop, where the worker's box comes up; the quit ends the box's loop and this
    // exec.
    QCoreApplication::exec();
    worker.join();
    EXPECT_EQ(result.load(), kit::kMessageBoxNotShown);
    EXPECT_EQ(kit::ShowTimedMessageBox(0, QStringLiteral("t"), QStringLiteral("t"), 0, 0),
              kit::kMessageBoxNotShown)
        << "nothing shows after the quit";
}

TEST_F(TimedMessageBoxTest, ShutdownClosesAnOpenBox)
{
    // Shutdown from inside the box's own loop closes it, and the call reports kMessageBoxNotShown,
    // not OK.
    WhenBoxIsUp([](QMessageBox*) { kit::CloseMessageBoxesForShutdown(); });
    EXPECT_EQ(kit::ShowTimedMessageBox(0, QStringLiteral("t"), QStringLiteral("t"), 0, 0),
              kit::kMessageBoxNotShown);
}

} // namespace
