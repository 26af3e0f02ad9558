// The engine's way to the ripping worker's processes and to the main task: starting, counting,
// terminating and reaping worker processes, and posting work to the main task. The engine sits
// above the host layer's process and main-loop code (host/worker_processes.h, host/main_loop.h)
// and reaches it through these.
#pragma once

#include <functional>
#include <string>

// Starts `executable` with argv = its leaf name only, in its own session (never through a
// shell). True when it started.
bool Proc_LaunchWorker(const std::string& executable);
// The number of live processes whose executable is `executable`; ended workers of this process
// are reaped first and never counted.
int Proc_CountWorkers(const std::string& executable);
// Kills every process whose executable is `executable` and waits for those this process started.
void Proc_TerminateWorkers(const std::string& executable);
// Collects the exit of every worker this process started that has ended; never waits.
void Proc_ReapWorkers();

// Runs `work` on the main task at the next iteration of the main loop, in the order posted.
// Safe from any thread.
void MainTask_Post(std::function<void()> work);
