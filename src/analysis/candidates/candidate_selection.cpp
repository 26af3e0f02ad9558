// Candidate selection, acceptance and commit.
#include "analysis/candidates/candidate_selection.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "analysis/analysis_context.h"
#include "analysis/analysis_globals.h"
#include "analysis/candidates/amplitude_sharing.h"
#include "analysis/candidates/candidate_pitch.h"
#include "analysis/frame/spectra.h"
#include "song/unit_conversion.h"

namespace {

constexpr int kN = kTLSeriesHarmonics;
constexpr int kMaxPairs = 6;
// Gains of the selection, worked out once (the power function is costly in its loops).
const double kGainMinus2Db = DbToGain(-2);
const double kGainMinus5Db = DbToGain(-5);
const double kGainMinus10Db = DbToGain(-10);
const double kGainMinus20Db = DbToGain(-20);
// Highest fundamental of a series that may be only the common root of notes above it.
constexpr float kLowRootHz = 131.0f;
// Its highest harmonic that another note may sound (the notes of a chord over a root).
constexpr int kHighestCarriedHarmonic = 6;

double SumAmplitudes(const TLHarmonicCandidate& c) {
  double sum = 0.0;
  for (const TLCandidateHarmonic& h : c.harmonics) sum += h.amplitude;
  return sum;
}

double SumAmplitudes(const TLFrameCandidate& c) {
  double sum = 0.0;
  for (const TLSpectralPeak& h : c.harmonics) sum += h.amplitude;
  return sum;
}

// True when an earlier (lower) candidate that has lasted has a harmonic at c's pitch.
bool IsLowerHarmonic(const TLCandidateWorkspace& ws, int position, const TLHarmonicCandidate& c) {
  const int32_t minContinuity = TLFramesRounded(0.035);
  for (int p = 0; p < position; ++p) {
    const TLHarmonicCandidate& e = ws.candidates[ws.order[p]];
    if (e.continuity < minContinuity || !(e.fundamental > 0.0f)) continue;
    const int m = static_cast<int>(c.fundamental / e.fundamental + 0.5001f);
    if (m < 2 || m > kN) continue;
    if (std::fabs(e.harmonics[m - 1].pitch - c.harmonics[0].pitch) < 0.75f) return true;
  }
  return false;
}

// Marks in `mask` the harmonic number (3 to 6) of c at which a note of the given pitch and score
// lies, when that note carries at least -10 dB of c's score.
void MarkCarrier(const TLHarmonicCandidate& c, float fundamental, float pitch, float score, uint32_t* mask) {
  if (!(fundamental > 0.0f) || score < kGainMinus10Db * c.score) return;
  const int m = static_cast<int>(fundamental / c.fundamental + 0.5f);
  if (m < 3 || m > kHighestCarriedHarmonic) return;
  if (std::fabs(c.harmonics[m - 1].pitch - pitch) < 0.5f) *mask |= 1u << m;
}

// True when c lies low (under C3), the peaks at its first two harmonics carry almost nothing (under
// a tenth of the peaks its harmonics match) and two or more strong notes, scored or accepted in this frame,
// lie on its higher harmonics: c is then only their common root (two notes a fourth apart are the 3rd and 4th
// harmonics of a note two octaves under the lower one).
bool IsRootOfOtherNotes(const TLCandidateWorkspace& ws, const TLHarmonicCandidate& c,
                        const TLFrameCandidate* accepted, int32_t acceptedCount) {
  if (!(c.fundamental < kLowRootHz)) return false;
  double peaks = 0.0;
  for (const TLCandidateHarmonic& h : c.harmonics) peaks += h.spread;
  const double low = c.harmonics[0].spread + c.harmonics[1].spread;
  if (!(low < 0.1 * peaks)) return false;
  uint32_t carriers = 0;
  for (int p = 0; p < ws.orderCount; ++p) {
    const TLHarmonicCandidate& o = ws.candidates[ws.order[p]];
    if (&o != &c) MarkCarrier(c, o.fundamental, o.harmonics[0].pitch, o.score, &carriers);
  }
  for (int i = 0; i < acceptedCount; ++i) {
    const TLFrameCandidate& y = accepted[i];
    MarkCarrier(c, y.fundamental, y.harmonics[0].pitch, y.score, &carriers);
  }
  return std::popcount(carriers) >= 2;
}

bool IsSameNote(const TLFrameCandidate& y, const TLHarmonicCandidate& x) {
  return TLIsSamePitch(y.harmonics[0].pitch, x.harmonics[0].pitch, y.fundamental, x.fundamental,
                       1.0f / 128.0f, 5.0f);
}

// Y's envelope lowered 5 dB, and 2 dB more when X lies well above Y.
double EnvelopeGain(const TLFrameCandidate& y, const TLHarmonicCandidate& x) {
  return kGainMinus5Db * (0.9 * x.fundamental > y.fundamental ? kGainMinus2Db : 1.0);
}

void SetSummary(TLPeakSummary* out, const TLSpectralPeak* peaks, const TLCandidateHarmonic& h,
                double freqHz) {
  if (h.peak >= 0) {
    TLCopyPeakSummary(out, peaks, h.peak);
  } else {
    *out = TLPeakSummary{h.phase, static_cast<float>(freqHz), h.pitch, static_cast<float>(h.spread)};
  }
}

// Sum of the match weights of Y's harmonics [lo, hi] against X's harmonic (pitch, expected Hz);
// with `audibleOnly`, only over harmonics with an amplitude.
double MatchWeightSum(const TLFrameCandidate& y, int lo, int hi, float pitch, float expectedHz,
                      bool audibleOnly) {
  double sum = 0.0;
  for (int l = lo; l <= hi; ++l) {
    const TLSpectralPeak& r = y.harmonics[l - 1];
    if (audibleOnly && r.amplitude == 0.0) continue;
    sum += TLPitchMatchWeight(r.pitch, pitch, r.frequency, expectedHz);
  }
  return sum;
}

// Adds X's remaining amounts to the explained amounts of Y's harmonics near them.
void Explain(const TLHarmonicCandidate& x, const TLFrameCandidate& y, const double* remaining,
             bool audibleOnly, double* explained, double* total) {
  for (int v = 1; v <= kN; ++v) {
    const TLCandidateHarmonic& xv = x.harmonics[v - 1];
    if (xv.amplitude == 0.0) continue;
    const auto e = static_cast<float>(HarmonicPartialFrequency(1, v, x.inharmonicity, x.fundamental));
    int lo = 0;
    int hi = 0;
    TLHarmonicRangeAt(&lo, &hi, x.fundamental, e, y.fundamental, y.inharmonicity);
    const double w = MatchWeightSum(y, lo, hi, xv.pitch, e, audibleOnly);
    if (w == 0.0) continue;
    for (int l = lo; l <= hi; ++l) {
      const TLSpectralPeak& r = y.harmonics[l - 1];
      if (audibleOnly && r.amplitude == 0.0) continue;
      const double weight = TLPitchMatchWeight(r.pitch, xv.pitch, r.frequency, e);
      explained[l - 1] += remaining[v - 1] * weight * (w > 1.0 ? weight / w : 1.0);
      if (total != nullptr) *total += r.amplitude * weight;
    }
  }
}

void ShareOver(const TLAnalysisSettings& settings, const TLFrameCandidate& y, const double* amounts,
               double* shares) {
  float pitches[kN];
  for (int l = 0; l < kN; ++l) pitches[l] = y.harmonics[l].pitch;
  TLShareHarmonicAmplitudes(settings, amounts, shares, pitches, kN, nullptr, y.fundamental, nullptr, nullptr,
                            2, 48);
}

void Append(const TLSpectralPeak* peaks, TLFrameCandidate* accepted, uint16_t* count, uint8_t acceptance,
            const TLHarmonicCandidate& x) {
  TLFrameCandidate& c = accepted[*count];
  c = TLFrameCandidate{};
  c.fundamental = x.fundamental;
  c.inharmonicity = x.inharmonicity;
  c.pan = x.pan;
  c.active = 1;
  c.continuity = x.continuity;
  c.acceptance = acceptance;
  std::copy(x.envelope, x.envelope + kN, c.envelope);
  float score = 0.0f;
  for (int h = 0; h < kN; ++h) {
    const TLCandidateHarmonic& xh = x.harmonics[h];
    TLSpectralPeak& r = c.harmonics[h];
    const double e = HarmonicPartialFrequency(1, h + 1, x.inharmonicity, x.fundamental);
    r.frequency = static_cast<float>(e);
    r.pitch = xh.pitch;
    r.amplitude = xh.amplitude;
    r.pan = x.pan;
    std::fill(r.contributors, r.contributors + 8, -1);
    r.contributors[0] = xh.peak;
    SetSummary(&r.summaries[0], peaks, xh, e);
    r.summaryCount = 1;
    score += static_cast<float>(xh.amplitude);
  }
  c.score = score;
  ++*count;
}

void Merge(TLAnalysisContext* ctx, const TLSpectralPeak* peaks, TLFrameCandidate* accepted, uint16_t count,
           TLHarmonicCandidate& x) {
  TLCandidateWorkspace& ws = ctx->candidateSearch;
  double explained[kN] = {};
  double shares[kN];
  double amplitudes[kN];
  for (int v = 0; v < kN; ++v) amplitudes[v] = x.harmonics[v].amplitude;
  ws.mergeCount = 0;
  for (int i = 0; i < count && ws.mergeCount < kTLMaxFrameCandidates; ++i) {
    const TLFrameCandidate& y = accepted[i];
    double total = 0.0;
    Explain(x, y, amplitudes, true, explained, &total);
    if (!(total > 0.0)) continue;
    ShareOver(ctx->settings, y, explained, shares);
    double misfit = 0.0;
    for (int l = 0; l < kN; ++l) misfit += explained[l] - shares[l];
    ws.merge[ws.mergeCount++] = TLMergeItem{static_cast<uint16_t>(i), std::max(misfit - 0.1, 0.0),
                                            static_cast<uint8_t>(IsSameNote(y, x))};
  }
  // Same-note items first, then ascending misfit, then the higher fundamental (insertion sort).
  auto before = [&](const TLMergeItem& a, const TLMergeItem& b) {
    if (a.sameNote != b.sameNote) return a.sameNote > b.sameNote;
    if (a.misfit != b.misfit) return a.misfit < b.misfit;
    return accepted[a.position].fundamental > accepted[b.position].fundamental;
  };
  for (int i = 1; i < ws.mergeCount; ++i) {
    const TLMergeItem item = ws.merge[i];
    int j = i;
    for (; j > 0 && before(item, ws.merge[j - 1]); --j) ws.merge[j] = ws.merge[j - 1];
    ws.merge[j] = item;
  }

  double remaining[kN];
  std::copy(amplitudes, amplitudes + kN, remaining);
  for (int i = 0; i < ws.mergeCount; ++i) {
    TLFrameCandidate& y = accepted[ws.merge[i].position];
    Explain(x, y, remaining, false, explained, nullptr);
    ShareOver(ctx->settings, y, explained, shares);
    for (int v = 1; v <= kN; ++v) {
      const TLCandidateHarmonic& xv = x.harmonics[v - 1];
      if (xv.amplitude == 0.0) continue;
      const double e = HarmonicPartialFrequency(1, v, x.inharmonicity, x.fundamental);
      int lo = 0;
      int hi = 0;
      TLHarmonicRangeAt(&lo, &hi, x.fundamental, static_cast<float>(e), y.fundamental, y.inharmonicity);
      if (MatchWeightSum(y, lo, hi, xv.pitch, static_cast<float>(e), false) == 0.0) continue;
      for (int l = lo; l <= hi; ++l) {
        const double absorbed = std::max(remaining[v - 1] - (explained[l - 1] - shares[l - 1]), 0.0);
        TLSpectralPeak& r = y.harmonics[l - 1];
        r.amplitude += absorbed;
        y.score = static_cast<float>(y.score + absorbed);
        if (r.summaryCount < 8) {
          r.contributors[r.summaryCount] = xv.peak;
          SetSummary(&r.summaries[r.summaryCount], peaks, xv, e);
          ++r.summaryCount;
        }
        remaining[v - 1] = std::max(remaining[v - 1] - absorbed, 0.0);
      }
    }
    if (std::all_of(remaining, remaining + kN, [](double r) { return r == 0.0; })) break;
  }
  for (int v = 0; v < kN; ++v)
    x.harmonics[v].amplitude = std::max(x.harmonics[v].amplitude - remaining[v], 0.0);
}

}  // namespace

