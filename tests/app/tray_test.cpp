// The program's notification icon on a StatusNotifierItem host: the test plays the desktop's watcher and
// host on a private bus, the program runs on a private X display as a user would start it.

#include "PrivateDesktop.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QObject>
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
constexpr int kLimitMs = 20000; // a limit for a program that never answers, not a measurement

// The desktop's StatusNotifierWatcher, which here also stands for its host (the panel).
class Watcher : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ RegisteredStatusNotifierItems)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ IsStatusNotifierHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ ProtocolVersion)

  public:
    explicit Watcher(bool hostRegistered) : m_host(hostRegistered) {}

    QStringList RegisteredStatusNotifierItems() const { return items; }
    bool IsStatusNotifierHostRegistered() const
    {
        ++hostQueries;
        return m_host;
    }
    int ProtocolVersion() const { return 0; }

    void RegisterHost()
    {
        m_host = true;
        emit StatusNotifierHostRegistered();
    }

    QStringList items; // bus names of the registered items
    mutable int hostQueries = 0;

  public slots:
    void RegisterStatusNotifierItem(const QString& service, const QDBusMessage& message)
    {
        // Items give their bus name, or an object path on their own connection.
        items << (service.startsWith(QLatin1Char('/')) ? message.service() : service);
        emit StatusNotifierItemRegistered(service);
    }
    void RegisterStatusNotifierHost(const QString&) {}

  signals:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierItemUnregistered(const QString& service);
    void StatusNotifierHostRegistered();
    void StatusNotifierHostUnregistered();

  private:
    bool m_host;
};

struct MenuNode
{
    int id = 0;
    QVariantMap properties;
    std::vector<MenuNode> children;
};

MenuNode ReadMenuNode(const QDBusArgument& argument)
{
    MenuNode node;
    argument.beginStructure();
    argument >> node.id >> node.properties;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        node.children.push_back(ReadMenuNode(child.variant().value<QDBusArgument>()));
    }
    argument.endArray();
    argument.endStructure();
    return node;
}

class TrayOnStatusNotifierHostTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        const QString failure = desktop.Start();
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    }

    void TearDown() override
    {
        if (watcher)
            desktop.Bus().unregisterService(kWatcherService);
        desktop.StopProgram();
    }

    void StartWatcher(bool hostRegistered)
    {
        watcher = std::make_unique<Watcher>(hostRegistered);
        QDBusConnection bus = desktop.Bus();
        ASSERT_TRUE(bus.registerObject(kWatcherPath, watcher.get(),
                                       QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                                           QDBusConnection::ExportAllProperties));
        ASSERT_TRUE(bus.registerService(kWatcherService));
    }

    QString RegisteredItem()
    {
        (void)QTest::qWaitFor([&] { return !watcher->items.isEmpty(); }, kLimitMs);
        return watcher->items.value(0);
    }

    QVariant ItemProperty(const QString& item, const char* name)
    {
        QDBusMessage get = QDBusMessage::createMethodCall(item, QStringLiteral("/StatusNotifierItem"),
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get << QStringLiteral("org.kde.StatusNotifierItem") << QString::fromLatin1(name);
        const QDBusMessage reply = desktop.Bus().call(get);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return reply.arguments().at(0).value<QDBusVariant>().variant();
    }

    MenuNode MenuLayout(const QString& item, const QString& menuPath)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(
            item, menuPath, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("GetLayout"));
        call << 0 << -1 << QStringList();
        const QDBusMessage reply = desktop.Bus().call(call);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2)
            return {};
        return ReadMenuNode(reply.arguments().at(1).value<QDBusArgument>());
    }

    // What a host sends when the user chooses an entry of the icon's menu.
    bool ClickMenuEntry(const QString& item, const QString& menuPath, int id)
    {
        QDBusMessage event = QDBusMessage::createMethodCall(
            item, menuPath, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("Event"));
        event << id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(QVariant(0))) << 0u;
        return desktop.Bus().call(event).type() == QDBusMessage::ReplyMessage;
    }

    // Checks the icon's exported menu, chooses 退出 from it and expects the program to end.
    void ExpectMenuWhoseExitEndsTheProgram(const QString& item)
    {
        const QDBusObjectPath menuPath = ItemProperty(item, "Menu").value<QDBusObjectPath>();
        ASSERT_FALSE(menuPath.path().isEmpty());
        ASSERT_NE(menuPath.path().toStdString(), "/NO_DBUSMENU") << "the icon exports no menu";

        const MenuNode root = MenuLayout(item, menuPath.path());
        QStringList labels;
        int exitId = -1;
        for (const MenuNode& entry : root.children) {
            labels << entry.properties.value(QStringLiteral("label")).toString();
            if (labels.last() == QStringLiteral("退出"))
                exitId = entry.id;
        }
        EXPECT_EQ(labels.join(QLatin1Char('|')).toStdString(), "显示/隐藏|停止/继续|退出");
        ASSERT_GE(exitId, 0);

        ASSERT_TRUE(ClickMenuEntry(item, menuPath.path(), exitId));
        ASSERT_TRUE(desktop.Program().waitForFinished(kLimitMs)) << "the program is still running after 退出";
        EXPECT_EQ(desktop.Program().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(desktop.Program().exitCode(), 0);
    }

    PrivateDesktop desktop;
    std::unique_ptr<Watcher> watcher;
};

