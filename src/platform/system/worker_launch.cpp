// The engine's way to the worker processes (worker_launch.h), over the host's process code.
#include "platform/system/worker_launch.h"

#include "host/worker_processes.h"

bool Proc_LaunchWorker(const std::string& executable) { return host::LaunchWorker(executable) > 0; }

int Proc_CountWorkers(const std::string& executable) { return host::CountWorkers(executable); }

void Proc_TerminateWorkers(const std::string& executable) { host::TerminateWorkers(executable); }

void Proc_ReapWorkers() { host::ReapWorkers(); }
