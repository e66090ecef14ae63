/*
 * Checks the util wrappers against the kit and platform test doubles. Each test registers a
 * QWidget with kit::RegisterWindow, or a thread with platform::RegisterCurrentThread, and then
 * calls the util function. It reads the result back through kit or platform queries: the layered
 * attributes, extended style and Qt window opacity, a suspend count and step counter, or a
 * per-thread apartment count.
 */
#include "util/SystemCalls.h"

#include "platform/ComApartment.h"

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

constexpr std::uint32_t kKey = 0x3E517;

// A failed lookup is recorded by EXPECT_TRUE, but the test goes on and compares whatever
// info.layered then holds.
kit::LayeredAttributes LayeredOf(kit::WindowHandle handle)
{
    kit::WindowInfo info;
    EXPECT_TRUE(kit::WindowInfoOf(handle, &info));
    return info.layered;
}

TEST(SetWindowTransparency, FlagsFollowKeyThenAlpha)
{
    QWidget window;
    const kit::WindowHandle handle = kit::RegisterWindow(&window, QStringLiteral("WindowEx"));
    struct Case
    {
        int alpha;
        std::uint32_t key;
        std::uint8_t storedAlpha;
        std::uint32_t flags;
        double opacity;
    };
    // Flag 1 follows a nonzero key. Flag 2 (kit::kLayeredAlpha in the handle test below) is set
    // unless a key is given and the low byte of alpha is 0. Opacity is that byte over 255 when
    // flag 2 is set, else 1.0. For 416 the byte is 416 - 256 = 160.
    const Case cases[] = {
        {160, kKey, 160, 3, 160 / 255.0}, // the windows' created handlers
        {200, 0, 200, 2, 200 / 255.0},    // the transparency slider
        {0, 0, 0, 2, 0.0},                // alpha omitted, no key: fully transparent
        {0, kKey, 0, 1, 1.0},             // key only: no alpha applied
        {256 + 160, kKey, 160, 3, 160 / 255.0},
        {256, kKey, 0, 1, 1.0}, // only the low byte of alpha counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "alpha " << c.alpha << " key " << c.key);
        util::SetWindowTransparency(handle, c.alpha, c.key);
        const kit::LayeredAttributes layered = LayeredOf(handle);
        EXPECT_EQ(layered.flags, c.flags);
        EXPECT_EQ(layered.alpha, c.storedAlpha);
        EXPECT_EQ(layered.colourKey, c.key);
        EXPECT_NEAR(window.windowOpacity(), c.opacity, 0.01);
    }
}

TEST(SetWindowTransparency, ExtendedStyleBits)
{
    QWidget window;
    const kit::WindowHandle handle = kit::RegisterWindow(&window, QStringLiteral("WindowEx"));
    constexpr std::uint32_t kOther = 0x8 | 0x100;
    constexpr std::uint32_t kLayered = kit::kExStyleLayered;
    constexpr std::uint32_t kClickThrough = kit::kExStyleLayered | kit::kExStyleTransparent;

    // With click-through off only the layered bit is left and the other bits set here are dropped.
    // With it on they are kept, and layered and transparent are added.
    kit::SetExtendedStyle(handle, kOther);
    util::SetWindowTransparency(handle, 160, kKey);
    EXPECT_EQ(kit::ExtendedStyleOf(handle), kLayered) << "without click-through the other bits go";

    kit::SetExtendedStyle(handle, kOther);
    util::SetWindowTransparency(handle, 160, kKey, true);
    EXPECT_EQ(kit::ExtendedStyleOf(handle), kOther | kClickThrough);
    util::SetWindowTransparency(handle, 160, kKey, true);
    EXPECT_EQ(kit::ExtendedStyleOf(handle), kOther | kClickThrough)
        << "click-through twice changes nothing more";

    util::SetWindowTransparency(handle, 160, kKey, false);
    EXPECT_EQ(kit::ExtendedStyleOf(handle), kLayered) << "and without it clears the transparent bit too";
}

