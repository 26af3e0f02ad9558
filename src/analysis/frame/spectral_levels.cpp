// Spectral level near a frequency in a frame, at the right resolution, and the frame and sample
// spans of a measurement window.
#include "analysis/frame/spectral_levels.h"

#include <algorithm>
#include <cmath>

#include "analysis/analysis_context.h"
#include "analysis/analysis_globals.h"
#include "analysis/frame/spectra.h"
#include "song/unit_conversion.h"

namespace {

// Finds the strongest level near a frequency, over one frame or over the frames of its measurement
// window. TLNeighbourLevel either scans the noise probes or rescales the result of
// TLSpectralLevelNear, which clips the frames to the context's region and asks LevelAtResolution
// for the coarse spectrum, the fine one or both. Answers are kept in the queried frame's own
// spectrum row, so the rows must be complete before the first query: a stored answer does not
// follow later changes to the levels.
constexpr double kSqrtHalf = 0.7071067812;

struct FrameSpan {
  int32_t first = 0;
  int32_t last = 0;  // inclusive
};

FrameSpan RegionFrames(const TLAnalysisContext* ctx) {
  const TLAnalysisParams& a = g_TLAnalysis;
  const int32_t m2 = a.regionMarginFrames;
  // The last frame is inclusive: first 100, end 200, tail 10 and margin 5 give 95 to 214.
  return FrameSpan{ctx->firstFrame - m2, ctx->endFrame + a.tailFrames + m2 - 1};
}

float LevelAtResolution(const TLAnalysisContext* ctx, int32_t t, int kind, float freqHz, int res,
                        const FrameSpan& frames) {
  const TLAnalysisParams& a = g_TLAnalysis;
  const int32_t k = a.binsUsed;
  const double bw = res == 1 ? a.binWidth : a.binWidth / 2.0;
  // Nearest entry, where entry e stands for bin e + 1: 200 Hz with 4 Hz bins is bin 50, entry 49.
  const int32_t e = static_cast<int32_t>(freqHz / bw - 1.0 + 0.5001);
  if (e < 0 || e >= k) return 0.0f;
  const FrameSpan prepared = RegionFrames(ctx);
  const bool cacheable = t >= prepared.first && t <= prepared.last;
  // The per-bin cache is a memo of this query on the worker's own context.
  TLSpectrumBin* own = cacheable ? const_cast<TLSpectrumBin*>(TLSpectrumRow(ctx, res, t)) : nullptr;
  // A negative value means not yet computed, while 0 is a valid stored answer. Frequencies that
  // round to the same bin share the first one's answer.
  if (own != nullptr && own[e].nearCache[kind] >= 0.0f) return own[e].nearCache[kind];
  const int32_t r = static_cast<int32_t>(180.0 / bw + 0.5001);
  const double ownGain = DbToGain(15);
  double best = 0.0;
  for (int32_t f = frames.first; f <= frames.last; ++f) {
    const TLSpectrumBin* bins = TLSpectrumRow(ctx, res, f);
    if (bins == nullptr) continue;
    const double gain = f == t ? ownGain : 1.0;
    for (int32_t i = std::max(0, e - r); i <= std::min(k - 1, e + r); ++i) {
      const TLSpectrumBin& b = bins[i];
      // At the fine resolution a bin counts only if its region includes the queried bin.
      if (res == 2 && !(b.regionFirst <= e && e <= b.regionLast)) continue;
      const double level = (kind > 2 ? b.level : b.noiseLevel) * gain;
      best = std::max(best, level);
    }
  }
  if (own != nullptr) own[e].nearCache[kind] = static_cast<float>(best);
  return static_cast<float>(best);
}

TLFrameRange WindowFrames(int32_t frame, bool shortForm, float freqHz) {
  const TLSegment window = TLWindowSegment(frame, shortForm, freqHz);
  return TLSamplesToFrames(window.start, window.end);
}

}  // namespace

