// Running the analysis of a track's audio: planning its sections, handing out and posting the
// blocks, joining the seams, finishing, the progress, the live note check and the commit tables.
// The worker pool behind these is in analysis_workers.h, the commit tables in note_commit.h.
#pragma once

#include <cstdint>

// Fills the section table for `sampleCount` samples of the current track.
void TLPlanAnalysisSections(uint32_t sampleCount);
// Sets up the analysis of the current track and starts the workers; false without a usable track.
bool TLStartHarmonicAnalysis(bool sectionsMode);
// The section index (block number in *block), or -1 when no block is left (or a stop is asked).
int32_t TLNextSectionBlock(int32_t* block);
// Posts that block with the samples the open task put into g_TLChannelBlockBuffers.
void TLPostSectionBlock(uint32_t section, int32_t block);
// Joins the notes across the seams of the sections (after the last block).
void TLJoinSectionSeams();
// Waits for the outstanding blocks (unless a stop is asked), stops the workers and frees the run.
void TLFinishHarmonicAnalysis();
// Fraction of the planned blocks posted, 0..1.
float TLGetAnalysisProgress();
// Forgets the plan of the last run (its sections): the progress reads 0 until the next run is
// planned. An open calls it before its task starts, so nothing shows the last file's figure.
void TLClearAnalysisPlan();

// Live refresh test: true when enough new frames arrived (2 s), or on a refresh or reset (a reset
// also sets the note level threshold to `kTLMaskedNoteThreshold`).
bool TLCheckNewFrames(int32_t refresh, int32_t reset);
// The commit tables of the current track: allocated for one block plus its margin.
void TLAllocPartialTables();
void TLFreePartialTables();
