#pragma once

class QWidget;

namespace reminder {

// The program's design windows. The message loop ends when the last of them is destroyed, however that
// comes about; hiding a window or closing a message box never ends it.
void TrackProgramWindow(QWidget* window);
int LiveProgramWindows();

// True once the last program window went and the end of the message loop was asked for.
bool MessageLoopEndRequested();
void ResetProgramWindowsForTesting();

} // namespace reminder
