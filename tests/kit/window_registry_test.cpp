/*
 * Tests a registry that gives each QWidget a numeric handle and reports the window in desktop
 * window-manager terms: title, visibility, class name, process id, z-order, extended style and
 * layered attributes. Each test registers plain widgets, changes them through Qt, and checks that
 * what the registry reports follows those changes. Destroying a widget must retire its handle.
 * ZPosition searches a fresh z-order list for a handle, and InfoOf wraps WindowInfoOf. The last
 * test reads from a worker thread while the GUI thread rewrites titles, and sets attributes from a
 * worker to check that they reach the widget.
 */
#include "kit/WindowRegistry.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

namespace {

using kit::WindowHandle;

// Position of a handle in the z-order, topmost = 0; -1 when missing.
int ZPosition(WindowHandle handle)
{
    // Each call takes a new snapshot, so the position reflects the order at that moment.
    const std::vector<WindowHandle> order = kit::WindowsInZOrder();
    const auto it = std::find(order.begin(), order.end(), handle);
    return it == order.end() ? -1 : static_cast<int>(it - order.begin());
}

// When the lookup fails, the test is marked failed and a default WindowInfo is returned, so
// callers can keep comparing fields.
kit::WindowInfo InfoOf(WindowHandle handle)
{
    kit::WindowInfo info;
    EXPECT_TRUE(kit::WindowInfoOf(handle, &info));
    return info;
}

TEST(WindowRegistry, FollowsTitleVisibilityAndDestruction)
{
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(QStringLiteral("first title"));
    const WindowHandle handle = kit::RegisterWindow(window.get(), QStringLiteral("WindowEx"));
    // Zero names no window, the same value that registering nullptr returns.
    ASSERT_NE(handle, 0u);
    // A second registration returns the first handle and keeps the first class name, which is why
    // "WindowEx" is still expected below.
    EXPECT_EQ(kit::RegisterWindow(window.get(), QStringLiteral("Other")), handle) << "registered once";
    EXPECT_EQ(kit::HandleOf(window.get()), handle);
    EXPECT_EQ(kit::WidgetOf(handle), window.get());

    kit::WindowInfo info = InfoOf(handle);
    EXPECT_EQ(info.handle, handle);
    EXPECT_FALSE(info.visible);
    EXPECT_EQ(info.title, QStringLiteral("first title"));
    EXPECT_EQ(info.className, QStringLiteral("WindowEx"));
    // getpid's pid_t is widened to the int64 field's type before comparing.
    EXPECT_EQ(info.processId, static_cast<std::int64_t>(getpid()));

    // Visibility and title are followed live after registration, with no further call to the
    // registry.
    window->show();
    EXPECT_TRUE(InfoOf(handle).visible);
    window->setWindowTitle(QStringLiteral("提醒"));
    EXPECT_EQ(InfoOf(handle).title, QStringLiteral("提醒"));
    window->hide();
    EXPECT_FALSE(InfoOf(handle).visible);

    // After the widget is deleted, every lookup reports no window, and WindowInfoOf returns false
    // even with a null output pointer.
    window.reset();
    EXPECT_FALSE(kit::IsWindowHandle(handle));
    EXPECT_FALSE(kit::WindowInfoOf(handle, nullptr));
    EXPECT_EQ(kit::WidgetOf(handle), nullptr);
    EXPECT_EQ(ZPosition(handle), -1);
}

TEST(WindowRegistry, UnknownHandlesNameNoWindow)
{
    EXPECT_FALSE(kit::IsWindowHandle(0));
    // Used as a handle that names no window; the style getter then gives 0 and the setters below
    // must do nothing.
    EXPECT_FALSE(kit::IsWindowHandle(0xFFFFFFF0u));
    EXPECT_EQ(kit::ExtendedStyleOf(0xFFFFFFF0u), 0u);
    // Setting properties of a missing window changes nothing and does not crash.
    kit::SetExtendedStyle(0xFFFFFFF0u, kit::kExStyleLayered);
    kit::SetLayeredAttributes(0xFFFFFFF0u, 1, 2, 3);
    EXPECT_EQ(kit::RegisterWindow(nullptr, QStringLiteral("x")), 0u);
    EXPECT_EQ(kit::HandleOf(nullptr), 0u);
}

TEST(WindowRegistry, ZOrderFollowsCreationShowAndRaise)
{
    QWidget lower;
    QWidget upper;
    const WindowHandle lowerHandle = kit::RegisterWindow(&lower, QStringLiteral("A"));
    const WindowHandle upperHandle = kit::RegisterWindow(&upper, QStringLiteral("B"));
    // Registration alone puts the newest window above older ones, before either is shown.
    EXPECT_LT(ZPosition(upperHandle), ZPosition(lowerHandle)) << "the newest window is on top";

    lower.show();
    EXPECT_LT(ZPosition(lowerHandle), ZPosition(upperHandle)) << "a shown window comes up";

    upper.show();
    EXPECT_LT(ZPosition(upperHandle), ZPosition(lowerHandle));
    lower.raise();
    EXPECT_LT(ZPosition(lowerHandle), ZPosition(upperHandle)) << "raise brings it to the top";

    upper.activateWindow();
    // Activation passes through the window system, so QTRY_VERIFY polls until the order changes
    // instead of checking once.
    QTRY_VERIFY(ZPosition(upperHandle) < ZPosition(lowerHandle));
}

TEST(WindowRegistry, LayeredAttributesSetOpacityOnlyWithTheAlphaFlag)
{
    QWidget window;
    const WindowHandle handle = kit::RegisterWindow(&window, QStringLiteral("WindowEx"));

    // Both flags together report as 3. Since the colour key alone reports 1, the alpha flag is 2.
    // Alpha 160 becomes opacity 160/255, about 0.63.
    kit::SetLayeredAttributes(handle, 0x3E517, 160, kit::kLayeredColourKey | kit::kLayeredAlpha);
    kit::WindowInfo info = InfoOf(handle);
    EXPECT_EQ(info.layered.colourKey, 0x3E517u);
    EXPECT_EQ(info.layered.alpha, 160);
    EXPECT_EQ(info.layered.flags, 3u);
    EXPECT_NEAR(window.windowOpacity(), 160 / 255.0, 0.01);

    // With only the colour-key flag, the alpha of 40 does not affect opacity, which goes back to
    // 1.0.
    kit::SetLayeredAttributes(handle, 0x3E517, 40, kit::kLayeredColourKey);
    EXPECT_EQ(InfoOf(handle).layered.flags, 1u);
    EXPECT_DOUBLE_EQ(window.windowOpacity(), 1.0) << "without the alpha flag the window stays opaque";

    // Alpha 0 with the alpha flag gives opacity 0.0.
    kit::SetLayeredAttributes(handle, 0, 0, kit::kLayeredAlpha);
    EXPECT_DOUBLE_EQ(window.windowOpacity(), 0.0);
}

TEST(WindowRegistry, ClickThroughMakesTheWindowTransparentForInputAndKeepsItShown)
{
    QWidget window;
    const WindowHandle handle = kit::RegisterWindow(&window, QStringLiteral("WindowEx"));
    window.show();

    // The extra bit must survive untouched, since the getter returns the whole style value.
    // Changing window flags in Qt normally hides a widget, so visibility is checked after the
    // transparent bit is mapped to Qt::WindowTransparentForInput.
    kit::SetExtendedStyle(handle, kit::kExStyleLayered | kit::kExStyleTransparent | 0x8);
    EXPECT_EQ(kit::ExtendedStyleOf(handle), kit::kExStyleLayered | kit::kExStyleTransparent | 0x8);
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(InfoOf(handle).visible);

    // Clearing the transparent bit removes the input-transparency flag and still leaves the window
    // shown.
    kit::SetExtendedStyle(handle, kit::kExStyleLayered);
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(window.isVisible());
}

TEST(WindowRegistry, OtherThreadsReadSnapshotsAndHandOverWidgetWork)
{
    QWidget window;
    const WindowHandle handle = kit::RegisterWindow(&window, QStringLiteral("WindowEx"));

    // Readers on a worker see whole titles while the GUI thread keeps changing them.
    std::atomic<bool> stop = false;
    // Counts titles that are neither empty (the starting title) nor one of the two written values.
    // Such a title would be a half-written string.
    std::atomic<int> torn = 0;
    std::thread reader([&] {
        while (!stop) {
            kit::WindowInfo info;
            if (kit::WindowInfoOf(handle, &info) && !info.title.isEmpty() &&
                info.title != QStringLiteral("one") && info.title != QStringLiteral("two"))
                ++torn;
            (void)kit::WindowsInZOrder();
        }
    });
    // 2000 alternating writes give the reader many chances to land in the middle of one.
    for (int i = 0; i < 2000; ++i)
        window.setWindowTitle(i % 2 == 0 ? QStringLiteral("one") : QStringLiteral("two"));
    stop = true;
    reader.join();
    EXPECT_EQ(torn, 0);

    // Attributes set from a worker reach the widget through the GUI thread.
    std::thread([handle] { kit::SetLayeredAttributes(handle, 0, 51, kit::kLayeredAlpha); }).join();
    // The stored alpha is visible as soon as the worker returns. The widget's opacity changes only
    // once the GUI thread runs the handed-over work, so it is polled for up to 2000 ms. 51/255 is
    // 0.2, which rounds back to 51.
    EXPECT_EQ(InfoOf(handle).layered.alpha, 51);
    QTRY_COMPARE_WITH_TIMEOUT(qRound(window.windowOpacity() * 255), 51, 2000);
}

} // namespace
