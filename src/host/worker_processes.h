// The ripping worker's processes: started from the application's folder, counted through /proc,
// force-terminated, and reaped so that a finished worker never lingers as a zombie (a zombie
// still answers kill(pid, 0) and would keep its jobs claimed).
#pragma once

#include <sys/types.h>

#include <string>

namespace host {

// Starts `executable` with argv = its leaf name only, this process's environment, in its own
// session, through posix_spawn (never a shell). The child's pid, or -1 when it did not start.
pid_t LaunchWorker(const std::string& executable);

// Collects the exit of every worker this process started that has ended; never waits.
void ReapWorkers();

// The number of live processes (this user's or not) whose executable is `executable`; ended
// workers of this process are reaped first and never counted.
int CountWorkers(const std::string& executable);

// Sends SIGKILL to every process whose executable is `executable`, then waits for those this
// process started. The number of processes signalled.
int TerminateWorkers(const std::string& executable);

// A live process of this user and home folder whose executable is `executable` (another
// program's running instance); 0 when there is none.
pid_t FindRunningProcess(const std::string& executable);

// The number of workers this process started and has not reaped yet.
int UnreapedWorkerCount();

}  // namespace host
