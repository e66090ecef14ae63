#pragma once

#include <QString>

#include <cstdint>
#include <vector>

class QWidget;

// The program's top-level windows, in z-order, as the desktop routines see them. Safe to query from any
// thread; registration and the properties that touch widgets happen on the GUI thread.
namespace kit {

using WindowHandle = std::uint32_t; // 0 = no window

constexpr std::uint32_t kExStyleTransparent = 0x20;
constexpr std::uint32_t kExStyleLayered = 0x80000;
constexpr std::uint32_t kLayeredColourKey = 1;
constexpr std::uint32_t kLayeredAlpha = 2;

struct LayeredAttributes
{
    std::uint32_t colourKey = 0; // 0x00BBGGRR
    std::uint8_t alpha = 255;
    std::uint32_t flags = 0; // kLayeredColourKey | kLayeredAlpha
};

struct WindowInfo
{
    WindowHandle handle = 0;
    bool visible = false;
    QString title;
    QString className;
    std::int64_t processId = 0;
    std::uint32_t extendedStyle = 0;
    LayeredAttributes layered;
};

// Registers a top-level window (GUI thread); it leaves the registry when the widget is destroyed.
// The registry follows its title, visibility and stacking by watching the widget's events.
WindowHandle RegisterWindow(QWidget* window, const QString& className);

// Handles in z-order, topmost first (what a walk of the desktop's top-level windows sees).
std::vector<WindowHandle> WindowsInZOrder();
bool IsWindowHandle(WindowHandle handle);
bool WindowInfoOf(WindowHandle handle, WindowInfo* info); // false when the handle names no window

// GUI thread only.
QWidget* WidgetOf(WindowHandle handle);
WindowHandle HandleOf(const QWidget* window);

// Extended style bits and layered attributes; setting the attributes applies opacity and colour key to
// the widget (the skin window paints key-coloured pixels transparent).
std::uint32_t ExtendedStyleOf(WindowHandle handle);
void SetExtendedStyle(WindowHandle handle, std::uint32_t bits);
void SetLayeredAttributes(WindowHandle handle, std::uint32_t colourKey, std::uint8_t alpha, std::uint32_t flags);

} // namespace kit
