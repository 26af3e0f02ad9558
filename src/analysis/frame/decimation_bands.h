// The decimation filter bank as a record: each band's edges, rates, decimation, hops, taps and
// frequency response. The process-wide bank that every worker's measurements read
// (g_TLDecimationBands, declared in analysis_globals.h, defined in decimation_bands.cpp) is
// designed, rebuilt and freed by the filter bank (filter_bank.h); read-only while workers run.
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/frame/spectrum_records.h"

inline constexpr int kTLFilterTaps = 256;
inline constexpr int kTLFilterBlock = 512;

struct TLDecimationBand {
  float effectiveLowEdge = 0.0f;   // Hz: lowest bin frequency with gain >= 0.9999 (0: low-pass)
  float effectiveHighEdge = 0.0f;  // Hz: highest such frequency
  float nominalLowEdge = 0.0f;     // Hz
  float nominalHighEdge = 0.0f;    // Hz
  float stageRate = 0.0f;          // Hz: sample rate / decimation
  float sampleRate = 0.0f;         // Hz
  int32_t decimation = 1;
  int32_t one = 1;
  int32_t stageHop = 0;  // hop / decimation
  int32_t hop = 0;
  int32_t stageTaps = 0;  // 256 / decimation
  int32_t taps = kTLFilterTaps;
  int32_t stageJobSamples = 0;  // job samples / decimation
  int32_t jobSamples = 0;
  std::vector<TLComplex> response;  // 512-point frequency response
};
