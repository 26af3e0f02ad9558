// Frequency order of a frame's peaks and series matching.
#include "analysis/candidates/candidate_peaks.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "analysis/analysis_context.h"
#include "analysis/candidates/candidate_pitch.h"
#include "analysis/frame/frame_spectral_pass.h"
#include "analysis/frame/spectra.h"
#include "song/unit_conversion.h"

void TLSortPeaksByFrequency(TLAnalysisContext* ctx, const TLSpectralPeak* peaks, int32_t count,
                            int32_t firstNew) {
  static std::atomic<uint64_t> versions{0};
  TLCandidateWorkspace& ws = ctx->candidateSearch;
  count = std::clamp(count, 0, kTLMaxPeaksPerFrame);
  ws.orderedPeakCount = count;
  ws.peakOrderVersion = versions.fetch_add(1, std::memory_order_relaxed) + 1;
  for (int32_t i = std::max(firstNew, 0); i < count; ++i) ws.peakOrder[i] = static_cast<uint16_t>(i);
  TLQuickSortIndexes(
      ws.peakOrder.data(), count,
      [peaks](uint16_t a, uint16_t b) { return peaks[a].frequency < peaks[b].frequency; }, ws.stackLow.data(),
      ws.stackHigh.data());
  int32_t position = 0;
  for (int b = 0; b < kTLFrequencyBuckets; ++b) {
    while (position < count && peaks[ws.peakOrder[position]].frequency < 50.0f * b) ++position;
    ws.buckets[b] = static_cast<uint16_t>(position);
  }
}

int32_t TLFirstPeakAtOrAbove(const TLAnalysisContext* ctx, float freqHz) {
  // At or above 0 the truncating conversion rounds down as floor would; below 0 the bucket is 0.
  const float bucket = freqHz / 50.0f;
  const int b =
      bucket < 0.0f ? 0 : static_cast<int>(std::min(bucket, static_cast<float>(kTLFrequencyBuckets - 1)));
  return ctx->candidateSearch.buckets[b];
}

namespace {

// Pitch of harmonic k as TLMatchSeries gives it.
float SeriesPitch(int k, double expected, float pitch1, int firstHarmonic) {
  if (k < firstHarmonic) return k == 1 ? pitch1 : TLHarmonicPitch(expected);
  if (expected > kTLSeriesLimitHz) return TLHarmonicPitch(expected);
  return k == 1 ? pitch1 : FrequencyToPitch(static_cast<float>(expected), 440.0f);
}

// Frequency, pitch and pan of the peak at a position of the frequency order, read through the order
// or from the packed copy.
struct ThroughOrder {
  const TLSpectralPeak* peaks;
  const uint16_t* order;
  float Frequency(int32_t pos) const { return peaks[order[pos]].frequency; }
  float Pitch(int32_t pos) const { return peaks[order[pos]].pitch; }
  int16_t Pan(int32_t pos) const { return peaks[order[pos]].pan; }
};

struct Packed {
  const float* frequency;
  const float* pitch;
  const int16_t* pan;
  float Frequency(int32_t pos) const { return frequency[pos]; }
  float Pitch(int32_t pos) const { return pitch[pos]; }
  int16_t Pan(int32_t pos) const { return pan[pos]; }
};

// The matching of TLMatchSeries; with kDeferPitches, pitches that the matching itself does not need
// are left out, and *known gets bit k - 1 for each harmonic k whose pitch is set.
template <bool kDeferPitches, typename Peaks>
void MatchSeries(const TLAnalysisContext* ctx, const Peaks& peaks, float fundamentalHz, float inharmonicity,
                 float pitch1, int16_t pan, int firstHarmonic, TLMatchRule rule, TLSeriesMatch* out,
                 uint64_t* known) {
  const TLCandidateWorkspace& ws = ctx->candidateSearch;
  const int32_t count = ws.orderedPeakCount;
  const double stretch = inharmonicity;
  const double f0 = fundamentalHz;
  out->count = 0;
  uint64_t set = 0;
  int32_t scanFloor = 0;
  for (int k = 1; k <= kTLSeriesHarmonics; ++k) {
    out->peak[k - 1] = -1;
    out->weight[k - 1] = 0.0f;
    const double expected = HarmonicPartialFrequency(1, k, stretch, f0);
    if (k < firstHarmonic || expected > kTLSeriesLimitHz) {
      if (!kDeferPitches || k == 1) {
        out->pitch[k - 1] = SeriesPitch(k, expected, pitch1, firstHarmonic);
        set |= uint64_t{1} << (k - 1);
      }
      continue;
    }
    const auto e = static_cast<float>(expected);
    const int32_t start = std::max(TLFirstPeakAtOrAbove(ctx, e - std::max(10.1f, e / 17.817154f)), scanFloor);
    scanFloor = start;
    if (kDeferPitches && k != 1 && start >= count) {
      // No peak at or above the window, nor for any later harmonic (the scan floor only rises):
      // their pitches can wait.
      for (int rest = k + 1; rest <= kTLSeriesHarmonics; ++rest) {
        out->peak[rest - 1] = -1;
        out->weight[rest - 1] = 0.0f;
      }
      break;
    }
    // Deferred, the harmonic's pitch is first taken within kTLApproxPitchError: a peak whose place
    // in the scan and zero weight that bound decides needs no more, and the exact pitch is taken at
    // the first peak it does not decide (so a harmonic with no peak near it keeps its pitch for later).
    const bool approximate = kDeferPitches && k != 1 && rule == TLMatchRule::kProximity;
    float pk = k == 1 ? pitch1 : 0.0f;
    const float pa = approximate ? TLApproxPitch(e) : 0.0f;
    bool exact = !approximate;
    auto takeExact = [&] {
      if (k != 1) pk = FrequencyToPitch(e, 440.0f);
      out->pitch[k - 1] = pk;
      set |= uint64_t{1} << (k - 1);
      exact = true;
    };
    if (exact) takeExact();
    int32_t winner = -1;
    float best = 0.0f;
    for (int32_t pos = start; pos < count; ++pos) {
      const float pitch = peaks.Pitch(pos);
      const float frequency = peaks.Frequency(pos);
      if (!exact) {
        constexpr float m = kTLApproxPitchError;
        const float d = pitch - pa;
        const bool low = frequency <= e - 10.1f;
        const bool high = frequency >= e + 10.1f;
        if (low && d <= -1.0f - m) continue;  // at or below pk - 1 for sure
        const bool notBelow = !low || d > -1.0f + m;
        const bool notAbove = !high || d < 1.0f - m;
        if (notBelow && high && d >= 1.0f + m) break;  // at or above pk + 1 for sure
        const bool decided = notBelow && notAbove;
        if (decided && !TLPanCompatible(peaks.Pan(pos), pan)) continue;
        if (decided && std::fabs(d) >= 1.2f + m) continue;  // weight 0 for sure
        takeExact();
      }
      if (pitch <= pk - 1.0f && frequency <= e - 10.1f) continue;
      if (pitch >= pk + 1.0f && frequency >= e + 10.1f) break;
      if (!TLPanCompatible(peaks.Pan(pos), pan)) continue;
      const float w = rule == TLMatchRule::kProximity ? TLPitchProximity(pk, pitch, 1.2f)
                                                      : TLPitchMatchWeight(pk, pitch, e, frequency);
      if (w > best) {
        best = w;
        winner = ws.peakOrder[pos];
      }
    }
    if (winner >= 0) {
      out->peak[k - 1] = winner;
      out->weight[k - 1] = best;
      out->count = k;
    }
  }
  if (known != nullptr) *known = set;
}

}  // namespace

