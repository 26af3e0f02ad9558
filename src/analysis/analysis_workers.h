// The analysis worker pool: one job slot per worker thread, the posting of blocks, the block
// worker (frame spectral pass, candidate linking, re-measurement, level attribution, hand-over to
// the next block, commit in block order), the concurrent sections of a whole file, the progress
// and the orderly finish.
//
// Two roads: the sequential road (TLStartHarmonicAnalysis(false), then TLPostNextBlock per block,
// at most two workers) and the concurrent-sections road (TLPlanAnalysisSections,
// TLStartHarmonicAnalysis(true), TLNextSectionBlock / TLPostSectionBlock, TLJoinSectionSeams).
// Both end with TLFinishHarmonicAnalysis.
//
// Shared state lives under one pool lock with a condition variable; every wait also watches
// g_TLStopRequest and whether its section was broken by a dropped block, so a stopped or damaged
// run never hangs a thread. Every worker allocates its per-block storage once, when it starts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "analysis/analysis_run.h"

// Job slot states.
enum TLJobState : uint8_t {
  kTLJobNew = 0,
  kTLJobIdle = 1,
  kTLJobPosted = 2,
  kTLJobWorking = 3,
  kTLJobStopAsked = 4,
  kTLJobExited = 5,
};

// TLGetWorkerCount(0), at least 1, at most 128.
uint32_t TLGetAnalysisCoreCount();

// The memory check of the analysis threads: 2048 MB plus perCoreMB for each core are wanted.
struct TLCoreMemoryCheck {
  int32_t sections = 0;  // the memory-limited section count; 0 = enough memory, no limit
  int32_t needGB = 0;    // for the message: rounded up to a multiple of 4
  int32_t installedGB = 0;
  int32_t percent = 0;  // of the cores that will be used
};
TLCoreMemoryCheck TLCoreMemoryFor(int32_t installedMB, int32_t cores, int32_t perCoreMB);
// Start-up check (and, in the worker's build, one per claimed job with 320 or 460 MB per core):
// with too little memory for every core, lowers g_TLMemorySectionLimit and, with report set,
// tells the user how many of the cores will be used.
void TLCheckCoreMemory(bool report, int32_t perCoreMB = 320);
// Converts the open task's channel buffers of one block to floats and posts them.
bool TLPostAnalysisBlock(int32_t blockStartFrame, int32_t sectionFirstBlock, int32_t block, bool last,
                         int32_t section);
// Posts the next block of the sequential road (block numbers restart at 0 after every
// TLAllocPartialTables).
bool TLPostNextBlock(bool last, int32_t blockStartFrame);
// Stops every worker and waits until each has exited.
void TLStopAnalysisWorkers();
// Worker count and sections of the current run (for tests and tools).
int32_t TLAnalysisWorkerCount();
int32_t TLAnalysisSectionCount();
// The planned sections: [first block, end block) of section i.
bool TLAnalysisSectionRange(int32_t section, int32_t* firstBlock, int32_t* endBlock);
// Blocks dropped by the current run (posted to no worker, or abandoned by one).
int32_t TLDroppedBlockCount();
// Samples the last plan was made for, and analysis starts since the last reset.
uint32_t TLPlannedSampleCount();
int32_t TLAnalysisStartCount();
// Test seam: sees every block as it is posted (section -1 on the sequential road), before any
// worker does; null for none.
using TLPostedBlockObserver = void (*)(int32_t section, int32_t block, const float* samples, size_t count);
void TLSetPostedBlockObserver(TLPostedBlockObserver observer);
// Puts the pool's settings (the residual band pass on), counters, observer and start frame back
// (tests).
void TLResetAnalysisPoolForTests();