TEST(SetWindowTransparency, AHandleOfNoWindowLeavesTheRealWindowsAsTheyWere)
{
    QWidget window;
    const kit::WindowHandle handle = kit::RegisterWindow(&window, QStringLiteral("WindowEx"));
    util::SetWindowTransparency(handle, 200, 0, true);
    const std::uint32_t styleBefore = kit::ExtendedStyleOf(handle);
    const double opacityBefore = window.windowOpacity();

    // The widget is destroyed at the end of the block, so closedHandle names a window that no
    // longer exists.
    kit::WindowHandle closedHandle = 0;
    {
        QWidget closed;
        closedHandle = kit::RegisterWindow(&closed, QStringLiteral("WindowEx"));
    }
    const kit::WindowHandle noWindows[] = {0, closedHandle, 0xFFFFFFFF};
    for (const kit::WindowHandle none : noWindows) {
        SCOPED_TRACE(testing::Message() << "handle " << none);
        util::SetWindowTransparency(none, 160, kKey, false);
        util::SetWindowTransparency(none, 0, 0, true);
        EXPECT_FALSE(kit::IsWindowHandle(none)) << "no window comes into being";
        // Each bad handle must leave the real window as set at the top: alpha 200, no key, only
        // the alpha flag, and the same style and opacity.
        const kit::LayeredAttributes layered = LayeredOf(handle);
        EXPECT_EQ(layered.alpha, 200);
        EXPECT_EQ(layered.colourKey, 0u);
        EXPECT_EQ(layered.flags, kit::kLayeredAlpha);
        EXPECT_EQ(kit::ExtendedStyleOf(handle), styleBefore);
        EXPECT_DOUBLE_EQ(window.windowOpacity(), opacityBefore);
    }
}

TEST(ThreadSuspendAndResume, PassCountsThroughAndFailForNoThread)
{
    EXPECT_EQ(util::ThreadSuspend(0), 0xFFFFFFFFu) << "the worker not started yet";
    EXPECT_EQ(util::ThreadResume(0), 0xFFFFFFFFu);

    std::atomic<platform::ThreadHandle> handle = 0;
    std::atomic<bool> stop = false;
    std::atomic<long> steps = 0;
    std::thread worker([&] {
        handle = platform::RegisterCurrentThread();
        // Steps grow only while HonourSuspension returns true, so steps that stop while parked and
        // grow after the last resume show the suspension took hold.
        while (!stop && platform::HonourSuspension())
            ++steps;
        platform::UnregisterThread(handle);
    });
    QTRY_VERIFY(handle != 0);
    // Each call returns the count from before it acts: 0, then 1. The resume reports 2 but leaves
    // 1, so the worker must still park.
    EXPECT_EQ(util::ThreadSuspend(handle), 0u);
    EXPECT_EQ(util::ThreadSuspend(handle), 1u);
    EXPECT_EQ(util::ThreadResume(handle), 2u);
    QTRY_VERIFY(platform::IsThreadParked(handle));
    const long parkedAt = steps;
    EXPECT_EQ(util::ThreadResume(handle), 1u);
    QTRY_VERIFY(steps > parkedAt);
    stop = true;
    worker.join();
}

TEST(ComApartment, CountsEntriesPerThread)
{
    EXPECT_EQ(platform::ComApartmentCount(), 0);
    util::ComInitialize();
    util::ComInitialize();
    EXPECT_EQ(platform::ComApartmentCount(), 2);

    int otherThread = -1;
    // The count is per thread: the new thread starts at 0 and its balanced pair leaves this
    // thread's 2 alone.
    std::thread([&otherThread] {
        otherThread = platform::ComApartmentCount();
        util::ComInitialize();
        util::ComUninitialize();
    }).join();
    EXPECT_EQ(otherThread, 0);
    EXPECT_EQ(platform::ComApartmentCount(), 2);

    util::ComUninitialize();
    util::ComUninitialize();
    util::ComUninitialize(); // one more than entered: stays at 0
    EXPECT_EQ(platform::ComApartmentCount(), 0);
    // Direct entry reports kComOk first and kComAlreadyEntered second, and one leave follows per
    // enter.
    EXPECT_EQ(platform::EnterComApartment(), platform::kComOk);
    EXPECT_EQ(platform::EnterComApartment(), platform::kComAlreadyEntered);
    platform::LeaveComApartment();
    platform::LeaveComApartment();
}

} // namespace
