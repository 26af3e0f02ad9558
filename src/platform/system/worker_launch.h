// The engine's way to the ripping worker's processes: starting, counting, terminating and reaping
// them. The engine sits above the host layer's process code (host/worker_processes.h) and reaches
// it through these (work posted to the main task goes through platform/tasks/main_queue.h).
#pragma once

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