void TLCopyPeakSummary(TLPeakSummary* out, const TLSpectralPeak* peaks, int32_t index) {
  *out = peaks[index].summaries[0];
}

void TLClearPeakSummary(TLPeakSummary* summary) { *summary = TLPeakSummary{-1.0f, 0.0f, 0.0f, 0.0f}; }

double TLAcceptanceThreshold(const TLHarmonicCandidate& c, const TLFrameCandidate* accepted,
                             int32_t acceptedCount) {
  if (c.continuity > 2) return 1.0;
  double b = 0.0;
  const int32_t minContinuity = TLFramesRounded(0.025);
  for (int i = 0; i < acceptedCount; ++i) {
    const TLFrameCandidate& y = accepted[i];
    if (y.continuity < minContinuity) continue;
    const float distance = std::fabs(y.harmonics[0].pitch - c.harmonics[0].pitch);
    if (distance < 2.0f / 3.0f || distance >= 2.0f) continue;
    if (std::fabs(y.fundamental - c.fundamental) < 5.0f) continue;
    b = std::max(b, kGainMinus20Db * SumAmplitudes(y));
  }
  const double lowFloor = c.fundamental < 125.0f ? 80.0 : 36.0;
  double floor = lowFloor;
  if (c.continuity == 2) {
    floor = 8.0;
  } else if (c.continuity == 1) {
    floor = c.fundamental > 1000.0f ? 20.0 : c.fundamental > 900.0f ? 28.0 : lowFloor;
  }
  return std::max(b, floor);
}

