// Harmonic-in-noise table: a steady time-domain measurement per band bin and frame, then a
// noise-floor estimate from neighbouring bins and frames.
#include "analysis/harmonic_in_noise.h"

#include <algorithm>
#include <functional>

#include "analysis/analysis_context.h"
#include "analysis/analysis_globals.h"
#include "analysis/spectra.h"
#include "song/note_analysis.h"

// Measures the sinusoid amplitude at the band table's bin frequencies, frame by frame, and answers
// level queries from the result. TLBuildNoiseTable fills the rows through TLMeasureNoiseProbe and,
// on request, lets Smooth turn the amplitudes into a floor estimate; TLNoiseLevelNear reads the
// finished rows, so the table must be built first. Rows of kTLNoiseSlots lie back to back in
// ctx->noise, beginning g_TLHarmonicInNoiseSearchBlocks frames before firstFrame, with the used
// slots of each row in noiseCounts. A probe window spans two hops centred on the frame's own hop:
// with hop 256, frame 10 covers samples 2432 to 2944.
bool TLMeasureNoiseProbe(const TLSignalBank& bank, int32_t frame, TLSinusoidProbe& probe, float freqHz) {
  const TLAnalysisParams& a = g_TLAnalysis;
  const double rate = a.sampleRate;
  const int32_t length = static_cast<int32_t>(rate / (rate / (2.0 * a.hop)) + 0.5001);
  probe = TLSinusoidProbe{};
  probe.band = -1;
  probe.segmentStart = frame * a.hop + a.hop / 2 - length / 2;
  probe.segmentEnd = probe.segmentStart + length;
  probe.frequency = freqHz;
  return TLMeasureSinusoid(bank, frame, probe, false, false, false).measured;
}

