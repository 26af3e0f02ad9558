// Frequency order of a frame's peaks and series matching.
#include "analysis/candidate_peaks.h"

#include <algorithm>
#include <cmath>

#include "analysis/analysis_context.h"
#include "analysis/candidate_pitch.h"
#include "analysis/spectra.h"
#include "song/unit_conversion.h"

// Orders peak indexes, not the peaks themselves. Only entries from firstNew on are reset to their
// own index; earlier ones keep the order of the previous call, so they must still hold each index
// below firstNew exactly once. Pass 0 for a new set of peaks.
void TLSortPeaksByFrequency(TLAnalysisContext* ctx, const TLSpectralPeak* peaks, int32_t count,
                            int32_t firstNew) {
  TLCandidateWorkspace& ws = ctx->candidateSearch;
  count = std::clamp(count, 0, kTLMaxPeaksPerFrame);
  ws.orderedPeakCount = count;
  for (int32_t i = std::max(firstNew, 0); i < count; ++i) ws.peakOrder[i] = static_cast<uint16_t>(i);
  TLQuickSortIndexes(
      ws.peakOrder.data(), count,
      [peaks](uint16_t a, uint16_t b) { return peaks[a].frequency < peaks[b].frequency; }, ws.stackLow.data(),
      ws.stackHigh.data());
  int32_t position = 0;
  // Bucket b gets the first position whose frequency is at least 50 * b, or count when there is
  // none. Both indexes only rise, so one pass fills the table: peaks at 120 and 260 Hz give 0 for
  // buckets 0 to 2, 1 for 3 to 5, and 2 from 6 on.
  for (int b = 0; b < kTLFrequencyBuckets; ++b) {
    while (position < count && peaks[ws.peakOrder[position]].frequency < 50.0f * b) ++position;
    ws.buckets[b] = static_cast<uint16_t>(position);
  }
}

// Returns a position in peakOrder that may lie early, as the frequency is rounded down to a
// multiple of 50 Hz: 130 Hz gives the first peak at or above 100 Hz. Callers must skip the peaks
// still too low.
int32_t TLFirstPeakAtOrAbove(const TLAnalysisContext* ctx, float freqHz) {
  // At or above 0 the truncating conversion rounds down as floor would; below 0 the bucket is 0.
  const float bucket = freqHz / 50.0f;
  const int b =
      bucket < 0.0f ? 0 : static_cast<int>(std::min(bucket, static_cast<float>(kTLFrequencyBuckets - 1)));
  return ctx->candidateSearch.buckets[b];
}

