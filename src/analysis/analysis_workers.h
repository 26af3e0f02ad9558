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

// One section's counters (under the pool lock while a run uses them).
struct TLBlockCounter {
  int32_t firstBlock = 0;  // the lead-in block, except for section 0
  int32_t endBlock = 0;    // exclusive
  int32_t nextToPost = 0;
  int32_t nextToCommit = 0;
  int32_t inFlight = 0;  // posted and not yet committed
  bool broken = false;   // a block of the section was dropped: its successors give up
  // Measured for the balance of the sections: thread CPU seconds of the section's blocks, and the
  // seconds from the start of the run to its last commit.
  double cpuSeconds = 0.0;
  double finishSeconds = 0.0;
};

// Divides `blocks` blocks among at most `threads` sections (at most 128) and returns the section
// count; section i gets [firstBlock, endBlock) in out[i] with its counters at its first block.
// Every section after the first starts with a lead-in block (the previous section's last), which
// costs as much as any other: the blocks are shared so that each section's whole work, lead-in
// included, differs by at most one block. No blocks: one empty section.
//
// The lead-in is a whole block because both of its halves carry the seam: its second half is
// committed by the section's first block (the seam lies half a block before the lead-in's end, as
// a block's commit trails its analysis by half a block), and its first half warms up the search
// history and the partial tracks before those committed frames. Measured on the benchmark's
// eight-section runs, a lead-in cut to its last 48 or 56 frames (of 64), or a seam moved 8 to 16
// frames later, changed notes at the seams (up to 0.17 onset+offset F on a piece, always worse
// on the mean).
int32_t TLPlanSectionBlocks(int32_t blocks, int32_t threads, TLBlockCounter* out);

// The section whose next block is to be posted, or -1 when none may take one now (*waiting then
// says whether a section with blocks left has them all in flight). A section below the in-flight
// limit `jobsPerSection` is taken first, the larger first, the lower index on equal size. When
// none is and `workerIdle` says a worker has nothing to do, a section that is behind (the most
// blocks left to post) may take a second block in flight.
int32_t TLChooseSectionToPost(const TLBlockCounter* sections, int32_t count, int32_t jobsPerSection,
                              bool workerIdle, bool* waiting);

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
// Blocks of the current run posted as a section's second block in flight.
int32_t TLSecondBlocksPosted();
// Samples the last plan was made for, and analysis starts since the last reset.
uint32_t TLPlannedSampleCount();
int32_t TLAnalysisStartCount();
// Test seam: sees every block as it is posted (section -1 on the sequential road), before any
// worker does; null for none.
using TLPostedBlockObserver = void (*)(int32_t section, int32_t block, const float* samples, size_t count);
void TLSetPostedBlockObserver(TLPostedBlockObserver observer);
// The user's maximum-notes option word (`g_TLMaxNotesMode`) and the limit of the notes each
// start maps from it (`g_TLMaxNotesCap`).
void TLSetMaxNotesOption(uint16_t mode, int16_t cap);
// Puts the pool's settings (the residual band pass on), counters, observer and start frame back
// (tests).
void TLResetAnalysisPoolForTests();
