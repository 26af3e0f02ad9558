// Frame accessors of the per-worker analysis context.
#include "analysis/analysis_context.h"

#include <algorithm>

// Turns job frame numbers into pointers into the context's flat tables, refusing frames outside
// them. A row starts at (frame - rowFirstFrame) * spectrumSize, so with rowFirstFrame 6, frame 8
// is row 2. The const overloads forward to the mutable ones.
TLBinPeak* TLBinPeakRow(TLAnalysisContext* ctx, int32_t frame) {
  const int32_t row = frame - ctx->rowFirstFrame;
  if (row < 0 || row >= ctx->rowCount) return nullptr;
  return ctx->binPeaks.data() + static_cast<size_t>(row) * ctx->spectrumSize;
}

const TLBinPeak* TLBinPeakRow(const TLAnalysisContext* ctx, int32_t frame) {
  return TLBinPeakRow(const_cast<TLAnalysisContext*>(ctx), frame);
}

TLSpectrumBin* TLSpectrumRow(TLAnalysisContext* ctx, int resolution, int32_t frame) {
  const int32_t row = frame - ctx->rowFirstFrame;
  if (row < 0 || row >= ctx->rowCount) return nullptr;
  // Resolution 2 selects the second table; every other value falls back to the first.
  TLZeroedVector<TLSpectrumBin>& table = resolution == 2 ? ctx->spectrum2 : ctx->spectrum1;
  return table.data() + static_cast<size_t>(row) * ctx->spectrumSize;
}

const TLSpectrumBin* TLSpectrumRow(const TLAnalysisContext* ctx, int resolution, int32_t frame) {
  return TLSpectrumRow(const_cast<TLAnalysisContext*>(ctx), resolution, frame);
}

TLSpectralPeak* TLPeakList(TLAnalysisContext* ctx, int32_t frame, uint16_t** count) {
  // Must come before the range check, which would reject this frame as index -1.
  if (frame == ctx->firstFrame - 1) {
    *count = &ctx->previousPeakCount;
    return ctx->previousPeaks.data();
  }
  const int32_t index = frame - ctx->firstFrame;
  if (index < 0 || index >= ctx->peakFrames) {
    *count = nullptr;
    return nullptr;
  }
  *count = &ctx->peakCounts[static_cast<size_t>(index)];
  return ctx->peaks.data() + static_cast<size_t>(index) * kTLMaxPeaksPerFrame;
}

const TLSpectralPeak* TLPeakList(const TLAnalysisContext* ctx, int32_t frame, int32_t* count) {
  uint16_t* c = nullptr;
  const TLSpectralPeak* list = TLPeakList(const_cast<TLAnalysisContext*>(ctx), frame, &c);
  *count = c != nullptr ? *c : 0;
  return list;
}

// Closes the gap in place, keeping the order. The next record takes over `index`, so a loop that
// deletes must look at the same index again. An index outside the list changes nothing.
void TLDeletePeak(TLSpectralPeak* list, uint16_t* count, int32_t index) {
  if (index < 0 || index >= *count) return;
  std::move(list + index + 1, list + *count, list + index);
  --*count;
}
