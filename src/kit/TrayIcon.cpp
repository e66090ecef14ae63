#include "kit/TrayIcon.h"

#include "kit/FormWindow.h"
#include "kit/QtText.h"

#include <QPixmap>

namespace kit {

TrayIcon::TrayIcon(FormWindow* window, const runtime::ByteBuffer& iconBytes, const runtime::Text& tip)
    : QObject(window), m_window(window)
{
    QPixmap picture;
    if (!iconBytes.empty())
        picture.loadFromData(iconBytes.data(), static_cast<uint>(iconBytes.size()));
    m_icon.setIcon(QIcon(picture));
    m_icon.setToolTip(ToQString(tip));
    connect(&m_icon, &QSystemTrayIcon::activated, this, &TrayIcon::OnActivated);
    if (QSystemTrayIcon::isSystemTrayAvailable())
        m_icon.show();
}

runtime::Text TrayIcon::Tip() const
{
    return FromQString(m_icon.toolTip());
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
