#include "util/DesktopWindows.h"

#include "kit/QtText.h"
#include "kit/TimedMessageBox.h"
#include "platform/CodePage.h"
#include "runtime/Clock.h"
#include "runtime/TextOps.h"
#include "runtime/Wait.h"

#include <unistd.h>

#include <algorithm>

namespace util {
namespace {

constexpr std::size_t kClassNameBufferSize = 50;
// Pause between two walks over the windows that found none of the process, so the lookup never spins.
constexpr std::int64_t kLookupPauseMs = 10;

// The first visible window of the process in z-order, or 0; one look, no waiting.
kit::WindowHandle FirstVisibleWindowOf(std::int64_t processId)
{
    for (const kit::WindowHandle handle : kit::WindowsInZOrder()) {
        kit::WindowInfo info;
        if (kit::WindowInfoOf(handle, &info) && info.visible && info.processId == processId)
            return handle;
    }
    return 0;
}

bool Contains(const runtime::Text& text, const runtime::Text& filter)
{
    return runtime::FindText(text, filter) != -1;
}

runtime::Text UpToFirstNul(runtime::Text text)
{
    if (const std::size_t nul = text.find('\0'); nul != runtime::Text::npos)
        text.resize(nul);
    return text;
}

// The longest head of at most `limit` bytes that ends on a character boundary.
runtime::Text WholeCharactersWithin(const runtime::Text& text, std::size_t limit)
{
    std::size_t end = 0;
    while (end < text.size()) {
        const std::size_t width =
            static_cast<unsigned char>(text[end]) >= 0x80 && end + 1 < text.size() ? 2 : 1;
        if (end + width > limit)
            break;
        end += width;
    }
    return text.substr(0, end);
}

} // namespace

std::int64_t CurrentProcessId()
{
    return static_cast<std::int64_t>(getpid());
}

int MessageBoxAutoClose(const runtime::Text& text, std::optional<std::int32_t> style,
                        const std::optional<runtime::Text>& title, std::optional<kit::WindowHandle> owner,
                        std::optional<std::int32_t> timeoutMs)
{
    // A hidden program (only the tray icon left) must not hold the caller until a window shows: the owner
    // is whatever is visible now, else none.
    const kit::WindowHandle ownerWindow = owner ? *owner : FirstVisibleWindowOf(CurrentProcessId());
    const runtime::Text boxTitle = title ? *title : platform::GbkFromUtf8("友情提醒");
    const int result = kit::ShowTimedMessageBox(ownerWindow, kit::ToQString(text), kit::ToQString(boxTitle),
                                                static_cast<std::uint32_t>(style.value_or(0)),
                                                timeoutMs.value_or(kDefaultNoticeTimeoutMs));
    return result - 1;
}

kit::WindowHandle FindProcessWindow(std::int64_t processId, const std::optional<runtime::Text>& titleFilter,
                                    const std::optional<runtime::Text>& classFilter,
                                    std::optional<std::int32_t> timeLimitMs)
{
    const std::int64_t start = runtime::TickCountMs();
    const std::int64_t limit =
        !timeLimitMs || *timeLimitMs == -1 ? std::int64_t{kDefaultLookupLimitMs} : std::int64_t{*timeLimitMs};
    auto elapsed = [start] { return runtime::TickCountMs() - start; };
    auto limitReached = [&] {
        return static_cast<double>(elapsed()) - static_cast<double>(limit) >= -0.0000001;
    };

    for (;;) {
        for (const kit::WindowHandle handle : kit::WindowsInZOrder()) {
            if (limitReached())
                return 0;
            kit::WindowInfo info;
            if (!kit::WindowInfoOf(handle, &info))
                break; // gone during the walk: start again from the top
            if (!info.visible || info.processId != processId)
                continue;
            // The first visible window of the process decides; later ones are never examined.
            const bool titlePasses = !titleFilter || Contains(WindowTitleText(handle), *titleFilter);
            const bool classPasses = !classFilter || Contains(WindowClassName(handle), *classFilter);
            return titlePasses && classPasses ? handle : 0;
        }
        if (limitReached())
            return 0;
        runtime::WaitProcessingMessages(static_cast<int>(std::min(kLookupPauseMs, limit - elapsed())));
    }
}

std::int64_t WindowProcessId(kit::WindowHandle window)
{
    kit::WindowInfo info;
    return kit::WindowInfoOf(window, &info) ? info.processId : 0;
}

runtime::Text WindowTitleText(kit::WindowHandle window)
{
    kit::WindowInfo info;
    if (!kit::WindowInfoOf(window, &info))
        return {};
    return UpToFirstNul(kit::FromQString(info.title));
}

runtime::Text WindowClassName(kit::WindowHandle window)
{
    kit::WindowInfo info;
    if (!kit::WindowInfoOf(window, &info))
        return {};
    return WholeCharactersWithin(UpToFirstNul(kit::FromQString(info.className)), kClassNameBufferSize - 1);
}

} // namespace util