double TLResidualStrength(const TLAnalysisSettings& settings, const TLHarmonicCandidate& x,
                          const TLFrameCandidate* accepted, int32_t acceptedCount) {
  double residual[kN];
  double held[kN];
  const double heldGain = x.continuity > 1 ? kGainMinus2Db : kTLGainMinus3Db;
  for (int k = 0; k < kN; ++k) {
    residual[k] = x.harmonics[k].amplitude;
    held[k] = x.envelope[k] * heldGain;
  }
  for (int yi = 0; yi < acceptedCount; ++yi) {
    const TLFrameCandidate& y = accepted[yi];
    const double panWeight = 1.0;  // fewer than three analysis channels
    const double yGain = y.continuity > 1 ? EnvelopeGain(y, x) : 0.0;
    double explained[kN];
    double amounts[kN];
    int pairHarmonic[kN][kMaxPairs];
    double pairWeight[kN][kMaxPairs];
    int pairCount[kN] = {};
    for (int n = 1; n <= kN; ++n) {
      const TLSpectralPeak& yn = y.harmonics[n - 1];
      const float f = yn.frequency;
      double e = std::max(y.envelope[n - 1] * yGain, yn.amplitude);
      for (int zi = 0; zi < acceptedCount; ++zi) {
        const TLFrameCandidate& z = accepted[zi];
        if (zi == yi || z.fundamental > f + std::max(f / 16.817154f, 10.1f)) continue;
        const double zGain = z.continuity >= 2 ? EnvelopeGain(z, x) : 0.0;
        int lo = 0;
        int hi = 0;
        TLHarmonicRangeAt(&lo, &hi, y.fundamental, f, z.fundamental, z.inharmonicity);
        for (int l = lo; l <= hi; ++l) {
          const TLSpectralPeak& zl = z.harmonics[l - 1];
          if (x.harmonics[l - 1].peak < 0 || zl.amplitude == 0.0) continue;
          e += TLPitchProximity(yn.pitch, zl.pitch, 1.2f) * std::max(z.envelope[l - 1] * zGain, zl.amplitude);
        }
      }
      int lo = 0;
      int hi = 0;
      TLHarmonicRangeAt(&lo, &hi, y.fundamental, f, x.fundamental, x.inharmonicity);
      double s = 0.0;
      for (int k = lo; k <= hi && pairCount[n - 1] < kMaxPairs; ++k) {
        if (x.harmonics[k - 1].peak < 0) continue;
        const double w = TLPitchWindowWeight(yn.pitch, x.harmonics[k - 1].pitch, 1.6666667f) * panWeight;
        if (w == 0.0) continue;
        pairHarmonic[n - 1][pairCount[n - 1]] = k;
        pairWeight[n - 1][pairCount[n - 1]++] = w;
        s += w * std::max(held[k - 1], x.harmonics[k - 1].amplitude);
      }
      explained[n - 1] = e;
      amounts[n - 1] = e + s;
    }
    double shares[kN];
    ShareOver(settings, y, amounts, shares);
    for (int n = 0; n < kN; ++n) {
      if (pairCount[n] == 0) continue;
      const double excess = std::max(shares[n] - explained[n], 0.0);
      double weights = 0.0;
      for (int i = 0; i < pairCount[n]; ++i) weights += pairWeight[n][i];
      for (int i = 0; i < pairCount[n]; ++i) {
        const int k = pairHarmonic[n][i];
        const double left = std::max(x.harmonics[k - 1].amplitude - pairWeight[n][i] * excess / weights, 0.0);
        residual[k - 1] = std::min(residual[k - 1], left);
      }
    }
  }
  double sum = 0.0;
  for (double r : residual) sum += r;
  return sum;
}

