// Harmonic-in-noise table: a steady time-domain measurement per band bin and frame, then a
// noise-floor estimate from neighbouring bins and frames.
#include "analysis/frame/harmonic_in_noise.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>

#include "analysis/analysis_context.h"
#include "analysis/analysis_globals.h"
#include "analysis/frame/sinusoid_correlation.h"
#include "analysis/frame/spectra.h"
#include "song/note_analysis.h"

// Measures how strong a sinusoid would be at each band-table frequency in every frame of a block
// and its margins, and estimates from neighbouring measurements how much of that is noise floor.
// TLBuildNoiseTable lists the frequencies and measures a frame's probes together through one
// transform; a frame whose segment leaves the samples, or a frequency that misses the transform's
// grid, goes through TLMeasureNoiseProbe instead. Smoothing rewrites amplitudeLeft and leaves
// level as measured, which is what TLNoiseLevelNear reads, so the table must be built before that
// lookup. Both sides derive the first table frame from g_TLHarmonicInNoiseSearchBlocks, so it must
// not change between them.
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

// Maps table indexes to frames; with both ends inclusive, the row count is last - first + 1.
struct TableRange {
  int32_t first = 0;  // frame of table index 0
  int32_t last = 0;   // last frame built (inclusive)
};

// Widens the block by m frames on both sides; endFrame is exclusive, hence the - 1. With
// firstFrame 100, endFrame 140 and m = 4 the range is 96 to 143, or 48 rows.
TableRange NoiseRange(const TLAnalysisContext* ctx) {
  const int32_t m = g_TLHarmonicInNoiseSearchBlocks;
  return TableRange{ctx->firstFrame - m, ctx->endFrame + m - 1};
}

// Rows lie back to back with a fixed stride of kTLNoiseSlots, however many slots a frame uses. The
// frame must lie within NoiseRange, since nothing is checked here.
TLNoiseProbe* Slots(TLAnalysisContext* ctx, int32_t frame) {
  const int32_t index = frame - NoiseRange(ctx).first;
  return ctx->noise.data() + static_cast<size_t>(index) * kTLNoiseSlots;
}

// The mean of the n = count / 3 values at positions start .. start + n - 1 of the values sorted in
// descending order. The neighbourhoods hold a few dozen values at most: an insertion sort.
float Estimate(float* values, int count, float freqHz) {
  // Fewer than three values give no third to average, so the estimate is zero.
  if (count <= 2) return 0.0f;
  const int n = count / 3;
  if (n == 0) return 0.0f;
  // Up to 3000 Hz the weakest third is averaged, above it a third nearer the strong end. With
  // count = 21, n is 7: the low case takes positions 14 to 20, the high case starts at (21 - 7) /
  // 3 = 4 and takes 4 to 10.
  const int start = freqHz > 3000.0f ? (count - n) / 3 : count - n;
  for (int i = 1; i < count; ++i) {
    const float v = values[i];
    int j = i;
    for (; j > 0 && values[j - 1] < v; --j) values[j] = values[j - 1];
    values[j] = v;
  }
  double sum = 0.0;
  for (int i = start; i < start + n; ++i) sum += values[i];
  return static_cast<float>(sum / n);
}

