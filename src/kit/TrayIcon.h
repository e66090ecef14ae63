#pragma once

#include "runtime/Types.h"

#include <QObject>
#include <QSystemTrayIcon>

namespace kit {

class FormWindow;

// The notification icon of a window. Its mouse actions arrive as the window's notification icon event:
// 1 left button released (a click), 2 left double click (after the 1 of its first release), 3 right
// button or context menu. The icon goes with its window, after the window's destroy event. Without a
// system tray nothing is shown and the program goes on.
class TrayIcon : public QObject
{
    Q_OBJECT

  public:
    static constexpr int kLeftReleased = 1;
    static constexpr int kLeftDoubleClicked = 2;
    static constexpr int kRightReleased = 3;

    // iconBytes: bytes of an ICO/PNG/... file.
    TrayIcon(FormWindow* window, const runtime::ByteBuffer& iconBytes, const runtime::Text& tip);

    bool Shown() const { return m_icon.isVisible(); }
    runtime::Text Tip() const;
    bool HasIcon() const { return !m_icon.icon().isNull(); }

    // The event code of a mouse action; 0 for actions that raise no event.
    static int CodeOf(QSystemTrayIcon::ActivationReason reason);

    // Delivers a mouse action as the system tray would. For tests.
    void SimulateActivation(QSystemTrayIcon::ActivationReason reason) { OnActivated(reason); }

  private:
    void OnActivated(QSystemTrayIcon::ActivationReason reason);

    FormWindow* m_window;
    QSystemTrayIcon m_icon;
};

} // namespace kit
