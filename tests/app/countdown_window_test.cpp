// The countdown window as a user opens it on a desktop, with and without a window manager that frames the
// windows: its unit list opens at its box, and its message box over the window.

#include "PrivateDesktop.h"

#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace {

constexpr int kLimitMs = 20000; // a limit for a program that never answers, not a measurement
const QSize kMainWindowSize(780, 480);
const QSize kCountdownWindowSize(302, 186);
const QRect kUnitBox(77, 72, 50, 24); // 组合框EX_时间单位, in the countdown window
constexpr int kRounds = 3;

class CountdownOnDesktopTest : public ::testing::TestWithParam<bool>
{
  protected:
    void SetUp() override
    {
        const QString failure = desktop.Start();
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        if (GetParam()) {
            ASSERT_TRUE(desktop.StartWindowManager())
                << "openbox did not start (scripts/install-deps.sh installs it)";
        }
        ASSERT_TRUE(desktop.StartProgram());
    }

    // The program's window on the screen whose title is title (or whose size is size); empty id if none.
    PrivateDesktop::XWindow WaitForWindow(const std::function<bool(const PrivateDesktop::XWindow&)>& wanted)
    {
        PrivateDesktop::XWindow found;
        (void)QTest::qWaitFor(
            [&] {
                for (const PrivateDesktop::XWindow& window : desktop.ProgramWindows()) {
                    if (wanted(window))
                        found = window;
                }
                return !found.id.isEmpty();
            },
            kLimitMs);
        return found;
    }

    PrivateDesktop::XWindow WaitForWindowOfSize(QSize size)
    {
        return WaitForWindow(
            [size](const PrivateDesktop::XWindow& window) { return window.geometry.size() == size; });
    }

    void Click(const PrivateDesktop::XWindow& window, QPoint at)
    {
        desktop.Xdotool({"mousemove", "--window", window.id, QString::number(at.x()), QString::number(at.y()),
                         "click", "1"});
    }

    // The window that has the keyboard focus, as the window system sees it.
    bool WaitForFocus(const PrivateDesktop::XWindow& window)
    {
        return QTest::qWaitFor(
            [&] { return desktop.Xdotool({"getwindowfocus", "-f"}).trimmed() == window.id; }, kLimitMs);
    }

    // The countdown window once it has the focus. A window that had to ask for the focus at the first click
    // into it lost the list that click opened, once the change of focus came back.
    PrivateDesktop::XWindow OpenCountdownWindow()
    {
        const PrivateDesktop::XWindow main = WaitForWindowOfSize(kMainWindowSize);
        if (main.id.isEmpty())
            return {};
        Click(main, QRect(592, 80, 88, 32).center()); // 倒计时提醒
        const PrivateDesktop::XWindow countdown = WaitForWindowOfSize(kCountdownWindowSize);
        if (countdown.id.isEmpty() || !WaitForFocus(countdown))
            return {};
        return countdown;
    }

    // The countdown window's back picture: the window goes, the main window comes back.
    void GoBack(const PrivateDesktop::XWindow& countdown)
    {
        Click(countdown, QRect(0, 29, 36, 35).center());
        ASSERT_FALSE(WaitForWindowOfSize(kMainWindowSize).id.isEmpty())
            << "the main window did not come back";
    }

    PrivateDesktop desktop;
};

// Each round opens a new countdown window; whether a misplaced window showed, depended on timing.
TEST_P(CountdownOnDesktopTest, TheUnitListOpensAtItsBox)
{
    for (int round = 1; round <= kRounds; ++round) {
        SCOPED_TRACE(round);
        const PrivateDesktop::XWindow countdown = OpenCountdownWindow();
        ASSERT_FALSE(countdown.id.isEmpty()) << "倒计时提醒 opened no countdown window that took the focus";

        Click(countdown, kUnitBox.center());
        const PrivateDesktop::XWindow list = WaitForWindow([&](const PrivateDesktop::XWindow& window) {
            return window.id != countdown.id && window.geometry.size() != kMainWindowSize;
        });
        ASSERT_FALSE(list.id.isEmpty()) << "a click on the unit box opened no list";

        const QRect box = kUnitBox.translated(countdown.geometry.topLeft());
        EXPECT_LE(std::abs(list.geometry.left() - box.left()), 4)
            << "list at " << list.geometry.left() << "," << list.geometry.top() << ", box at " << box.left()
            << "," << box.top();
        EXPECT_TRUE(list.geometry.intersects(box.adjusted(-4, -4, 4, 4)))
            << "list at " << list.geometry.left() << "," << list.geometry.top() << ", box at " << box.left()
            << "," << box.top();

        desktop.Xdotool({"key", "Escape"});
        ASSERT_TRUE(QTest::qWaitFor([&] { return desktop.ProgramWindows().size() == 1; }, kLimitMs))
            << "the list stayed open";
        GoBack(countdown);
    }
}

TEST_P(CountdownOnDesktopTest, TheCountdownsMessageBoxOpensOverTheWindow)
{
    for (int round = 1; round <= kRounds; ++round) {
        SCOPED_TRACE(round);
        const PrivateDesktop::XWindow countdown = OpenCountdownWindow();
        ASSERT_FALSE(countdown.id.isEmpty()) << "倒计时提醒 opened no countdown window that took the focus";

        // Once, at once (no unit chosen: no wait), with a message box.
        Click(countdown, QRect(221, 52, 72, 16).center()); // 弹窗提示
        Click(countdown, QRect(223, 72, 36, 24).center()); // 提醒次数
        desktop.Xdotool({"type", "1"});
        Click(countdown, QRect(205, 145, 88, 32).center()); // 倒计时开始

        // The reminder, then the notice that the countdown is over.
        QStringList seen;
        for (int shown = 1; shown <= 2; ++shown) {
            const PrivateDesktop::XWindow box = WaitForWindow([&](const PrivateDesktop::XWindow& window) {
                return window.title == QString::fromUtf8("来自Velmora的提醒") && !seen.contains(window.id);
            });
            ASSERT_FALSE(box.id.isEmpty()) << "the countdown showed no message box " << shown;
            seen << box.id;

            // Qt centres a box with its frame, which it guesses where none is known yet (at most 10 by 40).
            const QPoint offset = box.geometry.center() - countdown.geometry.center();
            EXPECT_LE(std::abs(offset.x()), 16)
                << "box " << shown << " centre " << offset.x() << "," << offset.y() << " off the window's";
            EXPECT_LE(std::abs(offset.y()), 48)
                << "box " << shown << " centre " << offset.x() << "," << offset.y() << " off the window's";

            // Its one button sits in the bottom right corner, a layout margin in.
            Click(box, box.geometry.bottomRight() - box.geometry.topLeft() - QPoint(30, 20));
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return desktop.ProgramWindows().size() == 1; }, kLimitMs))
            << "a box stayed open";
        GoBack(countdown);
    }
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutWindowManager, CountdownOnDesktopTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? "UnderOpenbox" : "WithoutWindowManager";
                         });

} // namespace