// Pass 0 replaces each amplitude by a centred estimate; the 2m passes after it can only raise
// values, alternately drawing on the following and the preceding frame.
void Smooth(TLAnalysisContext* ctx, const TableRange& range) {
  const int32_t m = g_TLHarmonicInNoiseSearchBlocks;
  const int32_t frames = range.last - range.first + 1;
  // The measured amplitudes are set aside first, because every pass overwrites amplitudeLeft while
  // the estimates must keep working from the measurements.
  for (int32_t i = 0; i < frames; ++i) {
    const TLNoiseProbe* slots = ctx->noise.data() + static_cast<size_t>(i) * kTLNoiseSlots;
    float* copy = ctx->noiseCopy.data() + static_cast<size_t>(i) * kTLNoiseSlots;
    for (int j = 0; j < ctx->noiseCounts[i]; ++j) copy[j] = slots[j].amplitudeLeft;
  }
  float* gather = ctx->noiseGather.data();
  const int32_t capacity = static_cast<int32_t>(ctx->noiseGather.size());
  // Gathers slots j - 3 to j + 3 from frames lo to hi, both cut to the table, and estimates from
  // them. With m = 1 a centred call away from the edges gathers 7 x 3 = 21 values. Estimate sorts
  // the gather buffer in place, which is harmless as it is refilled on each call.
  auto estimateFor = [&](int32_t t, int j, int32_t lo, int32_t hi) {
    lo = std::max(lo, range.first);
    hi = std::min(hi, range.last);
    const int32_t countT = ctx->noiseCounts[t - range.first];
    int32_t count = 0;
    for (int32_t g = lo; g <= hi; ++g) {
      const int32_t gi = g - range.first;
      const float* copy = ctx->noiseCopy.data() + static_cast<size_t>(gi) * kTLNoiseSlots;
      // The smaller of the two frames' counts bounds the window, so no slot beyond either frame's
      // filled part is read.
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
      // Going upwards means frame t + 1 still holds its value from the previous pass, so a level
      // travels one frame towards the start per pass. The last frame has no successor and is left
      // alone.
      for (int32_t t = range.first; t <= range.last - 1; ++t) {
        TLNoiseProbe* slots = Slots(ctx, t);
        const TLNoiseProbe* next = Slots(ctx, t + 1);
        const int nextCount = ctx->noiseCounts[t + 1 - range.first];
        for (int j = 0; j < ctx->noiseCounts[t - range.first]; ++j) {
          const float neighbour = j < nextCount ? next[j].amplitudeLeft : 0.0f;
          // The neighbour's floor is taken over only as far as the one-sided estimate supports it.
          // Own value 2, estimate 5 and neighbour 4 give max(2, min(5, 4)) = 4.
          slots[j].amplitudeLeft =
              std::max(slots[j].amplitudeLeft, std::min(estimateFor(t, j, t, t + m), neighbour));
        }
      }
    } else {
      // The mirror image: going downwards keeps frame t - 1 unmodified until it has been read, so
      // levels move one frame towards the end per pass.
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

namespace {

// In-place radix-2 transform of t.work (length g).
void RunTransform(TLProbeTransform& t) {
  std::complex<double>* a = t.work.data();
  const int32_t n = t.length;
  // Bit-reversal reordering, with j running as the reversed counter of i. For n = 8, index 1 pairs
  // with 4; the i < j test swaps each pair once instead of swapping it back.
  for (int32_t i = 1, j = 0; i < n; ++i) {
    int32_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (int32_t len = 2; len <= n; len <<= 1) {
    // One twiddle table for the full length serves every stage by skipping entries. With n = 8 and
    // len = 4 the stride is 2, so k = 1 uses entry 2, which is -i.
    const int32_t stride = n / len;
    for (int32_t i = 0; i < n; i += len) {
      for (int32_t k = 0; k < len / 2; ++k) {
        const std::complex<double> u = a[i + k];
        const std::complex<double> v = a[i + k + len / 2] * t.twiddle[static_cast<size_t>(k * stride)];
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
    }
  }
}

// Sets up the transform for the probe frequencies of `frequencies` over segments of `length`
// samples, unless it is set up for them already.
void PrepareTransform(TLProbeTransform& t, int32_t length, const std::vector<float>& frequencies,
                      TLSineCosineTable& pairs) {
  const int32_t rate = g_TLAnalysis.sampleRate;
  // Rate, length and the whole frequency list must match, as the bins and the oscillator sums
  // depend on all three.
  if (t.rate == rate && t.length == length && t.frequencies == frequencies) return;
  t.rate = rate;
  t.length = length;
  t.frequencies = frequencies;
  const bool powerOfTwo = length >= 2 && (length & (length - 1)) == 0;
  t.bins.assign(frequencies.size(), -1);
  t.oscillator.assign(frequencies.size(), TLCorrelationSums{});
  const std::vector<float> zeros(static_cast<size_t>(std::max(length, 0)), 0.0f);
  for (size_t j = 0; j < frequencies.size(); ++j) {
    // Solves for the bin whose centre, shifted up by half a bin, is the probe frequency. At 48000
    // Hz and length 2048, 35.15625 Hz is 1.5 cycles per segment and gives bin 1. Frequencies more
    // than about a thousandth of a bin off keep -1.
    const double binPosition = frequencies[j] * static_cast<double>(length) / rate - 0.5;
    const double bin = std::round(binPosition);
    if (powerOfTwo && std::fabs(binPosition - bin) < 1e-3 && bin >= 0 && bin < length / 2) {
      t.bins[j] = static_cast<int32_t>(bin);
    }
    const double twoPi = 2.0 * M_PI;
    const double cycles = WrapPhase(static_cast<double>(frequencies[j]) * twoPi / rate) / twoPi;
    uint64_t phase = 0;
    uint64_t delta = TLCyclesToPhase(cycles);
    // Correlating against silence leaves just the oscillator's own sums, since every term
    // containing a sample is zero.
    TLCorrelatePlain(zeros.data(), length, phase, delta, 0, pairs, t.oscillator[j]);
  }
  if (!powerOfTwo) return;
  t.shift.resize(static_cast<size_t>(length));
  t.twiddle.resize(static_cast<size_t>(length / 2));
  t.work.resize(static_cast<size_t>(length));
  for (int32_t i = 0; i < length; ++i) t.shift[static_cast<size_t>(i)] = std::polar(1.0, -M_PI * i / length);
  for (int32_t k = 0; k < length / 2; ++k) {
    t.twiddle[static_cast<size_t>(k)] = std::polar(1.0, -2.0 * M_PI * k / length);
  }
}

// Measures the probes of frame t into probes[]; false when the frame's segment is not wholly
// inside the samples (the caller then measures each probe on its own).
bool MeasureFrameProbes(const TLSignalBank& bank, int32_t frame, TLProbeTransform& t,
                        TLSinusoidProbe* probes) {
  const TLAnalysisParams& a = g_TLAnalysis;
  if (t.work.empty() || bank.buffers.empty() || bank.buffers[0] == nullptr) return false;
  // The 64-bit product avoids overflow at high frame numbers. With hop 1024 and length 2048, frame
  // 0 would start at -512, so it is refused here.
  const int64_t start = static_cast<int64_t>(frame) * a.hop + a.hop / 2 - t.length / 2;
  if (start < 0 || start + t.length > bank.lengths[0]) return false;
  const float* x = bank.buffers[0] + start;
  double xx = 0.0;
  for (int32_t n = 0; n < t.length; ++n) {
    const double v = x[n];
    // The segment's energy is the same for all probes, so it is summed once while the transform
    // input is filled.
    xx += v * v;
    t.work[static_cast<size_t>(n)] = v * t.shift[static_cast<size_t>(n)];
  }
  RunTransform(t);
  const int64_t segFirstFrame = start / a.hop;
  for (size_t j = 0; j < t.frequencies.size(); ++j) {
    TLSinusoidProbe& probe = probes[j];
    probe = TLSinusoidProbe{};
    probe.band = -1;
    probe.segmentStart = static_cast<int32_t>(start);
    probe.segmentEnd = static_cast<int32_t>(start + t.length);
    probe.referenceStart = probe.segmentStart;
    probe.referenceEnd = probe.segmentEnd;
    probe.frequency = t.frequencies[j];
    if (t.bins[j] < 0) {
      // A frequency off the grid is measured alone, and the function still returns true because
      // this slot is filled too.
      TLMeasureNoiseProbe(bank, frame, probe, t.frequencies[j]);
      continue;
    }
    // sum x e^(-i theta) = sum x cos - i sum x sin.
    const std::complex<double> y = t.work[static_cast<size_t>(t.bins[j])];
    // Working on a copy keeps the prepared oscillator sums intact for later frames; the three sums
    // that involve samples are then filled in.
    TLCorrelationSums sums = t.oscillator[j];
    sums.xx = xx;
    sums.xc = y.real();
    sums.xs = -y.imag();
    TLProbeFromSums(sums, 1, probe.frequency, start, segFirstFrame, frame, probe);
  }
  return true;
}

}  // namespace

// When the range needs more rows than noiseFrames, it returns at once and leaves the table and its
// counts as they were.
void TLBuildNoiseTable(TLAnalysisContext* ctx, bool smooth) {
  const TableRange range = NoiseRange(ctx);
  if (range.last - range.first + 1 > ctx->noiseFrames) return;
  // The probe frequencies and bands, in slot order.
  std::vector<float>& frequencies = ctx->probeFrequencies;
  std::vector<uint8_t>& bandIds = ctx->probeBandIds;
  std::vector<TLSinusoidProbe>& probes = ctx->probes;
  frequencies.clear();
  bandIds.clear();
  for (const TLFrequencyBand& band : g_TLBandTable) {
    // The first band without bins ends the list, and the slot limit can cut a band short.
    if (band.binCount == 0 || static_cast<int>(frequencies.size()) >= kTLNoiseSlots) break;
    const double width = (band.highEdge - band.lowEdge) / band.binCount;
    for (int k = 1; k <= band.binCount && static_cast<int>(frequencies.size()) < kTLNoiseSlots; ++k) {
      // Probes sit on the lower edges of the bins: a band from 100 to 200 Hz with 4 bins gives
      // 100, 125, 150 and 175 Hz.
      frequencies.push_back(static_cast<float>(band.lowEdge + (k - 1) * width));
      bandIds.push_back(static_cast<uint8_t>(band.id & 0xFF));
    }
  }
  probes.resize(frequencies.size());
  const TLAnalysisParams& a = g_TLAnalysis;
  const double rate = a.sampleRate;
  // Must equal the length used in TLMeasureNoiseProbe, so that both ways of measuring cover the
  // same two hops.
  const auto length = static_cast<int32_t>(rate / (rate / (2.0 * a.hop)) + 0.5001);
  TLProbeTransform& transform = ctx->probeTransform;
  PrepareTransform(transform, length, frequencies, ctx->measureScratch->pairs);
  for (int32_t t = range.first; t <= range.last; ++t) {
    if (!MeasureFrameProbes(ctx->bank, t, transform, probes.data())) {
      for (size_t j = 0; j < frequencies.size(); ++j)
        TLMeasureNoiseProbe(ctx->bank, t, probes[j], frequencies[j]);
    }
    TLNoiseProbe* slots = Slots(ctx, t);
    for (size_t j = 0; j < frequencies.size(); ++j) {
      const TLSinusoidProbe& probe = probes[j];
      TLNoiseProbe& slot = slots[j];
      slot = TLNoiseProbe{};
      slot.frequency = slot.frequencyAgain = frequencies[j];
      // All three start from the same measurement; smoothing later changes amplitudeLeft alone.
      slot.level = slot.amplitudeLeft = slot.amplitudeRight = static_cast<float>(probe.amplitude);
      slot.phaseLeft = slot.phaseRight = probe.phase;
      TLPackPhasePair(&slot.phasePair, probe.phase, probe.phase);
      slot.valid = 1;
      slot.pan = 0;
      slot.bandId = bandIds[j];
    }
    ctx->noiseCounts[t - range.first] = static_cast<uint16_t>(frequencies.size());
  }
  // The smoothing runs 2m + 1 passes over a margin of m frames, so the margin always covers
  // half the passes.
  if (smooth) Smooth(ctx, range);
}

float TLNoiseLevelNear(const TLAnalysisContext* ctx, int32_t frame, float freqHz) {
  const int32_t m = g_TLHarmonicInNoiseSearchBlocks;
  const int32_t first = ctx->firstFrame - m;
  const int32_t index = frame - first;
  // Margin frames before the block are refused although the table holds them, while frames after
  // it are accepted up to the look-ahead if the table reaches that far.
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
    // Stopping here relies on the slots being in rising frequency order.
    if (slots[j].frequency - 1.5f * w > freqHz) break;
    if (slots[j].frequency + 1.5f * w < freqHz) continue;
    // Slots within 0.75 w of the frequency count for both sides, farther ones up to 1.5 w for
    // their own side. A negative value marks a side with no slot yet.
    if (slots[j].frequency < freqHz + 0.75f * w) {
      below = below < 0.0f ? slots[j].level : std::min(below, slots[j].level);
    }
    if (slots[j].frequency > freqHz - 0.75f * w) {
      above = above < 0.0f ? slots[j].level : std::min(above, slots[j].level);
    }
  }
  // Each side gives its minimum and the larger one wins, so a dip on one side does not set the
  // level. For 1000 Hz and w = 20, slots at 970, 990, 1010 and 1030 Hz with levels 2, 6, 4 and 9
  // give below = 2, above = 4 and the result 4.
  return std::max(below, above);
}