TLFrameRange TLSamplesToFrames(int64_t start, int64_t end) {
  const int64_t hop = g_TLAnalysis.hop;
  start = std::max<int64_t>(0, start);
  end = std::max<int64_t>(0, end);
  // Start rounds down and end rounds up, so partly covered frames count: hop 100 and samples 250
  // to 410 give frames 2 to 4, with end 5.
  return TLFrameRange{static_cast<int32_t>(start / hop), static_cast<int32_t>((end + hop - 1) / hop)};
}

TLSegment TLWindowSegment(int32_t frame, bool shortForm, float freqHz) {
  const int64_t hop = g_TLAnalysis.hop;
  const int64_t w = TLAnalysisWindowLength(shortForm, freqHz);
  TLSegment seg;
  seg.start = static_cast<int32_t>(std::max<int64_t>(0, frame * hop + hop / 2 - w / 2));
  // Taken from the clamped start, so the length stays w: hop 100, frame 0 and w 400 give 0 to 400,
  // not -150 to 250.
  seg.end = static_cast<int32_t>(seg.start + w);
  return seg;
}

float TLSpectralLevelNear(const TLAnalysisContext* ctx, int32_t frame, int group, int kind, float freqHz) {
  (void)group;
  if (ctx->settings.presetTwoNotes || freqHz > 750.0f) return 0.0f;
  if (kind < 0 || kind > 4) return 0.0f;
  FrameSpan frames{frame, frame};
  if (kind != 0 && kind != 4) {
    const TLFrameRange window = WindowFrames(frame, kind == 3, freqHz);
    frames = FrameSpan{window.first, window.end - 1};
  }
  const FrameSpan prepared = RegionFrames(ctx);
  frames.first = std::max(frames.first, prepared.first);
  frames.last = std::min(frames.last, prepared.last);
  if (frames.first > frames.last) return 0.0f;
  float result = 0.0f;
  if (freqHz >= 150.0f) result = std::max(result, LevelAtResolution(ctx, frame, kind, freqHz, 1, frames));
  // From 150 to below 250 Hz, kinds above 1 read both resolutions and the stronger wins; kinds 0
  // and 1 get 0 below 150 Hz.
  if (freqHz < 250.0f && kind > 1) {
    result = std::max(result, LevelAtResolution(ctx, frame, kind, freqHz, 2, frames));
  }
  return result;
}

float TLNeighbourLevel(const TLAnalysisContext* ctx, int32_t frame, int group, int kind, float freqHz) {
  if (ctx->settings.presetTwoNotes) return 0.0f;
  if (ctx->settings.presetMidRange && freqHz > 3000.0f && kind != 0) {
    const int32_t m = g_TLHarmonicInNoiseSearchBlocks;
    const int32_t tableFirst = ctx->firstFrame - m;
    FrameSpan frames{frame, frame};
    if (kind != 4) {
      const TLFrameRange window = WindowFrames(frame, kind == 3, freqHz);
      frames = FrameSpan{window.first, window.end - 1};
    }
    frames.first = std::max(frames.first, tableFirst);
    // Clipping to the table keeps the index below in range; an empty range skips the loop and
    // gives 0.
    frames.last = std::min(frames.last, tableFirst + ctx->noiseFrames - 1);
    float best = 0.0f;
    for (int32_t f = frames.first; f <= frames.last; ++f) {
      const size_t index = static_cast<size_t>(f - tableFirst);
      const TLNoiseProbe* slots = ctx->noise.data() + index * kTLNoiseSlots;
      for (int j = 0; j < ctx->noiseCounts[index]; ++j) {
        // Stopping here relies on the slots being in ascending frequency order.
        if (slots[j].frequency > freqHz + 60.0f) break;
        if (std::fabs(slots[j].frequency - freqHz) <= 60.0f) best = std::max(best, slots[j].amplitudeLeft);
      }
    }
    return best;
  }
  return static_cast<float>(TLSpectralLevelNear(ctx, frame, group, kind, freqHz) /
                            (2.0 * g_TLAnalysis.spectrumSize * kSqrtHalf));
}
