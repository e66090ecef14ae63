#pragma once

#include <functional>

// Routines the program wants run at a normal shut-down, after the message loop has ended.
namespace runtime {

void RegisterExitRoutine(std::function<void()> routine);

// Runs every registered routine once, in registration order, and forgets them; routines registered while
// they run are run too. A second call runs only routines registered since the first.
void RunExitRoutines();

} // namespace runtime
