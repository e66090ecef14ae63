#pragma once

// Waiting that keeps the program responsive.
namespace runtime {

// Returns at once for ms <= 0. On the GUI thread it runs a nested event loop until the time is up, so events
// of every window keep being handled (without spinning); on any other thread it sleeps. It returns early
// when the application is told to quit.
void WaitProcessingMessages(int ms);

} // namespace runtime
