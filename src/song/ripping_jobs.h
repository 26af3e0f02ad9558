// Ripping jobs: queueing files, resuming, cancelling and removing jobs, and the rip poll.
#pragma once

#include <cstdint>

// Removes the queue entries of rip `rip` (-1: of every rip). False when the rip is finished or
// the queue could not be read.
bool TLRemoveRipJobs(int32_t rip);

// Set by queueing and resuming: several workers run side by side, each in one thread.
extern bool g_TLParallelRipping;
// Whether analysis threads are sized to leave cores free ("FD Zuriva Reduce Threads").
extern bool g_TLReduceThreads;

// Starts one worker process (`veyra-zuriva` in the application's folder, no arguments).
bool TLLaunchZuriva();
// The number of running worker processes.
int32_t TLCountZurivas();
// Force-terminates every running worker process and reaps those this process started.
void TLTerminateZurivas();
// Starts workers up to the number wanted for `unfinished` jobs; false when a launch failed.
bool TLStartZurivas(int32_t unfinished);
// Thread count: flag 0 the analysis threads, 1 the figure of the time estimate.
int32_t TLGetWorkerCount(int32_t flag);
// Expected ripping time in seconds for a preset's analysis code and mono choice (1 mono, 2 stereo).
int32_t TLEstimateRipSeconds(int32_t analysisCode, int32_t monoChoice);

// For tests: the worker program to start instead of the one next to the application (empty:
// the real one).
void TLSetZurivaProgramForTests(const char* path);