namespace {

// How many common roots one selection passes over before it rejects the next as before.
constexpr int kMaxSkippedRoots = 3;

// True when c lies low and its peaks at its fundamental carry almost nothing: once a common root
// has been passed over, such a series is another spelling of the same root.
bool IsUnderSkippedRoot(const TLHarmonicCandidate& c) {
  if (!(c.fundamental < kLowRootHz)) return false;
  double peaks = 0.0;
  for (const TLCandidateHarmonic& h : c.harmonics) peaks += h.spread;
  return c.harmonics[0].spread < 0.1 * peaks;
}

// The candidate the search takes next, leaving out the `skippedCount` common roots passed over.
TLHarmonicCandidate* BestCandidate(TLAnalysisContext* ctx, TLHarmonicCandidate* const* skipped,
                                   int skippedCount) {
  TLCandidateWorkspace& ws = ctx->candidateSearch;
  TLHarmonicCandidate* chosen = nullptr;
  double best = 0.0;
  const bool polyphonic = ctx->settings.maxNotes >= 3;
  const double steadyLength = ctx->settings.presetFull ? 0.08 : 0.17;
  for (int p = 0; p < ws.orderCount; ++p) {
    TLHarmonicCandidate& c = ws.candidates[ws.order[p]];
    if (c.fundamental > ctx->settings.highestFundamentalAlt) continue;
    if (skippedCount > 0 &&
        (std::find(skipped, skipped + skippedCount, &c) != skipped + skippedCount || IsUnderSkippedRoot(c)))
      continue;
    const double s = c.score;
    bool take = s > best;
    if (!take && polyphonic) {
      if (s <= kGainMinus20Db * best) continue;
      if (c.fundamental < 650.0f && s <= kGainMinus10Db * best && c.continuity < TLFramesRounded(0.15))
        continue;
      bool weighScore = true;
      if (c.tightContinuity >= TLFramesRounded(0.07)) {
        if (c.fundamental >= 140.0f || p == 0 || !IsLowerHarmonic(ws, p, c)) {
          take = true;
          weighScore = false;
        }
      }
      if (weighScore) take = s > kTLGainMinus3Db * best && c.continuity >= TLFramesRounded(steadyLength);
    }
    if (take) {
      chosen = &c;
      best = std::max(best, s);
    }
  }
  return chosen;
}

// Whether x, the search's choice, is strong enough to be a note of its own beside the accepted ones.
bool PassesAcceptance(const TLAnalysisSettings& settings, const TLHarmonicCandidate& x,
                      const TLFrameCandidate* accepted, int32_t acceptedCount, double* residual) {
  const double threshold = TLAcceptanceThreshold(x, accepted, acceptedCount);
  *residual = TLResidualStrength(settings, x, accepted, acceptedCount);
  double acceptedScores = 0.0;
  for (int i = 0; i < acceptedCount; ++i) acceptedScores += accepted[i].score;
  const bool strongEnough = *residual > 288.0 || x.continuity >= TLFramesRounded(0.05) ||
                            SumAmplitudes(x) > kTLGainMinus35Db * acceptedScores;
  return *residual > threshold && strongEnough;
}

}  // namespace

