/*
 * Tests the util message box and window lookup against real Qt widgets. MakeWindow registers each
 * widget with kit under a class name. A test hook fixes the next box's answer and records the
 * title, text, owner, style and timeout of the box shown. Texts go in as GBK and come back as
 * QStrings. The window lookup tests depend on the stacking order the fixture builds.
 */
#include "util/DesktopWindows.h"

#include "kit/TimedMessageBox.h"
#include "platform/CodePage.h"

#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

using kit::MessageBoxAnswer;
using runtime::Text;

// The util functions take GBK text, so UTF-8 literals are converted before each call.
Text Gbk(const char* utf8)
{
    return platform::GbkFromUtf8(utf8);
}

std::unique_ptr<QWidget> MakeWindow(const QString& title, const QString& className, bool visible)
{
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(title);
    // The window is registered before it is shown, so its class name is known when a lookup meets
    // it; windows left unshown must be passed over.
    kit::RegisterWindow(window.get(), className);
    if (visible)
        window->show();
    return window;
}

class MessageBoxAutoCloseTest : public ::testing::Test
{
  protected:
    // Clears the forced answer after each test, so an answer left set cannot settle a box in a
    // later test.
    void TearDown() override { kit::SetNextMessageBoxAnswerForTesting(std::nullopt); }
};

TEST_F(MessageBoxAutoCloseTest, DefaultsGiveAFiveSecondBoxOwnedByTheFirstVisibleWindow)
{
    auto hidden = MakeWindow(QStringLiteral("hidden"), QStringLiteral("WindowEx"), false);
    auto main = MakeWindow(QStringLiteral("main"), QStringLiteral("WindowEx"), true);
    // top is shown after main, so it is the first visible window from the top; hidden is skipped.
    auto top = MakeWindow(QStringLiteral("top"), QStringLiteral("WindowEx"), true);

    kit::SetNextMessageBoxAnswerForTesting(MessageBoxAnswer::TimeOut);
    // With only the text given, a timed-out box reports 31999; the PressOk answer further down
    // reports 0.
    EXPECT_EQ(util::MessageBoxAutoClose(Gbk("请填写完整的待办事项")), 31999);
    const kit::ShownMessageBox shown = kit::LastShownMessageBoxForTesting();
    EXPECT_EQ(shown.title, QStringLiteral("友情提醒"));
    EXPECT_EQ(shown.text, QStringLiteral("请填写完整的待办事项"));
    EXPECT_EQ(shown.owner, kit::HandleOf(top.get()));
    // The defaults are style 0 and a 5000 ms timeout.
    EXPECT_EQ(shown.style, 0u);
    EXPECT_EQ(shown.timeoutMs, 5000);

    kit::SetNextMessageBoxAnswerForTesting(MessageBoxAnswer::PressOk);
    EXPECT_EQ(util::MessageBoxAutoClose(Gbk("x")), 0);
}

TEST_F(MessageBoxAutoCloseTest, GivenValuesAreUsedUnchanged)
{
    auto visible = MakeWindow(QStringLiteral("main"), QStringLiteral("WindowEx"), true);
    auto hidden = MakeWindow(QStringLiteral("hidden"), QStringLiteral("WindowEx"), false);
    const kit::WindowHandle hiddenHandle = kit::HandleOf(hidden.get());

    struct Case
    {
        std::optional<kit::WindowHandle> owner;
        kit::WindowHandle expectedOwner;
    };
    const Case cases[] = {
        {hiddenHandle, hiddenHandle}, // a given owner is used without any lookup
        {kit::WindowHandle{0}, 0},    // a given 0 means no owner, though a window is visible
    };
    for (const Case& c : cases) {
        kit::SetNextMessageBoxAnswerForTesting(MessageBoxAnswer::PressOk);
        // Style 0 and timeout 0 are passed explicitly, and the box must keep the timeout of 0
        // rather than fall back to the default.
        EXPECT_EQ(util::MessageBoxAutoClose(Gbk("t"), 0, Gbk("提示"), c.owner, 0), 0);
        const kit::ShownMessageBox shown = kit::LastShownMessageBoxForTesting();
        EXPECT_EQ(shown.owner, c.expectedOwner);
        EXPECT_EQ(shown.title, QStringLiteral("提示"));
        EXPECT_EQ(shown.timeoutMs, 0);
    }

    // Comparing the count before and after shows that no box was shown at all, not just that -1
    // came back.
    const int before = kit::ShownMessageBoxCountForTesting();
    EXPECT_EQ(util::MessageBoxAutoClose(Gbk("t"), std::nullopt, std::nullopt, kit::WindowHandle{0xFFFFFF}),
              -1)
        << "an owner that names no window: no box";
    EXPECT_EQ(kit::ShownMessageBoxCountForTesting(), before);
}

