// For tests only: what the temporary analysis stand-ins (analysis_stand_ins.cpp) were given.
// Deleted with them.
#pragma once

#include <cstdint>
#include <vector>

// What the analysis run stand-in was given.
struct TLAnalysisStandInRecord {
  uint32_t plannedSamples = 0;
  int32_t blockCount = 0;  // blocks planned
  int32_t nextBlock = 0;   // next block to hand out
  int32_t postedBlocks = 0;
  bool started = false;
  bool joined = false;
  bool finished = false;
  std::vector<std::vector<int16_t>>
      blocks;  // channel-0 samples of the posted blocks (16-bit), up to 32 Mi samples
};
extern TLAnalysisStandInRecord g_TLAnalysisStandIn;

// Empties the record above and puts the start frame back to 0.
void TLResetAnalysisStandInsForTests();
