// Creation and job loading of the per-worker analysis context.
#include "analysis/context_setup.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "analysis/analysis_context.h"
#include "analysis/analysis_globals.h"
#include "analysis/candidates/candidate_types.h"
#include "analysis/frame/filter_bank.h"
#include "analysis/frame/spectra.h"

namespace {

// Sizes a worker's context from g_TLAnalysis and the decimation bands, then refills it for each
// job. The band list must be built before TLInitAnalysisContext, because the stage buffers are
// counted and sized from it. TLLoadJob overwrites those buffers in place, has the bands split,
// resets cache states and counts, and turns the last job's hand-over into this job's
// previous-block input. The context's bank holds raw pointers into its own sample vectors, so
// resizing one of them later would leave a dangling pointer.
bool Allocate(TLAnalysisContext* ctx) {
  const TLAnalysisParams& a = g_TLAnalysis;
  const int32_t n = a.spectrumSize;
  const int32_t lead = a.spectrumLeadInFrames;
  ctx->spectrumSize = n;
  ctx->firstFrame = a.leadFrames;
  ctx->endFrame = a.leadFrames + a.framesPerBlock;
  ctx->rowFirstFrame = ctx->firstFrame - lead;
  // With lead 2, 10 frames per block and a tail of 3 this is 17 rows, exactly the frames for which
  // TLFramePass computes spectra.
  ctx->rowCount = 2 * lead + a.framesPerBlock + a.tailFrames;
  const size_t cells = static_cast<size_t>(ctx->rowCount) * n;
  TLAssignZeroed(ctx->binPeaks, cells);
  TLAssignZeroed(ctx->spectrum1, cells);
  TLAssignZeroed(ctx->spectrum2, cells);
  for (int res = 0; res < 3; ++res) {
    const TLSpectralLayout layout = TLGetSpectralLayout(res);
    ctx->workReal[res].assign(static_cast<size_t>(4 * n), 0.0);
    ctx->workComplex[res].assign(static_cast<size_t>(4 * n), TLComplex{});
    TLSpectrumCache& cache = ctx->caches[res];
    cache = TLSpectrumCache{};
    if (res == 0) continue;  // the frame spectra use resolutions 1 and 2 only
    cache.windowLength = layout.windowLength;
    cache.rows = ctx->rowCount / std::max(1, a.spectralStepFrames) + 2;
    TLAssignZeroed(cache.values, static_cast<size_t>(cache.rows) * cache.windowLength);
    cache.state.assign(static_cast<size_t>(cache.rows), 0);
  }

  const size_t jobSamples = static_cast<size_t>(a.jobSampleCount);
  ctx->samples.assign(jobSamples, 0.0f);
  ctx->workingSamples.assign(jobSamples, 0.0f);
  ctx->stageSamples.clear();
  for (const TLDecimationBand& band : g_TLDecimationBands) {
    ctx->stageSamples.emplace_back(jobSamples / static_cast<size_t>(band.decimation), 0.0f);
  }
  ctx->bank.buffers.clear();
  ctx->bank.lengths.clear();
  // The order is fixed: full-rate samples at index 0, the stages from index 1, the working copy
  // last.
  ctx->bank.buffers.push_back(ctx->samples.data());
  ctx->bank.lengths.push_back(static_cast<int64_t>(ctx->samples.size()));
  for (std::vector<float>& stage : ctx->stageSamples) {
    ctx->bank.buffers.push_back(stage.data());
    ctx->bank.lengths.push_back(static_cast<int64_t>(stage.size()));
  }
  ctx->bank.buffers.push_back(ctx->workingSamples.data());
  ctx->bank.lengths.push_back(static_cast<int64_t>(ctx->workingSamples.size()));
  ctx->measureScratch = std::make_unique<TLMeasureScratch>();
  ctx->bank.scratch = ctx->measureScratch.get();

  ctx->filterSpectrum.assign(kTLFilterBlock, TLComplex{});
  ctx->filterScratch.assign(kTLFilterBlock, TLComplex{});
  ctx->filterReal.assign(kTLFilterBlock, 0.0);

  ctx->peakFrames = a.framesPerBlock + a.tailFrames;
  TLAssignZeroed(ctx->peaks, static_cast<size_t>(ctx->peakFrames) * kTLMaxPeaksPerFrame);
  ctx->peakCounts.assign(static_cast<size_t>(ctx->peakFrames), 0);

  const int32_t m = g_TLHarmonicInNoiseSearchBlocks;
  // Room for m frames before the block and the larger of m and the look-ahead after it: m = 4, 10
  // frames and a look-ahead of 6 give 20.
  ctx->noiseFrames = m + a.framesPerBlock + std::max(m, a.lookAheadFrames);
  TLAssignZeroed(ctx->noise, static_cast<size_t>(ctx->noiseFrames) * kTLNoiseSlots);
  ctx->noiseCounts.assign(static_cast<size_t>(ctx->noiseFrames), 0);
  TLAssignZeroed(ctx->noiseCopy, ctx->noise.size());
  ctx->noiseGather.assign(static_cast<size_t>(7 * (2 * m + 1)), 0.0f);

  ctx->binOrder.assign(static_cast<size_t>(n), 0);
  ctx->sortStackLow.assign(static_cast<size_t>(n) + 1, 0);
  ctx->sortStackHigh.assign(static_cast<size_t>(n) + 1, 0);

  ctx->previousPeaks.assign(kTLMaxPeaksPerFrame, TLSpectralPeak{});
  ctx->handoverPeaks.assign(kTLMaxPeaksPerFrame, TLSpectralPeak{});
  ctx->previousPeakCount = ctx->handoverPeakCount = 0;
  ctx->previousSaved1.assign(static_cast<size_t>(n), TLSpectrumBin{});
  ctx->previousSaved2.assign(static_cast<size_t>(n), TLSpectrumBin{});
  ctx->handoverSaved1.assign(static_cast<size_t>(n), TLSpectrumBin{});
  ctx->handoverSaved2.assign(static_cast<size_t>(n), TLSpectrumBin{});
  ctx->hasPreviousBlock = false;
  return TLInitCandidateWorkspace(&ctx->candidateSearch);
}

}  // namespace