void TLMatchSeries(const TLAnalysisContext* ctx, const TLSpectralPeak* peaks, float fundamentalHz,
                   float inharmonicity, float pitch1, int16_t pan, int firstHarmonic, TLMatchRule rule,
                   TLSeriesMatch* out) {
  const ThroughOrder through{peaks, ctx->candidateSearch.peakOrder.data()};
  MatchSeries<false>(ctx, through, fundamentalHz, inharmonicity, pitch1, pan, firstHarmonic, rule, out,
                     nullptr);
}

void TLMatchSeriesDeferred(const TLAnalysisContext* ctx, const TLSpectralPeak* peaks, float fundamentalHz,
                           float inharmonicity, float pitch1, int16_t pan, int firstHarmonic,
                           TLMatchRule rule, TLSeriesMatch* out, uint64_t* known) {
  const ThroughOrder through{peaks, ctx->candidateSearch.peakOrder.data()};
  MatchSeries<true>(ctx, through, fundamentalHz, inharmonicity, pitch1, pan, firstHarmonic, rule, out, known);
}

void TLMatchSeriesDeferred(const TLAnalysisContext* ctx, const TLOrderedPeaks& ordered, float fundamentalHz,
                           float inharmonicity, float pitch1, int16_t pan, int firstHarmonic,
                           TLMatchRule rule, TLSeriesMatch* out, uint64_t* known) {
  const Packed packed{ordered.frequency.data(), ordered.pitch.data(), ordered.pan.data()};
  MatchSeries<true>(ctx, packed, fundamentalHz, inharmonicity, pitch1, pan, firstHarmonic, rule, out, known);
}

void TLOrderedPeaks::Fill(const TLAnalysisContext* ctx, const TLSpectralPeak* peaks) {
  const TLCandidateWorkspace& ws = ctx->candidateSearch;
  if (frequency.empty()) {
    frequency.resize(kTLMaxPeaksPerFrame);
    pitch.resize(kTLMaxPeaksPerFrame);
    pan.resize(kTLMaxPeaksPerFrame);
  }
  for (int32_t pos = 0; pos < ws.orderedPeakCount; ++pos) {
    const TLSpectralPeak& q = peaks[ws.peakOrder[pos]];
    frequency[pos] = q.frequency;
    pitch[pos] = q.pitch;
    pan[pos] = q.pan;
  }
}

void TLCompleteSeriesPitches(float fundamentalHz, float inharmonicity, float pitch1, int firstHarmonic,
                             TLSeriesMatch* match, uint64_t* known) {
  const double stretch = inharmonicity;
  const double f0 = fundamentalHz;
  for (int k = 1; k <= kTLSeriesHarmonics; ++k) {
    if ((*known >> (k - 1)) & 1u) continue;
    match->pitch[k - 1] = SeriesPitch(k, HarmonicPartialFrequency(1, k, stretch, f0), pitch1, firstHarmonic);
  }
  *known = ~uint64_t{0};
}