namespace {

struct TableRange {
  int32_t first = 0;  // frame of table index 0
  int32_t last = 0;   // last frame built (inclusive)
};

// The context's frames widened by m on both sides, so the smoothing has neighbours at the block
// edges. Table index 0 is therefore firstFrame - m, not firstFrame.
TableRange NoiseRange(const TLAnalysisContext* ctx) {
  const int32_t m = g_TLHarmonicInNoiseSearchBlocks;
  return TableRange{ctx->firstFrame - m, ctx->endFrame + m - 1};
}

// There is no bounds check: the frame must lie inside NoiseRange and the table must hold that many
// rows.
TLNoiseProbe* Slots(TLAnalysisContext* ctx, int32_t frame) {
  const int32_t index = frame - NoiseRange(ctx).first;
  return ctx->noise.data() + static_cast<size_t>(index) * kTLNoiseSlots;
}

// The mean of the n = count / 3 values at positions start .. start + n - 1 of the values sorted in
// descending order: only those positions are put in place (partial selection, not a full sort).
float Estimate(float* values, int count, float freqHz) {
  if (count <= 2) return 0.0f;
  const int n = count / 3;
  if (n == 0) return 0.0f;
  // Up to 3000 Hz the lowest third is averaged, above it a band nearer the middle. With 21 values
  // n is 7: positions 14 to 20 at low frequencies, 4 to 10 at high ones.
  const int start = freqHz > 3000.0f ? (count - n) / 3 : count - n;
  std::nth_element(values, values + start, values + count, std::greater<float>());
  // The first selection leaves everything after start unordered, so a second one brings the next n
  // values to the front of that tail. When the lowest third is wanted the tail is exactly n long
  // and needs no further selection.
  if (start + n < count)
    std::nth_element(values + start, values + start + n, values + count, std::greater<float>());
  double sum = 0.0;
  for (int i = start; i < start + n; ++i) sum += values[i];
  return static_cast<float>(sum / n);
}

// Estimates read the snapshot in noiseCopy, because amplitudeLeft is overwritten while the passes
// run. Only the neighbour comparison uses the evolving values.
void Smooth(TLAnalysisContext* ctx, const TableRange& range) {
  const int32_t m = g_TLHarmonicInNoiseSearchBlocks;
  const int32_t frames = range.last - range.first + 1;
  for (int32_t i = 0; i < frames; ++i) {
    const TLNoiseProbe* slots = ctx->noise.data() + static_cast<size_t>(i) * kTLNoiseSlots;
    float* copy = ctx->noiseCopy.data() + static_cast<size_t>(i) * kTLNoiseSlots;
    for (int j = 0; j < ctx->noiseCounts[i]; ++j) copy[j] = slots[j].amplitudeLeft;
  }
  float* gather = ctx->noiseGather.data();
  const int32_t capacity = static_cast<int32_t>(ctx->noiseGather.size());
  auto estimateFor = [&](int32_t t, int j, int32_t lo, int32_t hi) {
    lo = std::max(lo, range.first);
    hi = std::min(hi, range.last);
    const int32_t countT = ctx->noiseCounts[t - range.first];
    int32_t count = 0;
    for (int32_t g = lo; g <= hi; ++g) {
      const int32_t gi = g - range.first;
      const float* copy = ctx->noiseCopy.data() + static_cast<size_t>(gi) * kTLNoiseSlots;
      // Up to three bins on either side are gathered, limited to slots that exist in both frames.
      // At the table's edge frames the time span shrinks instead of wrapping.
      const int32_t last = std::min<int32_t>(std::min<int32_t>(countT, ctx->noiseCounts[gi]) - 1, j + 3);
      for (int32_t s = std::max(j - 3, 0); s <= last && count < capacity; ++s) {
        gather[count++] = copy[s];
      }
    }
    return Estimate(gather, count, Slots(ctx, t)[j].frequency);
  };
  for (int32_t pass = 0; pass <= 2 * m; ++pass) {
    if (pass == 0) {
      for (int32_t t = range.first; t <= range.last; ++t) {
        TLNoiseProbe* slots = Slots(ctx, t);
        for (int j = 0; j < ctx->noiseCounts[t - range.first]; ++j) {
          slots[j].amplitudeLeft = estimateFor(t, j, t - m, t + m);
        }
      }
    } else if (pass % 2 == 1) {
      // Walking upwards while reading t + 1 means the neighbour has not been touched in this pass
      // yet, so a level travels one frame per pass. The max lets a value rise but never fall, and
      // the min stops it exceeding either the forward estimate or the neighbour.
      for (int32_t t = range.first; t <= range.last - 1; ++t) {
        TLNoiseProbe* slots = Slots(ctx, t);
        const TLNoiseProbe* next = Slots(ctx, t + 1);
        const int nextCount = ctx->noiseCounts[t + 1 - range.first];
        for (int j = 0; j < ctx->noiseCounts[t - range.first]; ++j) {
          const float neighbour = j < nextCount ? next[j].amplitudeLeft : 0.0f;
          slots[j].amplitudeLeft =
              std::max(slots[j].amplitudeLeft, std::min(estimateFor(t, j, t, t + m), neighbour));
        }
      }
    } else {
      // Mirror of the odd pass: walking downwards keeps t - 1 unmodified until it has been read.
      for (int32_t t = range.last; t >= range.first + 1; --t) {
        TLNoiseProbe* slots = Slots(ctx, t);
        const TLNoiseProbe* prev = Slots(ctx, t - 1);
        const int prevCount = ctx->noiseCounts[t - 1 - range.first];
        for (int j = 0; j < ctx->noiseCounts[t - range.first]; ++j) {
          const float neighbour = j < prevCount ? prev[j].amplitudeLeft : 0.0f;
          slots[j].amplitudeLeft =
              std::max(slots[j].amplitudeLeft, std::min(estimateFor(t, j, t - m, t), neighbour));
        }
      }
    }
  }
}

}  // namespace

