#include "kit/WindowRegistry.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QWidget>

#include <unistd.h>

#include <algorithm>
#include <mutex>

namespace kit {
namespace {

struct Entry
{
    WindowInfo info;
    QPointer<QWidget> widget; // dereferenced on the GUI thread only
};

// Topmost first. Every access holds the mutex; readers on other threads get copies.
struct Registry
{
    std::mutex mutex;
    std::vector<Entry> entries;
    WindowHandle nextHandle = 1;
};

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

// Runs `change` on the entry of `handle` under the lock; false when the handle names no window.
template <typename Change> bool WithEntry(WindowHandle handle, Change change)
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    auto it = std::find_if(registry.entries.begin(), registry.entries.end(),
                           [handle](const Entry& entry) { return entry.info.handle == handle; });
    if (it == registry.entries.end())
        return false;
    change(*it);
    return true;
}

void MoveToTop(WindowHandle handle)
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    auto it = std::find_if(registry.entries.begin(), registry.entries.end(),
                           [handle](const Entry& entry) { return entry.info.handle == handle; });
    if (it != registry.entries.end())
        std::rotate(registry.entries.begin(), it, it + 1);
}

void Forget(WindowHandle handle)
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    std::erase_if(registry.entries, [handle](const Entry& entry) { return entry.info.handle == handle; });
}

bool OnGuiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

// Follows the registered widgets' visibility, title and stacking.
class WindowWatcher : public QObject
{
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        const WindowHandle handle = widget != nullptr ? HandleOf(widget) : 0;
        if (handle == 0)
            return false;
        switch (event->type()) {
        case QEvent::Show:
            WithEntry(handle, [](Entry& entry) { entry.info.visible = true; });
            MoveToTop(handle); // a window that is shown comes up on top, as on the desktop
            break;
        case QEvent::Hide:
            WithEntry(handle, [](Entry& entry) { entry.info.visible = false; });
            break;
        case QEvent::WindowTitleChange: {
            const QString title = widget->windowTitle();
            WithEntry(handle, [&title](Entry& entry) { entry.info.title = title; });
            break;
        }
        case QEvent::WindowActivate:
        case QEvent::ZOrderChange:
            MoveToTop(handle);
            break;
        default:
            break;
        }
        return false;
    }
};

// Lives on the GUI thread as a child of the application, so it goes when the application goes.
WindowWatcher* Watcher()
{
    static QPointer<WindowWatcher> watcher;
    if (watcher.isNull())
        watcher = new WindowWatcher(QCoreApplication::instance());
    return watcher.data();
}

// Click-through needs the window system's input transparency; changing that flag re-creates the native
// window, which hides it, so a visible window is shown again.
void ApplyClickThrough(QWidget* widget, std::uint32_t bits)
{
    const bool wanted = (bits & kExStyleTransparent) != 0 && (bits & kExStyleLayered) != 0;
    if (widget->windowFlags().testFlag(Qt::WindowTransparentForInput) == wanted)
        return;
    const bool wasVisible = widget->isVisible();
    widget->setWindowFlag(Qt::WindowTransparentForInput, wanted);
    if (wasVisible)
        widget->show();
}

void ApplyLayered(QWidget* widget, const LayeredAttributes& attributes)
{
    const bool alpha = (attributes.flags & kLayeredAlpha) != 0;
    widget->setWindowOpacity(alpha ? attributes.alpha / 255.0 : 1.0);
    widget->update(); // the skin repaints with the colour key
}

// Widget work happens on the GUI thread; a call from elsewhere is handed over and looks the widget up
// again when it runs, so a window destroyed in between is simply skipped.
template <typename Apply> void OnWidget(WindowHandle handle, Apply apply)
{
    if (OnGuiThread()) {
        if (QWidget* widget = WidgetOf(handle))
            apply(widget);
        return;
    }
    if (QCoreApplication::instance() == nullptr)
        return;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [handle, apply] {
            if (QWidget* widget = WidgetOf(handle))
                apply(widget);
        },
        Qt::QueuedConnection);
}

} // namespace

WindowHandle RegisterWindow(QWidget* window, const QString& className)
{
    if (window == nullptr)
        return 0;
    if (const WindowHandle existing = HandleOf(window); existing != 0)
        return existing;

    Registry& registry = TheRegistry();
    WindowHandle handle = 0;
    {
        std::lock_guard lock(registry.mutex);
        handle = registry.nextHandle++;
        Entry entry;
        entry.info.handle = handle;
        entry.info.visible = window->isVisible();
        entry.info.title = window->windowTitle();
        entry.info.className = className;
        entry.info.processId = static_cast<std::int64_t>(getpid());
        entry.widget = window;
        // A new window is created on top of the others.
        registry.entries.insert(registry.entries.begin(), std::move(entry));
    }
    WindowWatcher* watcher = Watcher();
    window->installEventFilter(watcher);
    QObject::connect(window, &QObject::destroyed, watcher, [handle] { Forget(handle); });
    return handle;
}

std::vector<WindowHandle> WindowsInZOrder()
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    std::vector<WindowHandle> handles;
    handles.reserve(registry.entries.size());
    for (const Entry& entry : registry.entries)
        handles.push_back(entry.info.handle);
    return handles;
}

bool IsWindowHandle(WindowHandle handle)
{
    return handle != 0 && WithEntry(handle, [](Entry&) {});
}

bool WindowInfoOf(WindowHandle handle, WindowInfo* info)
{
    return handle != 0 && WithEntry(handle, [info](Entry& entry) {
               if (info != nullptr)
                   *info = entry.info;
           });
}

QWidget* WidgetOf(WindowHandle handle)
{
    QWidget* widget = nullptr;
    if (handle != 0)
        WithEntry(handle, [&widget](Entry& entry) { widget = entry.widget.data(); });
    return widget;
}

WindowHandle HandleOf(const QWidget* window)
{
    if (window == nullptr)
        return 0;
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    for (const Entry& entry : registry.entries) {
        if (entry.widget.data() == window)
            return entry.info.handle;
    }
    return 0;
}

std::uint32_t ExtendedStyleOf(WindowHandle handle)
{
    std::uint32_t bits = 0;
    WithEntry(handle, [&bits](Entry& entry) { bits = entry.info.extendedStyle; });
    return bits;
}

void SetExtendedStyle(WindowHandle handle, std::uint32_t bits)
{
    if (!WithEntry(handle, [bits](Entry& entry) { entry.info.extendedStyle = bits; }))
        return;
    OnWidget(handle, [bits](QWidget* widget) { ApplyClickThrough(widget, bits); });
}

void SetLayeredAttributes(WindowHandle handle, std::uint32_t colourKey, std::uint8_t alpha,
                          std::uint32_t flags)
{
    LayeredAttributes attributes;
    attributes.colourKey = colourKey;
    attributes.alpha = alpha;
    attributes.flags = flags;
    if (!WithEntry(handle, [&attributes](Entry& entry) { entry.info.layered = attributes; }))
        return;
    OnWidget(handle, [attributes](QWidget* widget) { ApplyLayered(widget, attributes); });
}

} // namespace kit
