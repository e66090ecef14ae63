/*
 * Thin wrappers for window layering, thread suspension and COM apartment entry, each passed
 * straight to a kit or platform call.
 */
#include "util/SystemCalls.h"

#include "platform/ComApartment.h"

namespace util {

void SetWindowTransparency(kit::WindowHandle window, int alpha, std::uint32_t colourKey, bool clickThrough)
{
    // Without click-through the style becomes layered alone, dropping any other extended bits.
    const std::uint32_t style =
        clickThrough ? kit::ExtendedStyleOf(window) | kit::kExStyleTransparent | kit::kExStyleLayered
                     : kit::kExStyleLayered;
    kit::SetExtendedStyle(window, style);

    // Only the low byte counts: 300 gives 44.
    const auto alphaByte = static_cast<std::uint8_t>(alpha & 0xFF);
    std::uint32_t flags = kit::kLayeredColourKey | kit::kLayeredAlpha;
    // A zero key means alpha only; otherwise alpha 0 means key only.
    if (colourKey == 0)
        flags = kit::kLayeredAlpha;
    else if (alphaByte == 0)
        flags = kit::kLayeredColourKey;
    kit::SetLayeredAttributes(window, colourKey, alphaByte, flags);
}

std::uint32_t ThreadSuspend(platform::ThreadHandle thread)
{
    return platform::SuspendThread(thread);
}

std::uint32_t ThreadResume(platform::ThreadHandle thread)
{
    return platform::ResumeThread(thread);
}

void ComInitialize()
{
    platform::EnterComApartment();
}

void ComUninitialize()
{
    platform::LeaveComApartment();
}

} // namespace util
