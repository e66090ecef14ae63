/*
 * Exercises a form window's popup menu and its notification icon. PopupTest builds a fixed menu in
 * SetUp: a submenu of two items, a plain item, an item without a handler and an item whose text
 * holds a slash. Each handler appends a tag to chosen, so tests compare which handlers ran and in
 * what order. The tests reach items by slash-joined paths through Trigger, by a popup hook that
 * returns a path (or an empty string to dismiss) instead of showing anything, by keys on the real
 * QMenu, or by triggering its QActions directly. The tray tests map activation reasons to window
 * events and check that the icon lasts until after its window's destroying signal.
 */
#include "kit/FormWindow.h"
#include "kit/PopupMenu.h"
#include "kit/TrayIcon.h"
#include "platform/CodePage.h"

#include <QApplication>
#include <QBuffer>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "KitTestWait.h"

namespace {

// Turns a UTF-8 literal into the GBK runtime text the kit takes; the checks below read titles and
// paths back as Unicode QStrings.
runtime::Text Gbk(const char* utf8)
{
    return platform::GbkFromUtf8(utf8);
}

// The list menu of the main window: a submenu, plain items and an item without a handler.
class PopupTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Held in a QPointer so tests may delete the window themselves; TearDown then deletes a
        // null pointer, which does nothing.
        window = new kit::FormWindow(QStringLiteral("TestForm"), 200, 100);
        // The menu is a child of the window and dies with it, so menu must not be used after a
        // test deletes window.
        menu = new kit::PopupMenu(Gbk("超级列表框菜单"), window);
        kit::PopupMenu* edit = menu->AddSubmenu(Gbk("修改"));
        edit->AddItem(Gbk("名字"), [this] { chosen << "name"; });
        edit->AddItem(Gbk("时间"), [this] { chosen << "time"; });
        menu->AddItem(Gbk("删除"), [this] { chosen << "delete"; });
        // Found by Trigger like any other item, but running it adds nothing to chosen.
        menu->AddItem(Gbk("信息"));
        menu->AddItem(Gbk("显示/隐藏"), [this] { chosen << "show/hide"; });
    }
    void TearDown() override
    {
        // The hook is set through the class, not through one menu, so it is cleared after each
        // test to keep it out of the next one.
        kit::PopupMenu::SetPopupHookForTesting({});
        delete window.data();
    }

    QPointer<kit::FormWindow> window;
    kit::PopupMenu* menu = nullptr;
    QStringList chosen;
};

TEST_F(PopupTest, ItemsAreFoundByPathAndRunTheirHandlers)
{
    // Only leaves are listed, in insertion order, with the submenu title joined to each child by
    // "/"; the submenu itself has no path.
    EXPECT_EQ(menu->ItemPaths(), (QStringList{"修改/名字", "修改/时间", "删除", "信息", "显示/隐藏"}));
    EXPECT_TRUE(menu->Trigger(QStringLiteral("修改/时间")));
    EXPECT_TRUE(menu->Trigger(QStringLiteral("删除")));
    EXPECT_TRUE(menu->Trigger(QStringLiteral("信息")));      // exists, does nothing
    EXPECT_TRUE(menu->Trigger(QStringLiteral("显示/隐藏"))); // an item's own text may hold "/"
    // A submenu alone, a child without its parent, a path below a leaf, the empty path and an
    // unknown name all fail and run nothing.
    for (const char* missing : {"修改", "名字", "删除/x", "", "nothing"})
        EXPECT_FALSE(menu->Trigger(QString::fromUtf8(missing))) << missing;
    EXPECT_EQ(chosen, (QStringList{"time", "delete", "show/hide"}));
}

TEST_F(PopupTest, HookChoosesOrDismissesInsteadOfShowing)
{
    QStringList menusSeen;
    // One answer per popup: the first picks a submenu item, the empty QString dismisses the second
    // popup.
    QStringList answers{QStringLiteral("修改/名字"), QString()};
    kit::PopupMenu::SetPopupHookForTesting([&](const kit::PopupMenu& shown) {
        menusSeen << shown.Title();
        // takeFirst needs a non-empty list, so this hook supports exactly the two popups below.
        return answers.takeFirst();
    });
    menu->PopupAtCursor();
    menu->PopupForTray();
    EXPECT_EQ(menusSeen, (QStringList{"超级列表框菜单", "超级列表框菜单"}));
    EXPECT_EQ(chosen, QStringList{"name"});
}

