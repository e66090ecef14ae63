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

} // namespace

#include "tray_test.moc"
