#pragma once

namespace reminder {

// Runs the program from the table's creation to the end of the message loop; always 0.
int ProgramEntry(int argc, char** argv);

// The start-up routine run before the main window is loaded; always 0.
int StartupRoutine();
void StartupPlaceholder();

// The steps of ProgramEntry around the message loop (needs a QApplication). StartProgram enters the
// program directory, creates the table, registers its release as the exit routine, runs the start-up
// routine and loads the main window. FinishProgram stops the scan workers, then runs the exit routines.
void StartProgram();
void FinishProgram();

} // namespace reminder
