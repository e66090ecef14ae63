#include "kit/TrayIcon.h"

#include "kit/FormWindow.h"
#include "kit/PopupMenu.h"
#include "kit/QtText.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <qpa/qplatformnativeinterface.h>

namespace kit {

namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
constexpr int kWatcherAnswerMs = 2000; // a watcher that hangs must not hold the window thread for long

// Qt makes its icon a StatusNotifierItem exactly when, at the moment the first icon of the process is made,
// the watcher reports a registered host; the same question is asked here just before the icon is made.
bool StatusNotifierHostPresent()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || bus.interface() == nullptr ||
        !bus.interface()->isServiceRegistered(kWatcherService))
        return false;
    QDBusMessage get = QDBusMessage::createMethodCall(kWatcherService, kWatcherPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << kWatcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    const QDBusMessage reply = bus.call(get, QDBus::Block, kWatcherAnswerMs);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
}

// The X platform's own tracking of the system-tray selection; null elsewhere.
QPlatformNativeInterface* XcbNativeInterface()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    return QGuiApplication::platformNativeInterface();
}

bool XEmbedTrayPresent()
{
    QPlatformNativeInterface* native = XcbNativeInterface();
    QScreen* screen = QGuiApplication::primaryScreen();
    return native != nullptr && screen != nullptr &&
           native->nativeResourceForScreen(QByteArrayLiteral("traywindow"), screen) != nullptr;
}

} // namespace

TrayIcon::TrayIcon(FormWindow* window, const runtime::ByteBuffer& iconBytes, const runtime::Text& tip)
    : QObject(window), m_window(window), m_tip(ToQString(tip))
{
    QPixmap picture;
    if (!iconBytes.empty())
        picture.loadFromData(iconBytes.data(), static_cast<uint>(iconBytes.size()));
    if (!picture.isNull())
        m_picture = QIcon(picture);
    // The icon leaves the tray once the window's destroy event has run (connected after the window's own
    // handler), while the window's menu still exists.
    connect(window, &FormWindow::destroying, this, [this] {
        StopWatching();
        delete m_icon;
        m_icon = nullptr;
    });
    // Qt settles for one kind of tray the first time it is asked, so it is asked only once a tray is there.
    WatchForTrays();
    PlaceInTray();
}

TrayIcon::~TrayIcon()
{
    delete m_icon;
}

runtime::Text TrayIcon::Tip() const
{
    return FromQString(m_tip);
}

void TrayIcon::WatchForTrays()
{
    // Watch first, then look: a tray that comes in between is not missed.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        m_watcherService =
            new QDBusServiceWatcher(kWatcherService, bus, QDBusServiceWatcher::WatchForRegistration, this);
        connect(m_watcherService, &QDBusServiceWatcher::serviceRegistered, this, &TrayIcon::PlaceInTray);
        m_hostSignalConnected =
            bus.connect(kWatcherService, kWatcherPath, kWatcherService,
                        QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(PlaceInTray()));
    }
    if (QPlatformNativeInterface* native = XcbNativeInterface())
        m_xembedSignalConnected =
            connect(native, SIGNAL(systemTrayWindowChanged(QScreen*)), this, SLOT(PlaceInTray()));
}

void TrayIcon::StopWatching()
{
    delete m_watcherService;
    m_watcherService = nullptr;
    if (m_hostSignalConnected) {
        QDBusConnection::sessionBus().disconnect(kWatcherService, kWatcherPath, kWatcherService,
                                                 QStringLiteral("StatusNotifierHostRegistered"), this,
                                                 SLOT(PlaceInTray()));
        m_hostSignalConnected = false;
    }
    if (m_xembedSignalConnected) {
        disconnect(QGuiApplication::platformNativeInterface(), SIGNAL(systemTrayWindowChanged(QScreen*)),
                   this, SLOT(PlaceInTray()));
        m_xembedSignalConnected = false;
    }
}

void TrayIcon::PlaceInTray()
{
    if (m_icon != nullptr || m_window->DestroyRequested())
        return;
    Host host = Host::kNone;
    if (StatusNotifierHostPresent())
        host = Host::kStatusNotifier;
    else if (XEmbedTrayPresent())
        host = Host::kXEmbed;
    if (host == Host::kNone)
        return;

    // From here on Qt follows its tray itself: it registers again with a watcher that restarts and docks
    // again in an X tray that restarts.
    StopWatching();
    m_host = host;
    m_icon = new QSystemTrayIcon(m_picture, this);
    m_icon->setToolTip(m_tip);
    connect(m_icon, &QSystemTrayIcon::activated, this, &TrayIcon::OnActivated);
    // An XEmbed tray would open a context menu on a right click, which must do nothing there.
    if (host == Host::kStatusNotifier) {
        if (PopupMenu* menu = m_window->NotificationIconMenu())
            m_icon->setContextMenu(menu->Menu());
    }
    m_icon->show();
}

int TrayIcon::CodeOf(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        return kLeftReleased;
    case QSystemTrayIcon::DoubleClick:
        return kLeftDoubleClicked;
    case QSystemTrayIcon::Context:
        return kRightReleased;
    default:
        return 0;
    }
}

void TrayIcon::OnActivated(QSystemTrayIcon::ActivationReason reason)
{
    if (const int code = CodeOf(reason))
        m_window->RaiseNotificationIconEvent(code);
}

} // namespace kit
