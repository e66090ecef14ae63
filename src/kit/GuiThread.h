#pragma once

#include <QObject>

#include <functional>

namespace kit {

// True on the thread that runs the application's event loop.
bool OnGuiThread();

// Runs work now when called on the GUI thread; from another thread, queues it to the GUI thread tied to
// context (nothing runs once context is gone) and returns at once.
void RunOnGuiThread(QObject* context, std::function<void()> work);

// Like RunOnGuiThread, but from another thread waits until the work has run (or context is gone).
// Never call it from a thread the GUI thread may be waiting for.
void RunOnGuiThreadAndWait(QObject* context, const std::function<void()>& work);

} // namespace kit