bool TLInitAnalysisContext(TLAnalysisContext* ctx) {
  const TLAnalysisParams& a = g_TLAnalysis;
  // Checked before allocating, since a negative size would become a huge size_t in Allocate.
  if (a.hop <= 0 || a.spectrumSize <= 0 || a.framesPerBlock <= 0 || a.jobSampleCount <= 0) {
    return false;
  }
  ctx->settings = TLReadAnalysisSettings();
  try {
    return Allocate(ctx);
  } catch (const std::bad_alloc&) {
    // Drops the buffers that were already sized when the allocation threw.
    TLFreeAnalysisContext(ctx);
    return false;
  }
}

void TLFreeAnalysisContext(TLAnalysisContext* ctx) { *ctx = TLAnalysisContext{}; }

void TLLoadJob(TLAnalysisContext* ctx, const float* samples, int64_t count, int32_t blockStartFrame,
               int32_t blockNumber, bool continuesPrevious) {
  const TLAnalysisParams& a = g_TLAnalysis;
  ctx->blockNumber = blockNumber;
  ctx->blockStartFrame = blockStartFrame;
  ctx->firstFrame = a.leadFrames;
  ctx->endFrame = a.leadFrames + a.framesPerBlock;
  // Clamped to the buffer: for 1000 samples, a count of 1200 becomes 1000 and -5 becomes 0.
  const int64_t n = std::min<int64_t>(std::max<int64_t>(0, count), static_cast<int64_t>(ctx->samples.size()));
  // A non-finite sample would turn every spectrum and measurement that reaches it into NaN and
  // so silence whole blocks: it is read as 0.
  std::transform(samples, samples + n, ctx->samples.begin(),
                 [](float v) { return std::isfinite(v) ? v : 0.0f; });
  // Without this a short job would keep the end of the previous job's samples.
  std::fill(ctx->samples.begin() + n, ctx->samples.end(), 0.0f);
  // Must follow the sample copy and the firstFrame and endFrame assignments, all of which it
  // reads.
  TLSplitJobIntoBands(ctx);
  // Only the states are reset; the cached values still hold the previous job's numbers.
  for (TLSpectrumCache& cache : ctx->caches) std::fill(cache.state.begin(), cache.state.end(), 0);
  const int64_t step = std::max(1, a.spectralStepSamples);
  for (TLSpectrumCache& cache : ctx->caches) {
    // First frame 3 with hop 512 and step 256 gives step 6; the cast comes first so that the
    // product is formed in 64 bits.
    cache.firstStep = static_cast<int64_t>(ctx->rowFirstFrame) * a.hop / step;
  }
  std::fill(ctx->peakCounts.begin(), ctx->peakCounts.end(), 0);
  std::fill(ctx->noiseCounts.begin(), ctx->noiseCounts.end(), 0);
  ctx->hasPreviousBlock = continuesPrevious;
  if (continuesPrevious) {
    // Swapping avoids a copy; the old previous buffers become the space for the next hand-over.
    // All these pairs have equal sizes from Allocate.
    std::swap(ctx->previousPeaks, ctx->handoverPeaks);
    ctx->previousPeakCount = ctx->handoverPeakCount;
    std::swap(ctx->previousSaved1, ctx->handoverSaved1);
    std::swap(ctx->previousSaved2, ctx->handoverSaved2);
  } else {
    // A count of 0 is enough to hide old peaks, but the saved bins have no count and must be
    // overwritten.
    ctx->previousPeakCount = 0;
    std::fill(ctx->previousSaved1.begin(), ctx->previousSaved1.end(), TLSpectrumBin{});
    std::fill(ctx->previousSaved2.begin(), ctx->previousSaved2.end(), TLSpectrumBin{});
  }
  // Stays 0 until TLFramePass publishes its last frame, so peaks already consumed are not handed
  // over twice.
  ctx->handoverPeakCount = 0;
}