namespace {

// The expected frequency of harmonic k (1-based) of a series, as HarmonicPartialFrequency(1, ...).
double ExpectedFrequency(int k, double stretch, double f0Hz) {
  // The stretch factor is 1 for k = 1, so the fundamental never moves; with f0 100 Hz and stretch
  // 0.001, harmonic 2 lies at 200.6 Hz instead of 200.
  if (stretch > 0.0) return k * f0Hz * ((static_cast<double>(k) * k - 1.0) * stretch + 1.0);
  return k * f0Hz;
}

// Pitch of harmonic k as TLMatchSeries gives it.
float SeriesPitch(int k, double expected, float pitch1, int firstHarmonic) {
  // These cases must mirror the branches of MatchSeries, or a pitch completed later would differ
  // from one set during matching.
  if (k < firstHarmonic) return k == 1 ? pitch1 : TLHarmonicPitch(expected);
  if (expected > kTLSeriesLimitHz) return TLHarmonicPitch(expected);
  return k == 1 ? pitch1 : FrequencyToPitch(static_cast<float>(expected), 440.0f);
}

// The matching of TLMatchSeries; with kDeferPitches, pitches that the matching itself does not need
// are left out, and *known gets bit k - 1 for each harmonic k whose pitch is set.
template <bool kDeferPitches>
void MatchSeries(const TLAnalysisContext* ctx, const TLSpectralPeak* peaks, float fundamentalHz,
                 float inharmonicity, float pitch1, int16_t pan, int firstHarmonic, TLMatchRule rule,
                 TLSeriesMatch* out, uint64_t* known) {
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
    const double expected = ExpectedFrequency(k, stretch, f0);
    if (k < firstHarmonic || expected > kTLSeriesLimitHz) {
      if (!kDeferPitches || k == 1) {
        out->pitch[k - 1] = SeriesPitch(k, expected, pitch1, firstHarmonic);
        set |= uint64_t{1} << (k - 1);
      }
      continue;
    }
    const auto e = static_cast<float>(expected);
    // The window reaches down 10.1 Hz or one equal-tempered semitone (e / 17.817154), whichever is
    // more; the semitone takes over near 180 Hz. The floor is the previous window's start, not its
    // winner, so neighbouring harmonics may match the same peak.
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
    const float pk = k == 1 ? pitch1 : FrequencyToPitch(e, 440.0f);
    out->pitch[k - 1] = pk;
    set |= uint64_t{1} << (k - 1);
    int32_t winner = -1;
    float best = 0.0f;
    for (int32_t pos = start; pos < count; ++pos) {
      const int32_t index = ws.peakOrder[pos];
      const TLSpectralPeak& q = peaks[index];
      // A peak is out of range only when it misses both limits, in pitch and in Hz. Too low means
      // skip; too high ends the scan, which relies on the ascending order.
      if (q.pitch <= pk - 1.0f && q.frequency <= e - 10.1f) continue;
      if (q.pitch >= pk + 1.0f && q.frequency >= e + 10.1f) break;
      if (!TLPanCompatible(q.pan, pan)) continue;
      const float w = rule == TLMatchRule::kProximity ? TLPitchProximity(pk, q.pitch, 1.2f)
                                                      : TLPitchMatchWeight(pk, q.pitch, e, q.frequency);
      // Strictly greater: a zero weight never wins, and on a tie the peak met first stays.
      if (w > best) {
        best = w;
        winner = index;
      }
    }
    if (winner >= 0) {
      out->peak[k - 1] = winner;
      out->weight[k - 1] = best;
      // The highest matched harmonic number, not the number of matches: harmonics 1 and 4 alone
      // give 4.
      out->count = k;
    }
  }
  if (known != nullptr) *known = set;
}

}  // namespace

void TLMatchSeries(const TLAnalysisContext* ctx, const TLSpectralPeak* peaks, float fundamentalHz,
                   float inharmonicity, float pitch1, int16_t pan, int firstHarmonic, TLMatchRule rule,
                   TLSeriesMatch* out) {
  MatchSeries<false>(ctx, peaks, fundamentalHz, inharmonicity, pitch1, pan, firstHarmonic, rule, out,
                     nullptr);
}

// Peaks, weights and count are complete on return, but a pitch whose bit in *known is clear has
// not been written and must not be read before TLCompleteSeriesPitches.
void TLMatchSeriesDeferred(const TLAnalysisContext* ctx, const TLSpectralPeak* peaks, float fundamentalHz,
                           float inharmonicity, float pitch1, int16_t pan, int firstHarmonic,
                           TLMatchRule rule, TLSeriesMatch* out, uint64_t* known) {
  MatchSeries<true>(ctx, peaks, fundamentalHz, inharmonicity, pitch1, pan, firstHarmonic, rule, out, known);
}

// Needs the same series arguments as the matching call.
void TLCompleteSeriesPitches(float fundamentalHz, float inharmonicity, float pitch1, int firstHarmonic,
                             TLSeriesMatch* match, uint64_t* known) {
  const double stretch = inharmonicity;
  const double f0 = fundamentalHz;
  for (int k = 1; k <= kTLSeriesHarmonics; ++k) {
    if ((*known >> (k - 1)) & 1u) continue;
    match->pitch[k - 1] = SeriesPitch(k, ExpectedFrequency(k, stretch, f0), pitch1, firstHarmonic);
  }
  *known = ~uint64_t{0};
}
