// Ripping jobs: queueing files, resuming, cancelling and removing jobs, and the rip poll.
#pragma once

#include <cstdint>

#include "platform/text/tchar.h"

// Starts one worker process (`veyra-zuriva` in the application's folder, no arguments).
bool TLLaunchZuriva();
// The number of running worker processes.
int32_t TLCountZurivas();
// Force-terminates every running worker process and reaps those this process started.
void TLTerminateZurivas();
// Starts workers up to the number wanted for `unfinished` jobs (none for none; one without
// parallel ripping); false when a launch failed.
bool TLStartZurivas(int32_t unfinished);
// Whether several workers run side by side, each in one thread (`g_TLParallelRipping`).
void SetParallelRipping(bool parallel);
// Thread count: flag 0 the analysis threads, 1 the figure of the time estimate.
int32_t TLGetWorkerCount(int32_t flag);
// Expected ripping time in seconds for a preset's analysis code and mono choice (1 mono, 2 stereo).
int32_t TLEstimateRipSeconds(int32_t analysisCode, int32_t monoChoice);

// For tests: the worker program to start instead of the one next to the application (empty:
// the real one).
void TLSetZurivaProgramForTests(const char* path);

// Start-up: restarts workers for the unfinished jobs of the queue, with a fresh heartbeat.
bool TLResumeRipping();
// Cancels the ripping of rip `rip` (asking first with `ask`); 2 when the user refused.
int32_t TLCancelRip(int32_t rip, bool ask);
// Cancels every unfinished rip and terminates the workers; false when the user refused.
bool TLCancelAllRipping();

// One pass of the rip poll (at most once a second): copies the jobs' progress into the rips,
// marks rips whose jobs have gone unfinished as lost (`kTLRipLost`), settles finished ones,
// posts the open event for the first and starts workers again (`TLStartZurivas`) while jobs
// remain unfinished and fewer workers run than wanted. A damaged queue found by any read since the last pass,
// or a rip lost in this one, is reported once on the main task ("ER_TLripqueuelost"). True when a pass was
// made.
bool TLPollZurivaFiles();
// Creates the poll task (weight 100), which runs `TLPollZurivaFiles` and then redraws the
// view-pages window every 500 ms until it is stopped. Nothing when it runs already.
void TLStartRipPollTask();
// The poll task's entry.
int TLRipPollTask(void* unused);
// Asks the poll task to stop and waits until it has (after the pass under way, if any). For the
// program's end and for tests.
void TLStopRipPollTask();
// True while the poll task runs.
bool TLRipPollTaskRunning();
// Remembers `rip` and posts the program's own event (kind 101) to the main loop.
void TLPostOpenRipEvent(int32_t rip);
// The handler of that event, on the main task: opens the remembered rip's project as the song
// when no track is loaded.
void TLOpenPendingRip();

// True when every rip of the rip list is finished or lost, no finished rip waits to be opened and
// no loss waits to be told (the scripted user's wait for the rips under way).
bool TLRipsSettled();
// True when a rip of the rip list lost its job before it finished.
bool TLRipsLost();

// For tests: the next poll runs whatever time has passed; the pending rip is forgotten; the
// parallel and reduce-threads switches are off.
void TLResetRippingJobsForTests();

// Deletes the files of the "RipWaves" folder that no unfinished job uses. Call it with the queue
// read and locked.
void TLPurgeRipWaves();
// True when an unfinished job uses `path` as its input, or with `byName` an input of the same
// base name as `path` with up to two extensions removed.
bool TLIsQueuedForRipping(const TCHAR* path, bool byName);
