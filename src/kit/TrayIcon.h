#pragma once

#include "runtime/Types.h"

#include <QIcon>
#include <QObject>
#include <QString>
#include <QSystemTrayIcon>

class QDBusServiceWatcher;

namespace kit {

class FormWindow;

// The notification icon of a window. Its mouse actions arrive as the window's notification icon event:
// 1 left button released (a click), 2 left double click (after the 1 of its first release), 3 right
// button or context menu. The icon goes with its window, after the window's destroy event.
//
// Two kinds of tray take the icon. An XEmbed tray passes the mouse actions on as they are. A
// StatusNotifierItem host (the D-Bus tray of KDE, GNOME's AppIndicator extension, XFCE and others) turns a
// click into Activate and never reports a double click; there the window's notification icon menu is
// exported with the icon and the host opens it itself (on a right click), so that menu stays reachable.
//
// Without any tray nothing is shown and the program goes on; the icon is put in place as soon as a tray
// appears (a panel that starts after the program, or restarts).
class TrayIcon : public QObject
{
    Q_OBJECT

  public:
    static constexpr int kLeftReleased = 1;
    static constexpr int kLeftDoubleClicked = 2;
    static constexpr int kRightReleased = 3;

    enum class Host {
        kNone,           // no tray yet
        kXEmbed,         // a tray of the X system-tray protocol
        kStatusNotifier, // a StatusNotifierItem host on the session bus
    };

    // iconBytes: bytes of an ICO/PNG/... file.
    TrayIcon(FormWindow* window, const runtime::ByteBuffer& iconBytes, const runtime::Text& tip);
    ~TrayIcon() override;

    Host HostKind() const { return m_host; }
    bool Shown() const { return m_icon != nullptr && m_icon->isVisible(); }
    runtime::Text Tip() const;
    bool HasIcon() const { return !m_picture.isNull(); }

    // The event code of a mouse action; 0 for actions that raise no event.
    static int CodeOf(QSystemTrayIcon::ActivationReason reason);

    // Delivers a mouse action as the system tray would. For tests.
    void SimulateActivation(QSystemTrayIcon::ActivationReason reason) { OnActivated(reason); }

  private slots:
    // Puts the icon in place when a tray is there; called again whenever one may have appeared.
    void PlaceInTray();

  private:
    void WatchForTrays();
    void StopWatching();
    void OnActivated(QSystemTrayIcon::ActivationReason reason);

    FormWindow* m_window;
    QIcon m_picture;
    QString m_tip;
    Host m_host = Host::kNone;
    QSystemTrayIcon* m_icon = nullptr;
    QDBusServiceWatcher* m_watcherService = nullptr;
    bool m_hostSignalConnected = false;
    bool m_xembedSignalConnected = false;
};

} // namespace kit
