// Shared set-up of the analysis benchmarks: a mono track of the given rate with the default hop and
// block length, its filter bank and frame-spectrum windows, and one analysis context.
#pragma once

#include "analysis/analysis_context.h"
#include "analysis/analysis_globals.h"
#include "analysis/analysis_setup.h"
#include "analysis/context_setup.h"
#include "analysis/frame/filter_bank.h"
#include "analysis/frame/spectra.h"

// False (and the context left empty) when the context cannot be set up.
inline bool SetUpAnalysisBench(int32_t rate, TLAnalysisContext* ctx) {
  TLResetAnalysisGlobals();
  const int32_t hop = TLDefaultHop(rate);
  const int32_t fpb = TLDefaultFramesPerBlock(static_cast<double>(hop) / rate);
  TLSetupAnalysis(rate, hop, fpb, 20.6f, 20000.0f, 12);
  TLBuildFilterBank();
  TLComputeFrameSpectra(nullptr, 0, 0);
  return TLInitAnalysisContext(ctx);
}

inline void TearDownAnalysisBench(TLAnalysisContext* ctx) {
  TLFreeAnalysisContext(ctx);
  TLFreeFilterBank();
}