TEST_F(MessageBoxAutoCloseTest, NoVisibleWindowShowsTheBoxAtOnceWithoutOwner)
{
    auto hidden = MakeWindow(QStringLiteral("in the tray"), QStringLiteral("WindowEx"), false);
    kit::SetNextMessageBoxAnswerForTesting(MessageBoxAnswer::TimeOut);
    // Waiting for an owner here would hold the caller for a year.
    EXPECT_EQ(util::MessageBoxAutoClose(Gbk("到点了")), 31999);
    // An owner of 0 means the box has no parent window.
    EXPECT_EQ(kit::LastShownMessageBoxForTesting().owner, 0u);
}

TEST_F(MessageBoxAutoCloseTest, WorkerThreadGetsTheOwnerAndTheResult)
{
    auto main = MakeWindow(QStringLiteral("main"), QStringLiteral("WindowEx"), true);
    kit::SetNextMessageBoxAnswerForTesting(MessageBoxAnswer::TimeOut);
    // -2 is none of the results a call can give (31999, 0, -1), so the wait below ends only once
    // the worker has stored its result.
    std::atomic<int> result = -2;
    std::thread worker([&result] {
        result = util::MessageBoxAutoClose(Gbk("你好，张三同志"), 0,
                                           Gbk("【Velmora提醒】  超过5秒后，信息框将自动关闭"));
    });
    // QTRY_COMPARE_WITH_TIMEOUT keeps processing events on the GUI thread while it polls, for up
    // to 10 s.
    QTRY_COMPARE_WITH_TIMEOUT(result.load(), 31999, 10000);
    worker.join();
    const kit::ShownMessageBox shown = kit::LastShownMessageBoxForTesting();
    EXPECT_EQ(shown.owner, kit::HandleOf(main.get()));
    EXPECT_EQ(shown.title, QStringLiteral("【Velmora提醒】  超过5秒后，信息框将自动关闭"));
}

// Stacking from the top: a hidden window, then "提醒窗口"/MainWindowEx, then "倒计时"/CountdownWindowEx.
class FindProcessWindowTest : public ::testing::Test
{
  protected:
    // hidden_ is created last but never shown, so upper_ is the first visible window.
    void SetUp() override
    {
        lower_ = MakeWindow(QStringLiteral("倒计时"), QStringLiteral("CountdownWindowEx"), true);
        upper_ = MakeWindow(QStringLiteral("提醒窗口"), QStringLiteral("MainWindowEx"), true);
        hidden_ = MakeWindow(QStringLiteral("提醒 hidden"), QStringLiteral("MainWindowEx"), false);
    }
    kit::WindowHandle upper() const { return kit::HandleOf(upper_.get()); }

    std::unique_ptr<QWidget> lower_;
    std::unique_ptr<QWidget> upper_;
    std::unique_ptr<QWidget> hidden_;
};

