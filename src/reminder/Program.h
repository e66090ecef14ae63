#pragma once

namespace reminder {

// Runs the program from the table's creation to the end of the message loop; always 0.
int ProgramEntry(int argc, char** argv);

} // namespace reminder
