/*
 * Checks whether the caller is on the application's thread, and either runs work there at once or
 * hands it to the event loop through a queued or blocking queued call on context.
 */
#include "kit/GuiThread.h"

#include <QCoreApplication>
#include <QThread>

namespace kit {

bool OnGuiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    // Before an application object exists, every thread counts as the GUI thread, so work runs at
    // once.
    return !app || QThread::currentThread() == app->thread();
}

void RunOnGuiThread(QObject* context, std::function<void()> work)
{
    if (OnGuiThread()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
}

void RunOnGuiThreadAndWait(QObject* context, const std::function<void()>& work)
{
    if (OnGuiThread()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(context, work, Qt::BlockingQueuedConnection);
}

} // namespace kit
