#include "reminder/ProgramWindows.h"

#include <QCoreApplication>
#include <QObject>
#include <QWidget>

namespace reminder {

namespace {

int liveWindows = 0;
bool endRequested = false;

} // namespace

void TrackProgramWindow(QWidget* window)
{
    if (!window)
        return;
    ++liveWindows;
    QObject::connect(window, &QObject::destroyed, [] {
        if (--liveWindows > 0)
            return;
        endRequested = true;
        // Does nothing when no loop runs (tests drive the windows without one).
        QCoreApplication::exit(0);
    });
}

int LiveProgramWindows()
{
    return liveWindows;
}

bool MessageLoopEndRequested()
{
    return endRequested;
}

void ResetProgramWindowsForTesting()
{
    endRequested = false;
}

} // namespace reminder
