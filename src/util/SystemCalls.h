#pragma once

#include "kit/WindowRegistry.h"
#include "platform/ThreadSuspension.h"

#include <cstdint>

// The program's thin wrappers around window transparency, thread suspension and the COM apartment.
namespace util {

// Makes the window layered with the given opacity (low 8 bits of alpha) and colour key (0x00BBGGRR,
// 0 = none). Without click-through the extended style becomes the layered bit alone; with it the layered
// and transparent bits are added to the window's current style. Flags: colour key 0 -> alpha only;
// else alpha 0 -> colour key only; else both. A handle that names no window changes nothing.
void SetWindowTransparency(kit::WindowHandle window, int alpha = 0, std::uint32_t colourKey = 0,
                           bool clickThrough = false);

// The thread's previous suspend count, or 0xFFFFFFFF when the handle names no thread.
std::uint32_t ThreadSuspend(platform::ThreadHandle thread);
std::uint32_t ThreadResume(platform::ThreadHandle thread);

// Enter / leave the calling thread's COM apartment once.
void ComInitialize();
void ComUninitialize();

} // namespace util
