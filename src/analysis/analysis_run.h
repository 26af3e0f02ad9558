// Running the analysis of a track's audio: planning its sections, handing out and posting the
// blocks, joining the seams, finishing, the progress, the live note check and the partial
// tables.
//
// Not built yet: src/analysis/analysis_stand_ins.cpp defines these until the engine's run lands.
#pragma once

#include <cstdint>

void TLPlanAnalysisSections(uint32_t sampleCount);
bool TLStartHarmonicAnalysis(bool sectionsMode);
// The section index (block number in *block), or -1 when no block is left.
int32_t TLNextSectionBlock(int32_t* block);
void TLPostSectionBlock(uint32_t section, int32_t block);
void TLJoinSectionSeams();
void TLFinishHarmonicAnalysis();
float TLGetAnalysisProgress();

// The track frame at which the analysed range begins (0 for a whole file).
extern int32_t TLAnalysisStartFrame;

void TLCheckNewFrames(int32_t finish, int32_t reset);
void TLAllocPartialTables();
void TLFreePartialTables();
