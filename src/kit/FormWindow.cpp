#include "kit/FormWindow.h"

#include "kit/GuiThread.h"
#include "kit/PopupMenu.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>

namespace kit {

FormWindow::FormWindow(const QString& className, int width, int height, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setFixedSize(width, height);
    // Key-coloured pixels of the skin are punched out; this needs a window with an alpha channel.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    m_handle = RegisterWindow(this, className);
}

FormWindow::~FormWindow()
{
    RaiseDestroyingOnce();
}

void FormWindow::RaiseDestroyingOnce()
{
    if (m_destroyRaised)
        return;
    m_destroyRaised = true;
    emit destroying();
}

void FormWindow::Place(QWidget* control, const QString& objectName, int left, int top, int width, int height)
{
    control->setParent(this);
    control->setObjectName(objectName);
    control->setGeometry(left, top, width, height);
    control->show();
}

void FormWindow::SetNotificationIconMenu(PopupMenu* menu)
{
    m_notificationIconMenu = menu;
}

PopupMenu* FormWindow::NotificationIconMenu() const
{
    return m_notificationIconMenu.data();
}

void FormWindow::SetBackgroundColour(const QColor& colour)
{
    m_background = colour;
    update();
}

void FormWindow::SetVisible(bool visible)
{
    // A minimised window is not in view; showing it brings it back (the window manager de-iconifies it).
    if (visible && isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    setVisible(visible);
}

void FormWindow::SetAlwaysOnTop(bool onTop)
{
    m_alwaysOnTop = onTop;
    RunOnGuiThread(this, [this, onTop] { ApplyAlwaysOnTop(onTop); });
}

void FormWindow::ApplyAlwaysOnTop(bool onTop)
{
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop)
        return;
    const bool wasVisible = isVisible();
    const QPoint position = pos();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop); // hides the window
    move(position);
    if (wasVisible)
        show();
}

void FormWindow::Destroy()
{
    if (m_destroyRequested)
        return;
    m_destroyRequested = true;
    QMetaObject::invokeMethod(this, &FormWindow::CarryOutDestroy, Qt::QueuedConnection);
}

void FormWindow::CarryOutDestroy()
{
    if (m_holds > 0) {
        hide();
        RaiseDestroyingOnce();
        m_deleteOnRelease = true;
        return;
    }
    deleteLater();
}

void FormWindow::Release()
{
    if (m_holds > 0 && --m_holds == 0 && m_deleteOnRelease)
        deleteLater();
}

void FormWindow::setVisible(bool visible)
{
    // Centred before the native window exists, so that it is created in place. Moved after it exists but
    // before it is mapped, the window's ConfigureNotify reaches Qt once a window manager has framed it, its
    // frame still at 0,0; Qt keeps that position for good and places pop-ups and boxes in the corner.
    if (visible && !m_centred) {
        m_centred = true;
        if (const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            move(area.center() - QPoint(width() / 2, height() / 2));
        }
    }
    QWidget::setVisible(visible);
    // A window the program shows takes the focus, as a window manager gives it to a new window. Without one,
    // the first click into the window asked for the focus, and the change of focus that came back after the
    // click closed the list the click had opened.
    if (visible)
        activateWindow();
}

void FormWindow::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(),
                     m_background.isValid() ? m_background : palette().color(QPalette::Window));
}

void FormWindow::closeEvent(QCloseEvent* event)
{
    // Closing is destroying; WA_DeleteOnClose carries it out.
    event->accept();
}

} // namespace kit