TEST_F(FindProcessWindowTest, TheFirstVisibleWindowDecides)
{
    struct Case
    {
        const char* name;
        std::optional<Text> title;
        std::optional<Text> className;
        bool found;
    };
    // Filters match substrings of the title and class, case-sensitively, and only the first
    // visible window is tested; a match in a lower window never counts.
    const Case cases[] = {
        {"no filters", std::nullopt, std::nullopt, true},
        {"title contained", Gbk("醒窗"), std::nullopt, true},
        {"title only in a later window", Gbk("倒计时"), std::nullopt, false},
        {"class contained", std::nullopt, Text("Main"), true},
        {"class only in a later window", std::nullopt, Text("Countdown"), false},
        {"class case differs", std::nullopt, Text("mainwindowex"), false},
        {"both contained", Gbk("提醒"), Text("WindowEx"), true},
        {"title passes, class fails", Gbk("提醒"), Text("Countdown"), false},
        {"class passes, title fails", Gbk("倒计时"), Text("Main"), false},
        {"empty filters in non-empty texts", Text(), Text(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each lookup may take up to 1000 ms, and it gives either upper's handle or 0.
        EXPECT_EQ(util::FindProcessWindow(util::CurrentProcessId(), c.title, c.className, 1000),
                  c.found ? upper() : 0u);
    }
}

TEST_F(FindProcessWindowTest, FiltersMatchWholeCharactersOnly)
{
    upper_->setWindowTitle(QStringLiteral("中文"));
    // "形" is D0 CE, the bytes that straddle 中 (D6 D0) and 文 (CE C4).
    EXPECT_EQ(util::FindProcessWindow(util::CurrentProcessId(), Gbk("形"), std::nullopt, 1000), 0u);
    EXPECT_EQ(util::FindProcessWindow(util::CurrentProcessId(), Gbk("文"), std::nullopt, 1000), upper());

    upper_->setWindowTitle(QString());
    // Unlike the empty filters that match non-empty texts, an empty filter does not match an empty
    // title.
    EXPECT_EQ(util::FindProcessWindow(util::CurrentProcessId(), Text(), std::nullopt, 1000), 0u)
        << "an empty filter is not found in an empty title";
}

TEST_F(FindProcessWindowTest, TimeLimitsEndTheLookup)
{
    // Both zero and negative limits return 0 at once, without looking at any window.
    EXPECT_EQ(util::FindProcessWindow(util::CurrentProcessId(), std::nullopt, std::nullopt, 0), 0u)
        << "limit 0 looks at no window";
    EXPECT_EQ(util::FindProcessWindow(util::CurrentProcessId(), std::nullopt, std::nullopt, -5), 0u);
    // No window of that process: the lookup gives up once the (short) limit has passed.
    EXPECT_EQ(util::FindProcessWindow(util::CurrentProcessId() + 1000000, std::nullopt, std::nullopt, 30),
              0u);
}

TEST(FindProcessWindow, WaitsForAWindowToBeShown)
{
    auto window = MakeWindow(QStringLiteral("later"), QStringLiteral("WindowEx"), false);
    // On the GUI thread the lookup keeps handling events, so a window shown meanwhile is found.
    QTimer::singleShot(20, window.get(), [&window] { window->show(); });
    EXPECT_EQ(util::FindProcessWindow(util::CurrentProcessId(), std::nullopt, std::nullopt, 10000),
              kit::HandleOf(window.get()));

    // A worker's lookup waits without holding the GUI thread.
    window->hide();
    std::atomic<kit::WindowHandle> found = 0;
    std::atomic<bool> done = false;
    std::thread worker([&] {
        found = util::FindProcessWindow(util::CurrentProcessId(), std::nullopt, std::nullopt, 10000);
        done = true;
    });
    window->show();
    // The GUI thread handles events while it waits, so the show takes effect while the worker's
    // lookup runs.
    QTRY_VERIFY_WITH_TIMEOUT(done.load(), 10000);
    worker.join();
    EXPECT_EQ(found.load(), kit::HandleOf(window.get()));
}

TEST(WindowProperties, ProcessTitleAndClassOfAWindow)
{
    // The 60-character class is cut to 49 bytes on reading, as the expected value shows.
    auto window = MakeWindow(QStringLiteral("提醒"), QString(60, QLatin1Char('C')), false);
    const kit::WindowHandle handle = kit::HandleOf(window.get());
    EXPECT_EQ(util::WindowProcessId(handle), static_cast<std::int64_t>(getpid()));
    EXPECT_EQ(util::WindowTitleText(handle), Gbk("提醒"));
    EXPECT_EQ(util::WindowClassName(handle), Text(49, 'C'));

    window->setWindowTitle(QStringLiteral("before") + QChar(0) + QStringLiteral("after"));
    // The title is read only up to the embedded NUL.
    EXPECT_EQ(util::WindowTitleText(handle), Text("before"));

    auto wide = MakeWindow(QString(), QString(30, QChar(0x4E2D)), false); // 30 x 中, 60 bytes
    // 30 × 中 is 60 GBK bytes. Cutting at 49 bytes would end inside the 25th character, so 24 whole
    // characters (48 bytes) come back.
    EXPECT_EQ(util::WindowClassName(kit::HandleOf(wide.get())),
              Gbk(QString(24, QChar(0x4E2D)).toUtf8().constData()))
        << "49 bytes would split a character; its lead byte is dropped";

    // Once the widget is destroyed, the handle names no window, and each query gives 0 or empty
    // text.
    window.reset();
    EXPECT_EQ(util::WindowProcessId(handle), 0);
    EXPECT_EQ(util::WindowTitleText(handle), Text());
    EXPECT_EQ(util::WindowClassName(handle), Text());
}

} // namespace
