#pragma once

#include "reminder/AppState.h"
#include "reminder/Program.h"
#include "reminder/ProgramWindows.h"
#include "reminder/ScanWorker.h"

// Ends the running program (its scan workers first) and starts it afresh, as the benchmarks need a clean
// main window for each measurement.
inline void RestartProgram()
{
    reminder::StopScanWorker();
    reminder::FinishProgram();
    reminder::ResetAppState();
    reminder::ResetProgramWindowsForTesting();
    reminder::StartProgram();
}
