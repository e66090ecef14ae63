#pragma once

#include "kit/WindowRegistry.h"
#include "runtime/Types.h"

#include <cstdint>
#include <optional>

// Notices in self-closing boxes, and the lookup of the program's own top-level windows.
namespace util {

constexpr std::int32_t kDefaultLookupLimitMs = 31536000; // 365 days
constexpr std::int32_t kDefaultNoticeTimeoutMs = 5000;

std::int64_t CurrentProcessId();

// Shows `text` in an OK box that closes itself after the time-out; returns 0 for OK, 31999 when the box
// closed itself, -1 when no box could be shown. Omitted: style 0, title "友情提醒", time-out 5000 ms, and as
// owner the first visible window of this process at the moment of the call, or none when no window of it
// is visible (the box never waits for a window to appear). A given value is used unchanged, 0 included.
int MessageBoxAutoClose(const runtime::Text& text, std::optional<std::int32_t> style = std::nullopt,
                        const std::optional<runtime::Text>& title = std::nullopt,
                        std::optional<kit::WindowHandle> owner = std::nullopt,
                        std::optional<std::int32_t> timeoutMs = std::nullopt);

// The first visible top-level window of the process in z-order; that window alone decides: it is the
// result when it passes the given filters (its title / class contains them), else the result is 0. Tries
// again until a visible window of the process exists or the time limit (omitted or -1: 365 days) has
// passed, processing the calling thread's messages in between; a limit of 0 returns 0 at once.
kit::WindowHandle FindProcessWindow(std::int64_t processId,
                                    const std::optional<runtime::Text>& titleFilter = std::nullopt,
                                    const std::optional<runtime::Text>& classFilter = std::nullopt,
                                    std::optional<std::int32_t> timeLimitMs = std::nullopt);

// The process that created the window; 0 when the window no longer exists.
std::int64_t WindowProcessId(kit::WindowHandle window);
// The window's title up to its first NUL; "" for no window.
runtime::Text WindowTitleText(kit::WindowHandle window);
// The window's class name cut to its first 49 bytes (never half a character); "" for no window.
runtime::Text WindowClassName(kit::WindowHandle window);

} // namespace util