TEST_F(TrayOnStatusNotifierHostTest, TheIconExportsTheTrayMenuAndItsExitEndsTheProgram)
{
    StartWatcher(true);
    ASSERT_TRUE(desktop.StartProgram());
    const QString item = RegisteredItem();
    ASSERT_FALSE(item.isEmpty()) << "the icon never registered with the watcher";

    // A left click on the icon (Activate) shows the window and leaves the program running.
    QDBusMessage activate = QDBusMessage::createMethodCall(item, QStringLiteral("/StatusNotifierItem"),
                                                           QStringLiteral("org.kde.StatusNotifierItem"),
                                                           QStringLiteral("Activate"));
    activate << 0 << 0;
    desktop.Bus().call(activate);
    EXPECT_EQ(desktop.Program().state(), QProcess::Running);

    ExpectMenuWhoseExitEndsTheProgram(item);
}

TEST_F(TrayOnStatusNotifierHostTest, TheIconAppearsWhenTheHostRegistersAfterTheProgramStarted)
{
    StartWatcher(false);
    ASSERT_TRUE(desktop.StartProgram());
    // The program has looked for a host and found none.
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher->hostQueries > 0; }, kLimitMs));
    EXPECT_TRUE(watcher->items.isEmpty());

    watcher->RegisterHost();
    const QString item = RegisteredItem();
    ASSERT_FALSE(item.isEmpty()) << "the icon never registered with the host that came later";
    ExpectMenuWhoseExitEndsTheProgram(item);
}

TEST_F(TrayOnStatusNotifierHostTest, TheIconAppearsWhenTheWatcherStartsAfterTheProgram)
{
    // Bus calls about the watcher's name: the program asks for its owner when it looks for a tray.
    ASSERT_TRUE(desktop.MonitorCalls(QStringLiteral("type='method_call',arg0='%1'").arg(kWatcherService)));
    ASSERT_TRUE(desktop.StartProgram());
    ASSERT_TRUE(desktop.WaitForMonitoredCall()) << "the program never looked for a watcher";
    StartWatcher(true);
    const QString item = RegisteredItem();
    ASSERT_FALSE(item.isEmpty()) << "the icon never registered with the watcher that came later";
    ExpectMenuWhoseExitEndsTheProgram(item);
}

// An XEmbed tray, here one that starts after the program: a click shows the window, a double click opens the
// menu, a right click does nothing.
TEST(TrayOnXEmbedTest, TheIconDocksInATrayThatStartsLaterAndItsMouseActionsAreTheWindowsOwn)
{
    PrivateDesktop desktop;
    const QString failure = desktop.Start();
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    ASSERT_TRUE(desktop.StartProgram());
    ASSERT_TRUE(QTest::qWaitFor([&] { return desktop.ProgramWindows().size() == 1; }, kLimitMs))
        << "the main window never came up";
    ASSERT_TRUE(desktop.StartXEmbedTray()) << "trayer did not start (scripts/install-deps.sh installs it)";

    // The icon is the program's small window that the tray shows.
    auto small = [](const PrivateDesktop::XWindow& window) {
        return window.geometry.width() <= 48 && window.geometry.height() <= 48;
    };
    PrivateDesktop::XWindow icon;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const PrivateDesktop::XWindow& window : desktop.ProgramWindows()) {
                if (small(window))
                    icon = window;
            }
            return !icon.id.isEmpty();
        },
        kLimitMs))
        << "the icon never went into the tray";

    auto clickIcon = [&](int x, int y, const QStringList& click) {
        desktop.Xdotool(
            QStringList{"mousemove", "--window", icon.id, QString::number(x), QString::number(y)} + click);
    };
    auto mainWindowShown = [&] {
        for (const PrivateDesktop::XWindow& window : desktop.ProgramWindows()) {
            if (window.geometry.size() == QSize(780, 480))
                return true;
        }
        return false;
    };
    auto openMenu = [&](int x, int y) {
        PrivateDesktop::XWindow menu;
        clickIcon(x, y, {"click", "--repeat", "2", "--delay", "80", "1"});
        (void)QTest::qWaitFor(
            [&] {
                for (const PrivateDesktop::XWindow& window : desktop.ProgramWindows()) {
                    if (!small(window) && window.geometry.size() != QSize(780, 480))
                        menu = window;
                }
                return !menu.id.isEmpty();
            },
            kLimitMs);
        return menu;
    };
    // Entry i (from 0) of the three.
    auto choose = [&](const PrivateDesktop::XWindow& menu, int entry) {
        const QRect place = menu.geometry;
        desktop.Xdotool({"mousemove", QString::number(place.center().x()),
                         QString::number(place.top() + place.height() * (2 * entry + 1) / 6), "click", "1"});
    };

    // A double click opens the menu with its top 5 pixels above the cursor; 显示/隐藏 hides the window.
    PrivateDesktop::XWindow menu = openMenu(5, 5);
    ASSERT_FALSE(menu.id.isEmpty()) << "the double click opened no menu";
    EXPECT_EQ(menu.geometry.top(), icon.geometry.top() + 5 - 5);
    choose(menu, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !mainWindowShown(); }, kLimitMs))
        << "显示/隐藏 did not hide the window";

    // A right click does nothing; the click after it shows the window (and would land in a menu that the
    // right click had opened).
    clickIcon(5, 5, {"click", "3"});
    clickIcon(5, 5, {"click", "1"});
    ASSERT_TRUE(QTest::qWaitFor(mainWindowShown, kLimitMs)) << "a click on the icon did not show the window";
    EXPECT_EQ(desktop.ProgramWindows().size(), 2u) << "a menu is open";

    // 退出 from the menu (opened away from the last click, so that the two do not make a double click).
    menu = openMenu(16, 16);
    ASSERT_FALSE(menu.id.isEmpty()) << "the double click opened no menu";
    choose(menu, 2);
    ASSERT_TRUE(desktop.Program().waitForFinished(kLimitMs)) << "the program is still running after 退出";
    EXPECT_EQ(desktop.Program().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(desktop.Program().exitCode(), 0);
}

} // namespace

#include "tray_test.moc"