// Leaves the table untouched when the range needs more rows than noiseFrames.
void TLBuildNoiseTable(TLAnalysisContext* ctx, bool smooth) {
  const TableRange range = NoiseRange(ctx);
  if (range.last - range.first + 1 > ctx->noiseFrames) return;
  for (int32_t t = range.first; t <= range.last; ++t) {
    TLNoiseProbe* slots = Slots(ctx, t);
    int count = 0;
    for (const TLFrequencyBand& band : g_TLBandTable) {
      if (band.binCount == 0 || count >= kTLNoiseSlots) break;
      const double width = (band.highEdge - band.lowEdge) / band.binCount;
      for (int k = 1; k <= band.binCount && count < kTLNoiseSlots; ++k) {
        // Bins sit at the lower edge of their share of the band: 100 to 200 Hz with 4 bins gives
        // 100, 125, 150 and 175 Hz.
        const float freq = static_cast<float>(band.lowEdge + (k - 1) * width);
        TLSinusoidProbe probe;
        TLMeasureNoiseProbe(ctx->bank, t, probe, freq);
        TLNoiseProbe& slot = slots[count++];
        slot = TLNoiseProbe{};
        slot.frequency = slot.frequencyAgain = freq;
        // All three start equal, but smoothing rewrites only amplitudeLeft; level keeps the
        // measured amplitude.
        slot.level = slot.amplitudeLeft = slot.amplitudeRight = static_cast<float>(probe.amplitude);
        slot.phaseLeft = slot.phaseRight = probe.phase;
        TLPackPhasePair(&slot.phasePair, probe.phase, probe.phase);
        slot.valid = 1;
        slot.pan = 0;
        slot.bandId = static_cast<uint8_t>(band.id & 0xFF);
      }
    }
    ctx->noiseCounts[t - range.first] = static_cast<uint16_t>(count);
  }
  // The smoothing runs 2m + 1 passes over a margin of m frames, so the margin always covers
  // half the passes.
  if (smooth) Smooth(ctx, range);
}

// Gives 0 for a frame outside the queried range or without slots, and -1 when the frame has slots
// but none within reach of freqHz.
float TLNoiseLevelNear(const TLAnalysisContext* ctx, int32_t frame, float freqHz) {
  const int32_t m = g_TLHarmonicInNoiseSearchBlocks;
  const int32_t first = ctx->firstFrame - m;
  const int32_t index = frame - first;
  if (frame < ctx->firstFrame || frame >= ctx->endFrame + g_TLAnalysis.lookAheadFrames || index < 0 ||
      index >= ctx->noiseFrames) {
    return 0.0f;
  }
  const int count = ctx->noiseCounts[static_cast<size_t>(index)];
  if (count == 0) return 0.0f;
  const TLNoiseProbe* slots = ctx->noise.data() + static_cast<size_t>(index) * kTLNoiseSlots;
  float below = -1.0f;
  float above = -1.0f;
  for (int j = 0; j < count; ++j) {
    const TLFrequencyBand* band = TLFindBand(slots[j].bandId);
    if (band == nullptr || band->binCount <= 0) continue;
    const float w = (band->highEdge - band->lowEdge) / band->binCount;
    // Stopping here relies on slots being stored in ascending frequency.
    if (slots[j].frequency - 1.5f * w > freqHz) break;
    if (slots[j].frequency + 1.5f * w < freqHz) continue;
    if (slots[j].frequency < freqHz + 0.75f * w) {
      below = below < 0.0f ? slots[j].level : std::min(below, slots[j].level);
    }
    if (slots[j].frequency > freqHz - 0.75f * w) {
      above = above < 0.0f ? slots[j].level : std::min(above, slots[j].level);
    }
  }
  // Each side contributes its minimum, and the larger one wins. For 1000 Hz and width 20, levels
  // 5, 9 and 3 at 980, 1000 and 1020 Hz give 5 below and 3 above, so the result is 5.
  return std::max(below, above);
}