// A common root of notes above it would take their peaks: it is passed over, so that the notes
// take their own, and rejected only when nothing else qualifies or too many roots are met.
TLSelection TLSelectCandidate(TLAnalysisContext* ctx, const TLFrameCandidate* accepted, int32_t acceptedCount,
                              const TLSpectralPeak* peaks) {
  (void)peaks;
  TLCandidateWorkspace& ws = ctx->candidateSearch;
  TLHarmonicCandidate* skipped[kMaxSkippedRoots];
  int skippedCount = 0;
  TLSelection rejectedRoot;
  for (;;) {
    TLSelection selection;
    selection.candidate = BestCandidate(ctx, skipped, skippedCount);
    if (selection.candidate == nullptr) return rejectedRoot;
    const TLHarmonicCandidate& x = *selection.candidate;
    // The root test scans every candidate of the frame, so it comes last.
    const bool passes = PassesAcceptance(ctx->settings, x, accepted, acceptedCount, &selection.residual);
    const bool isNote = passes && !IsRootOfOtherNotes(ws, x, accepted, acceptedCount);
    selection.acceptance = isNote ? 2 : 0;
    if (!passes && skippedCount > 0) return rejectedRoot;  // nothing better than the root: as before
    if (isNote || !passes || skippedCount == kMaxSkippedRoots) return selection;
    if (skippedCount == 0) rejectedRoot = selection;
    skipped[skippedCount++] = selection.candidate;
  }
}

bool TLCommitFrameCandidate(TLAnalysisContext* ctx, const TLSpectralPeak* peaks, TLFrameCandidate* accepted,
                            uint16_t* acceptedCount, uint8_t acceptance, TLHarmonicCandidate* x,
                            bool commit) {
  bool sameNote = false;
  for (int i = 0; i < *acceptedCount && !sameNote; ++i) sameNote = IsSameNote(accepted[i], *x);
  if (!sameNote && acceptance == 2 && commit) {
    Append(peaks, accepted, acceptedCount, acceptance, *x);
    const int capacity = std::min<int>(std::max<int>(ctx->settings.maxNotes, 0), kTLMaxFrameCandidates);
    return *acceptedCount < capacity;
  }
  Merge(ctx, peaks, accepted, *acceptedCount, *x);
  return true;
}
