// The main queue as the engine reaches it: work posted to the main task and the pumps that run
// what was posted, over the host's main loop (host/main_loop.h). The engine above the platform
// calls these, never the host layer itself.
//
// Global records: none of its own (the host's main context).
#pragma once

#include <functional>

// Runs `work` on the main task at the next iteration of the main loop. Any thread.
void MainQueue_Post(std::function<void()> work);

// Runs everything of the main loop that is ready now, without blocking; how many iterations
// dispatched something. Main task only.
int MainQueue_PumpPending();

// Pumps the main loop until `done()` answers true or `timeoutMs` of real time pass; the last
// `done()`. Main task only.
bool MainQueue_PumpUntil(const std::function<bool()>& done, int timeoutMs);

// Makes the running main loop return. Any thread.
void MainQueue_Quit();