TEST_F(PopupTest, TheRealMenuRunsTheChosenHandlerAfterItClosed)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // Starts true so the check below fails if the probe never ran at all.
    bool menuOpenDuringHandler = true;
    int probeRuns = 0;
    menu->AddItem("probe", [&] {
        menuOpenDuringHandler = menu->Menu()->isVisible();
        ++probeRuns;
    });
    // PopupAtCursor blocks in the menu's own loop, so this zero timer fires inside that loop and
    // waits there until the menu is visible.
    QTimer::singleShot(0, [&] {
        if (!QTest::qWaitFor([&] { return menu->Menu()->isVisible(); }))
            return;
        const QList<QAction*> actions = menu->Menu()->actions();
        // The last action is the probe, appended after SetUp's five items.
        menu->Menu()->setActiveAction(actions.last());
        QTest::keyClick(menu->Menu(), Qt::Key_Return);
    });
    menu->PopupAtCursor();
    // The handler saw the menu already hidden: the choice runs only after the popup has closed.
    EXPECT_FALSE(menuOpenDuringHandler);
    EXPECT_EQ(probeRuns, 1);

    // Dismissing runs nothing.
    QTimer::singleShot(0, [&] {
        if (QTest::qWaitFor([&] { return menu->Menu()->isVisible(); }))
            QTest::keyClick(menu->Menu(), Qt::Key_Escape);
    });
    menu->PopupAtCursor();
    EXPECT_TRUE(chosen.isEmpty());
}

// The same menu exported with a notification icon: the desktop's menu triggers the actions directly.
TEST_F(PopupTest, ItemsTriggeredOutsideThePopupRunTheirHandlerOnce)
{
    // Four top-level actions: the submenu's action and three items; the probe of the earlier test
    // is not in this fixture.
    QList<QAction*> actions = menu->Menu()->actions();
    ASSERT_EQ(actions.size(), 4);
    const QList<QAction*> submenuActions = actions.first()->menu()->actions();
    ASSERT_EQ(submenuActions.size(), 2);
    // A direct trigger, as a desktop menu sharing these QActions would send; each handler must run
    // once, not again through another path.
    submenuActions.last()->trigger();
    actions[1]->trigger();
    actions[2]->trigger(); // 信息: nothing
    actions[3]->trigger();
    EXPECT_EQ(chosen, (QStringList{"time", "delete", "show/hide"}));
}

TEST_F(PopupTest, AHandlerMayDestroyTheWindowThatOwnsTheMenu)
{
    // The handler deletes the window and with it the menu, so PopupForTray must return without
    // touching either afterwards.
    menu->AddItem("exit", [this] { delete window.data(); });
    kit::PopupMenu::SetPopupHookForTesting([](const kit::PopupMenu&) { return QStringLiteral("exit"); });
    menu->PopupForTray();
    EXPECT_TRUE(window.isNull());
}

TEST(TrayIconTest, MouseActionsArriveAsTheWindowsEventCodes)
{
    kit::FormWindow window(QStringLiteral("TestForm"), 200, 100);
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "ICO");
    auto* tray = new kit::TrayIcon(&window, runtime::ByteBuffer(bytes.begin(), bytes.end()), "Velmora");
    EXPECT_EQ(tray->Tip(), "Velmora");
    EXPECT_TRUE(tray->HasIcon());
    // No tray on this platform: nothing is shown yet, the events still arrive.
    EXPECT_EQ(tray->HostKind(), kit::TrayIcon::Host::kNone);
    EXPECT_FALSE(tray->Shown());

    QSignalSpy spy(&window, &kit::FormWindow::notificationIconEvent);
    const QSystemTrayIcon::ActivationReason reasons[] = {
        QSystemTrayIcon::Trigger, QSystemTrayIcon::DoubleClick, QSystemTrayIcon::Context,
        QSystemTrayIcon::MiddleClick, QSystemTrayIcon::Unknown};
    for (auto reason : reasons)
        tray->SimulateActivation(reason);
    // Five reasons give three events: Trigger gives 1, DoubleClick 2, Context 3; MiddleClick and
    // Unknown raise nothing.
    ASSERT_EQ(spy.size(), 3);
    EXPECT_EQ(spy[0].at(0).toInt(), 1);
    EXPECT_EQ(spy[1].at(0).toInt(), 2);
    EXPECT_EQ(spy[2].at(0).toInt(), 3);
}

TEST(TrayIconTest, TheIconGoesWithItsWindowAfterTheDestroyEvent)
{
    auto* window = new kit::FormWindow(QStringLiteral("TestForm"), 200, 100);
    // Empty icon bytes are accepted; the QPointer turns null once the tray object is deleted.
    QPointer<kit::TrayIcon> tray = new kit::TrayIcon(window, {}, "tip");
    bool trayAliveWhileDestroying = false;
    QObject::connect(window, &kit::FormWindow::destroying,
                     [&] { trayAliveWhileDestroying = !tray.isNull(); });
    window->Destroy();
    // The tray is not gone when Destroy returns, so the event loop is turned until it is.
    EXPECT_TRUE(kittest::WaitUntil([&] { return tray.isNull(); }));
    EXPECT_TRUE(trayAliveWhileDestroying);
}

} // namespace
