#pragma once

#include "kit/WindowRegistry.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <atomic>

namespace kit {

class PopupMenu;

// A top-level window of a design: frameless, fixed size, centred on the screen when first shown. Controls
// are placed on the window itself by (left, top, width, height); the skin window (WindowEx) covers it
// whole and draws the face under them.
class FormWindow : public QWidget
{
    Q_OBJECT

  public:
    // Registers the window in the window registry under className.
    FormWindow(const QString& className, int width, int height, QWidget* parent = nullptr);
    ~FormWindow() override;

    WindowHandle Handle() const { return m_handle; }

    // Reparents control onto this window, names it and places it (client coordinates).
    void Place(QWidget* control, const QString& objectName, int left, int top, int width, int height);

    // Colour drawn under the skin; an invalid colour means the system's window colour.
    void SetBackgroundColour(const QColor& colour);
    QColor BackgroundColour() const { return m_background; }

    // Visible property: true shows the window (a minimised one comes back), false hides it.
    bool Visible() const { return isVisible(); }
    void SetVisible(bool visible);
    void setVisible(bool visible) override;

    // Always-on-top property; reads back the last value written. Both may be called from any thread; the
    // window follows on the GUI thread.
    bool AlwaysOnTop() const { return m_alwaysOnTop.load(); }
    void SetAlwaysOnTop(bool onTop);

    // Returns at once; the window is destroyed from the event loop. Raises destroying() (once) and no
    // close events. Repeated calls are harmless.
    void Destroy();
    bool DestroyRequested() const { return m_destroyRequested; }

    // A handler that keeps running across a wait with message processing (and so may see its own window
    // destroyed) holds the window: a destruction carried out meanwhile hides the window and raises
    // destroying() at once, and the window object goes when the last hold is released.
    void Hold() { ++m_holds; }
    void Release();

    // Raised by the design code once the controls exist.
    void RaiseCreated() { emit created(); }

    // Delivers a notification icon event (1 left release, 2 left double click, 3 right release/context).
    void RaiseNotificationIconEvent(int code) { emit notificationIconEvent(code); }

    // The menu of the window's notification icon, set by the design before the icon is added; a tray that
    // opens menus itself is given it with the icon.
    void SetNotificationIconMenu(PopupMenu* menu);
    PopupMenu* NotificationIconMenu() const;

  signals:
    void created();
    // While the window is being destroyed, however that comes about; the controls still exist.
    void destroying();
    void notificationIconEvent(int code);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void RaiseDestroyingOnce();
    void CarryOutDestroy();
    void ApplyAlwaysOnTop(bool onTop);

    WindowHandle m_handle = 0;
    QColor m_background;
    std::atomic<bool> m_alwaysOnTop{false};
    bool m_centred = false;
    bool m_destroyRequested = false;
    bool m_destroyRaised = false;
    int m_holds = 0;
    bool m_deleteOnRelease = false;
    QPointer<PopupMenu> m_notificationIconMenu;
};

} // namespace kit
