// Making, freeing and loading the per-worker analysis context (analysis_context.h): sizing every
// member for the current parameters and filter bank, and loading one job's samples into it.
#pragma once

#include <cstdint>

struct TLAnalysisContext;

// Sizes and allocates every member for the current g_TLAnalysis (and filter bank) and reads the
// run's settings (TLReadAnalysisSettings). False on an allocation failure or parameters that cannot
// be analysed (context left empty).
bool TLInitAnalysisContext(TLAnalysisContext* ctx);
void TLFreeAnalysisContext(TLAnalysisContext* ctx);

// Loads one job: copies jobSampleCount samples of channel 0 (zeros past `count`; a NaN or
// infinite sample is read as 0), splits them into the filter bank's bands, clears the spectrum
// caches and the per-frame counts. With continuesPrevious the previous job's hand-over (published
// by its frame pass) becomes this block's input; otherwise the block starts from empty state.
void TLLoadJob(TLAnalysisContext* ctx, const float* samples, int64_t count, int32_t blockStartFrame,
               int32_t blockNumber, bool continuesPrevious);
