// Scoring of the working candidates of a search pass.
#include "analysis/candidates/candidate_scoring.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "analysis/analysis_context.h"
#include "analysis/analysis_globals.h"
#include "analysis/candidates/amplitude_sharing.h"
#include "analysis/candidates/candidate_continuity.h"
#include "analysis/candidates/candidate_peaks.h"
#include "analysis/candidates/candidate_pitch.h"
#include "analysis/candidates/candidate_series.h"
#include "analysis/frame/frame_spectral_pass.h"
#include "analysis/frame/spectra.h"
#include "analysis/frame/spectral_levels.h"
#include "song/unit_conversion.h"

namespace {

constexpr int kN = kTLSeriesHarmonics;
// Gains of the resolution, worked out once (the power function is costly in its inner loops).
const double kGainMinus5Db = DbToGain(-5);
const double kGainMinus10Db = DbToGain(-10);
const double kGainMinus15Db = DbToGain(-15);
const double kGainMinus20Db = DbToGain(-20);

using RatioPair = TLClaimedHalves;

// The halves of the peak that harmonic h (1-based) of c claims; (0, 0) without a peak or past count.
RatioPair PairOf(const TLHarmonicCandidate& c, int h, int count, const TLSpectralPeak* peaks) {
  const TLCandidateHarmonic& x = c.harmonics[h - 1];
  if (h > count || x.peak < 0) return {};
  const TLSpectralPeak& p = peaks[x.peak];
  const double rho = x.spread / std::max(p.amplitude, 0.00001);
  const double expected = HarmonicPartialFrequency(1, h, c.inharmonicity, c.fundamental);
  const double near = std::min(rho, 0.5);
  const double far = std::max(rho - 0.5, 0.0);
  return expected >= p.frequency ? RatioPair{near, far} : RatioPair{far, near};
}

float SumAmplitudes(const TLHarmonicCandidate& c) {
  float sum = 0.0f;
  for (const TLCandidateHarmonic& h : c.harmonics) sum += static_cast<float>(h.amplitude);
  return sum;
}

// A ghost root: a series below 100 Hz whose loudest harmonic is its 4th, 5th or 6th and whose
// first three are all weak against it. What it gathers are mostly the notes above it (a low
// triad's notes are the 4th to 6th harmonics of a root two octaves below), so it is weighed below
// them; it can still win where nothing else explains its peaks. Only where several notes are
// looked for: with one, the series that explains the most stays the one taken, and lowering it
// would only make frames alternate.
constexpr float kGhostRootBelowHz = 100.0f;
constexpr double kGhostRootFirstShare = 0.1;
const double kGhostRootGain = DbToGain(-6);

bool IsFarBelowItsHarmonics(const TLHarmonicCandidate& c) {
  if (!(c.fundamental < kGhostRootBelowHz)) return false;
  int loudest = 0;
  for (int k = 1; k < kN; ++k) {
    if (c.harmonics[k].amplitude > c.harmonics[loudest].amplitude) loudest = k;
  }
  const double first =
      std::max({c.harmonics[0].amplitude, c.harmonics[1].amplitude, c.harmonics[2].amplitude});
  return loudest >= 3 && loudest <= 5 && first < kGhostRootFirstShare * c.harmonics[loudest].amplitude;
}

// Lowers the ghost roots' scores where a series that is no ghost root would then outweigh them;
// where none would, the order of the candidates is left as it was.
void WeighGhostRootsBelowTheirNotes(TLCandidateWorkspace& ws) {
  float bestNote = 0.0f;
  for (int p = 0; p < ws.orderCount; ++p) {
    const TLHarmonicCandidate& c = ws.candidates[ws.order[p]];
    if (!IsFarBelowItsHarmonics(c)) bestNote = std::max(bestNote, c.score);
  }
  for (int p = 0; p < ws.orderCount; ++p) {
    TLHarmonicCandidate& c = ws.candidates[ws.order[p]];
    const auto lowered = static_cast<float>(c.score * kGhostRootGain);
    if (IsFarBelowItsHarmonics(c) && bestNote > lowered) c.score = lowered;
  }
}

int EffectiveCount(const TLHarmonicCandidate& c) {
  int d = std::min<int>(c.harmonicCount, kN);
  while (d > 0 && c.harmonics[d - 1].amplitude == 0.0) --d;
  return d;
}

inline double OverlapExcess(double a1, double u1, double l1, double a2, double u2, double l2) {
  const bool oneLowerHalf = (l1 == 0.5) != (l2 == 0.5);
  const double g = a1 * u1 - (oneLowerHalf ? a2 * std::max(u1 - (0.5 - u2), 0.0) : a2 * u2);
  const bool sameUpperHalf = (u2 == 0.5) == (u1 == 0.5);
  const double h = a1 * l1 - (sameUpperHalf ? a2 * l2 : a2 * std::max(l1 - (0.5 - l2), 0.0));
  return std::max(g, 0.0) + std::max(h, 0.0);
}

bool SameBits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

// The divisors j <= n / 2 of every harmonic number n <= kN.
struct DivisorTable {
  uint8_t count[kN + 1] = {};
  uint8_t divisors[kN + 1][kN / 2] = {};
};

constexpr DivisorTable MakeDivisorTable() {
  DivisorTable table;
  for (int n = 1; n <= kN; ++n) {
    for (int j = 1; j <= n / 2; ++j) {
      if (n % j == 0) table.divisors[n][table.count[n]++] = static_cast<uint8_t>(j);
    }
  }
  return table;
}

constexpr DivisorTable kDivisors = MakeDivisorTable();

// Order positions of the candidates using X's peak of harmonic n as a harmonic j dividing n with
// j <= n / 2 (distinct, in the order first met, X itself left out). seen[y] == mark tells that y is
// already listed; the caller gives a mark no entry of seen holds yet.
int CollectCompetitors(TLCandidateWorkspace& ws, int n, int32_t peak, int xPosition, uint16_t* list,
                       uint32_t* seen, uint32_t mark) {
  int count = 0;
  for (int i = 0; i < kDivisors.count[n]; ++i) {
    const int j = kDivisors.divisors[n][i];
    const int16_t* slots = ws.peakUsage.data() +
                           (static_cast<size_t>(peak) * kN + static_cast<size_t>(j - 1)) * kTLPeakUsageSlots;
    for (int s = 0; s < kTLPeakUsageSlots && slots[s] >= 0; ++s) {
      const auto y = static_cast<uint16_t>(slots[s]);
      if (y == xPosition || seen[y] == mark) continue;
      if (count < kTLMaxWorkingCandidates) {
        list[count++] = y;
        seen[y] = mark;
      }
    }
  }
  return count;
}

// True when Y is a short, thin note whose harmonic 1 is all it has (a weak competitor of X).
bool IsWeakCompetitor(const TLAnalysisSettings& settings, const TLHarmonicCandidate& x,
                      const TLHarmonicCandidate& y, int n) {
  if (settings.presetFull || settings.reducedPolyphony || settings.maxNotes < 3) return false;
  if (!(x.fundamental > 100.0f) || !(n == 2 || n == 3 || n == 5)) return false;
  if (y.continuity > TLFramesRounded(0.05)) return false;
  double upper = 0.0;
  for (int k = 2; k <= std::min<int>(y.harmonicCount, 8); ++k) upper += y.harmonics[k - 1].amplitude;
  const double gain = y.fundamental > 600.0f ? kGainMinus10Db : kGainMinus15Db;
  return upper < gain * y.harmonics[0].amplitude;
}

// The ratio pairs of the candidates' harmonics, computed when first asked for: they depend only on
// the spread amplitudes, the peaks and the series' frequencies, which resolution leaves alone.
class PairTable {
 public:
  PairTable(TLCandidateWorkspace& ws, const TLSpectralPeak* peaks) : ws_(ws), peaks_(peaks) {
    const size_t candidates = ws.candidateCount;
    if (ws.claimedHalves.size() < candidates * kN) ws.claimedHalves.resize(candidates * kN);
    ws.claimedHalvesKnown.assign(candidates, 0);
  }
  // Pairs of harmonics 1..upTo (at most kN) of the candidate at order position p; index h - 1.
  const RatioPair* Of(int p, int upTo) {
    const uint16_t c = ws_.order[p];
    RatioPair* row = ws_.claimedHalves.data() + static_cast<size_t>(c) * kN;
    uint8_t& known = ws_.claimedHalvesKnown[c];
    for (int h = known + 1; h <= upTo; ++h) row[h - 1] = PairOf(ws_.candidates[c], h, kN, peaks_);
    known = std::max<uint8_t>(known, static_cast<uint8_t>(upTo));
    return row;
  }

 private:
  TLCandidateWorkspace& ws_;
  const TLSpectralPeak* peaks_;
};

// The competitor lists of every candidate X, collected in the first pass and read again in the
// second: they depend only on the peak usage and X's peaks and order position, which resolution
// leaves alone, and the second pass reads them only for harmonics up to X's effective count, which
// resolution can only lower (amplitudes fall, never rise from zero).
class CompetitorLists {
 public:
  // Takes the workspace's tables for a resolution of orderCount candidates (no allocation once
  // they have grown to the largest resolution).
  CompetitorLists(TLCandidateWorkspace& ws, int orderCount) : ws_(ws) {
    const size_t slots = static_cast<size_t>(orderCount) * kN;
    ws.competitorItems.clear();
    ws.competitorStart.assign(slots, 0);
    ws.competitorCount.assign(slots, 0);
    if (ws.competitorSeen.size() < static_cast<size_t>(std::max(orderCount, 1)))
      ws.competitorSeen.resize(static_cast<size_t>(std::max(orderCount, 1)), 0);
  }
  // Collects X's lists for harmonics 2..d into the workspace's scratch lists and keeps them.
  void Collect(const TLHarmonicCandidate& x, int xp, int d) {
    for (int n = 2; n <= d; ++n) {
      const int32_t peak = x.harmonics[n - 1].peak;
      uint16_t* list = ws_.competitors.data() + static_cast<size_t>(n - 1) * kTLMaxWorkingCandidates;
      const int count =
          peak >= 0 ? CollectCompetitors(ws_, n, peak, xp, list, ws_.competitorSeen.data(), NextMark()) : 0;
      const size_t slot = static_cast<size_t>(xp) * kN + static_cast<size_t>(n - 1);
      ws_.competitorStart[slot] = static_cast<uint32_t>(ws_.competitorItems.size());
      ws_.competitorCount[slot] = static_cast<uint16_t>(count);
      ws_.competitorItems.insert(ws_.competitorItems.end(), list, list + count);
    }
  }
  // The list kept for harmonic n of the candidate at order position xp.
  const uint16_t* List(int xp, int n) const {
    return ws_.competitorItems.data() +
           ws_.competitorStart[static_cast<size_t>(xp) * kN + static_cast<size_t>(n - 1)];
  }
  int Count(int xp, int n) const {
    return ws_.competitorCount[static_cast<size_t>(xp) * kN + static_cast<size_t>(n - 1)];
  }

 private:
  // A mark no entry of the seen table holds yet (the table starts afresh when the marks wrap).
  uint32_t NextMark() {
    if (++ws_.competitorMark == 0) {
      std::fill(ws_.competitorSeen.begin(), ws_.competitorSeen.end(), 0u);
      ws_.competitorMark = 1;
    }
    return ws_.competitorMark;
  }
  TLCandidateWorkspace& ws_;
};

// Resolution of one candidate X (order position xp) in pass `pass` (0 or 1).
void ResolveCandidate(TLAnalysisContext* ctx, PairTable& pairTable, CompetitorLists& lists, int xp,
                      int pass) {
  TLCandidateWorkspace& ws = ctx->candidateSearch;
  TLHarmonicCandidate& x = ws.candidates[ws.order[xp]];
  const int d = EffectiveCount(x);
  if (d < 2) return;
  if (pass == 0) lists.Collect(x, xp, d);
  // xPair[m] and yPair[k] are the pairs of harmonics m of X and k of Y (1-based).
  const RatioPair* xPair = pairTable.Of(xp, d) - 1;
  // X's amplitudes and note-like weights by harmonic (1-based): X changes only at the end.
  double amplitudes[kN + 1];
  double weights[kN + 1];
  for (int m = 1; m <= d; ++m) {
    amplitudes[m] = x.harmonics[m - 1].amplitude;
    weights[m] = x.harmonics[m - 1].envelope[1];
  }
  auto share = [&](int m) { return amplitudes[m]; };

  double taken[kN + 1] = {};
  double previous[kN + 1] = {};
  bool changed = false;
  // The inputs of the sharing (zero past d): the measured amounts left after what was taken, and
  // the reference, which is lowerReference up to the current harmonic and the measured amount
  // above it. The last sharing (made for harmonic lastN) is reused while its inputs repeat.
  double measured[kN] = {};
  double reference[kN] = {};
  double lowerReference[kN + 1];
  double reshared[kN];
  double relimits[kN];
  bool haveLast = false;
  bool inputsChanged = true;
  int lastN = 0;
  auto updateMeasuredAt = [&](int m) {
    const double left = share(m) - taken[m];
    if (!SameBits(left, measured[m - 1])) inputsChanged = true;
    measured[m - 1] = left;
  };
  auto updateMeasured = [&] {
    for (int m = 1; m <= d; ++m) updateMeasuredAt(m);
  };
  const int subSteps = pass == 0 ? 2 : 1;
  const bool anyNegative = std::any_of(amplitudes + 1, amplitudes + d + 1, [](double a) { return a < 0.0; });
  for (int sub = 0; sub < subSteps; ++sub) {
    // When the first step took nothing, the second would repeat it with the same inputs.
    if (sub == 1 && !changed && !anyNegative) break;
    if (pass == 0) {
      std::copy(taken, taken + kN + 1, previous);
      if (sub == 0) std::fill(previous, previous + kN + 1, 0.0);
      std::fill(taken, taken + kN + 1, 0.0);
      changed = false;
      for (int m = 1; m <= d; ++m) {
        lowerReference[m] = sub == 0 ? std::min(weights[m], share(m))
                                     : std::min(weights[m], std::max(share(m) - previous[m], 0.0));
      }
      updateMeasured();
      inputsChanged = true;
    }
    for (int n = d; n >= 2; --n) {
      const int competitors = lists.Count(xp, n);
      if (x.harmonics[n - 1].peak < 0 || competitors == 0) continue;
      // Amounts are taken only at the multiples of n; the entries between are never read.
      double amounts[kN + 1];
      bool takesHere = false;
      if (pass == 0) {
        for (int m = n; m <= d; m += n) amounts[m] = 0.0;
      }
      // The sharing for n is made when a competitor first needs it: a competitor whose shares at
      // the multiples of n are all zero claims nothing whatever X's sharing is. Skipping it leaves
      // lastN at the last sharing made, whose reference the checks below still describe.
      bool sharedForN = pass != 0;
      auto shareForN = [&] {
        if (sharedForN) return;
        sharedForN = true;
        // Since the last sharing, only the harmonics between n and lastN changed their reference.
        bool same = haveLast && !inputsChanged;
        for (int m = n + 1; same && m <= lastN; ++m) same = SameBits(lowerReference[m], measured[m - 1]);
        if (!same) {
          if (haveLast && !inputsChanged) {
            // The reference was last built for lastN (or for a higher n whose entries down to
            // lastN were found equal to the measured ones): only (n, lastN] move over.
            for (int m = n + 1; m <= lastN; ++m) reference[m - 1] = measured[m - 1];
          } else {
            for (int m = 1; m <= d; ++m) reference[m - 1] = m <= n ? lowerReference[m] : measured[m - 1];
          }
          TLShareHarmonicAmplitudes(ctx->settings, measured, reshared, nullptr, x.harmonicCount, &x,
                                    x.fundamental, reference, relimits, 2, 48);
          haveLast = true;
          inputsChanged = false;
        }
        lastN = n;
      };
      const uint16_t* list = lists.List(xp, n);
      for (int ci = 0; ci < competitors; ++ci) {
        TLHarmonicCandidate& y = ws.candidates[ws.order[list[ci]]];
        const int pairs = std::min<int>(kN / n, y.harmonicCount);
        // Only the harmonics of Y that meet harmonics of X are read below.
        const RatioPair* yPairs = pairTable.Of(list[ci], std::max(1, std::min(pairs, d / n))) - 1;
        RatioPair first = yPairs[1];
        if (IsWeakCompetitor(ctx->settings, x, y, n)) {
          first.upper = std::min(first.upper, xPair[n].upper);
          first.lower = std::min(first.lower, xPair[n].lower);
        }
        auto yPair = [&](int k) -> const RatioPair& { return k == 1 ? first : yPairs[k]; };
        auto yShare = [&](int k) { return y.harmonics[k - 1].amplitude; };
        auto ySpread = [&](int k) { return y.harmonics[k - 1].spread; };
        auto overlapOfY = [&](int k, double amount) {
          return OverlapExcess(ySpread(k), yPair(k).upper, yPair(k).lower, amount, xPair[n * k].upper,
                               xPair[n * k].lower);
        };
        auto overlapOfX = [&](int k, double amount) {
          const int m = n * k;
          return OverlapExcess(x.harmonics[m - 1].spread, xPair[m].upper, xPair[m].lower, amount,
                               yPair(k).upper, yPair(k).lower);
        };
        // Y takes from X's harmonic n * k only where both use the same peak, or neither has one.
        auto meets = [&](int k) {
          const int32_t yPeak = y.harmonics[k - 1].peak;
          const int32_t xPeak = x.harmonics[n * k - 1].peak;
          return (yPeak >= 0 && yPeak == xPeak) || (yPeak < 0 && xPeak < 0 && share(n * k) != 0.0);
        };
        if (pass == 0) {
          // The amount Y could take at a harmonic grows with the fit below, which is at most 1 (the
          // overlap falls as its second amount grows, Y's halves being non-negative): a competitor
          // that takes nothing at fit 1 takes nothing whatever X's sharing is, and neither its
          // claim nor the sharing is worked out for it.
          bool mayTake = false;
          for (int k = 1; k <= pairs && n * k <= d && !mayTake; ++k) {
            const double ys = yShare(k);
            if (ys == 0.0 || !meets(k)) continue;
            const bool monotone = ys > 0.0 && yPair(k).upper >= 0.0 && yPair(k).lower >= 0.0;
            mayTake = !monotone || !(share(n * k) - overlapOfX(k, ys) <= amounts[n * k]);
          }
          if (!mayTake) continue;
          shareForN();
          double claimed = 0.0;
          double limitSum = 0.0;
          for (int k = 1; k <= pairs && n * k <= d; ++k) {
            claimed += std::min(yShare(k), overlapOfY(k, reshared[n * k - 1]));
            limitSum += relimits[n * k - 1];
          }
          if (!(claimed > 0.0)) continue;
          const double fit = limitSum == 0.0 ? 1.0 : std::min(claimed / limitSum, 1.0);
          for (int k = 1; k <= pairs && n * k <= d; ++k) {
            const int m = n * k;
            if (yShare(k) == 0.0 || !meets(k)) continue;
            const double amount = share(m) - overlapOfX(k, yShare(k) * fit);
            if (amount > amounts[m]) {
              amounts[m] = amount;
              changed = true;
              takesHere = true;
            }
          }
        } else {
          // Y's overlap with all of X's share at each harmonic bounds the working amount from
          // below (the ratio is at most 1 and the overlap falls as X's amount grows, X's halves
          // being non-negative): when no cap could fall at that bound, Y's caps stay as they are and
          // X's keep is not worked out.
          const int last = std::min(pairs, d / n);
          double overlaps[kN + 1];
          bool mayLower = false;
          for (int k = 1; k <= last; ++k) {
            const int m = n * k;
            overlaps[k] = overlapOfY(k, share(m));
            const bool monotone = share(m) >= 0.0 && xPair[m].upper >= 0.0 && xPair[m].lower >= 0.0;
            const double least =
                0.33333333333333337 * std::min(yShare(k), overlaps[k]) + 0.6666666666666666 * overlaps[k];
            mayLower = mayLower || !monotone || !(least >= y.harmonics[k - 1].envelope[2]);
          }
          if (!mayLower) continue;
          double kept = 0.0;
          double limitSum = 0.0;
          for (int k = 1; k <= last; ++k) {
            kept += std::min(share(n * k), overlapOfX(k, yShare(k)));
            limitSum += y.harmonics[k - 1].envelope[0];
          }
          if (!(kept > 0.0)) continue;
          const double ratio = limitSum == 0.0 ? 1.0 : std::min(kept / limitSum, 1.0);
          for (int k = 1; k <= last; ++k) {
            const double working = std::min(yShare(k), overlapOfY(k, share(n * k) * ratio));
            double& cap = y.harmonics[k - 1].envelope[2];
            cap = std::min(cap, 0.33333333333333337 * working + 0.6666666666666666 * overlaps[k]);
          }
        }
      }
      // Nothing taken at this n leaves taken, and so the measured amounts, as they are.
      if (pass == 0 && takesHere) {
        if (ctx->settings.presetTwoNotes) {
          const double gain = x.continuity < TLFramesRounded(0.05) ? kGainMinus5Db : kGainMinus20Db;
          for (int m = n; m <= std::min(d, 7); m += n) amounts[m] *= gain;
        } else if (ctx->settings.presetMidRange) {
          for (int m = n; m <= std::min(d, 4); m += n) amounts[m] *= kGainMinus10Db;
        }
        for (int m = n; m <= d; m += n) {
          if (!(amounts[m] > taken[m])) continue;
          taken[m] = amounts[m];
          updateMeasuredAt(m);
        }
      }
    }
  }
  if (pass == 0 && changed) {
    for (int m = 1; m <= kN; ++m) {
      x.harmonics[m - 1].amplitude = std::max(x.harmonics[m - 1].amplitude - taken[m], 0.0);
    }
  }
}

}  // namespace

double TLOverlapExcess(double a1, double u1, double l1, double a2, double u2, double l2) {
  return OverlapExcess(a1, u1, l1, a2, u2, l2);
}

void TLSortCandidatesByFrequency(TLCandidateWorkspace* ws) {
  const TLHarmonicCandidate* c = ws->candidates.data();
  TLQuickSortIndexes(
      ws->order.data(), ws->orderCount,
      [c](uint16_t a, uint16_t b) { return c[a].fundamental < c[b].fundamental; }, ws->stackLow.data(),
      ws->stackHigh.data());
}

void TLSortCandidatesByScore(TLCandidateWorkspace* ws) {
  const TLHarmonicCandidate* c = ws->candidates.data();
  TLQuickSortIndexes(
      ws->order.data(), ws->orderCount, [c](uint16_t a, uint16_t b) { return c[a].score > c[b].score; },
      ws->stackLow.data(), ws->stackHigh.data());
}

void TLRemoveDuplicateCandidates(TLAnalysisContext* ctx) {
  TLCandidateWorkspace& ws = ctx->candidateSearch;
  for (int i = 0; i < ws.orderCount; ++i) {
    const TLHarmonicCandidate& a = ws.candidates[ws.order[i]];
    if (a.score == 0.0f) continue;
    for (int j = i + 1; j < ws.orderCount; ++j) {
      TLHarmonicCandidate& b = ws.candidates[ws.order[j]];
      if (b.score == 0.0f || !TLPanCompatible(a.pan, b.pan)) continue;
      if (TLIsSamePitch(a.harmonics[0].pitch, b.harmonics[0].pitch, a.fundamental, b.fundamental, 0.5f,
                        6.5f)) {
        b.score = 0.0f;
      }
    }
  }
  int kept = 0;
  for (int i = 0; i < ws.orderCount; ++i) {
    if (ws.candidates[ws.order[i]].score != 0.0f) ws.order[kept++] = ws.order[i];
  }
  ws.orderCount = static_cast<uint16_t>(kept);
}

void TLMapPeakUsage(TLAnalysisContext* ctx, int32_t peakCount) {
  TLCandidateWorkspace& ws = ctx->candidateSearch;
  const size_t perPeak = static_cast<size_t>(kN) * kTLPeakUsageSlots;
  std::fill(ws.peakUsage.begin(), ws.peakUsage.begin() + static_cast<ptrdiff_t>(perPeak * peakCount),
            int16_t{-1});
  for (int p = 0; p < ws.orderCount; ++p) {
    const TLHarmonicCandidate& c = ws.candidates[ws.order[p]];
    for (int h = 0; h < kN; ++h) {
      const int32_t peak = c.harmonics[h].peak;
      if (peak < 0 || peak >= peakCount) continue;
      int16_t* slots = ws.peakUsage.data() + static_cast<size_t>(peak) * perPeak +
                       static_cast<size_t>(h) * kTLPeakUsageSlots;
      for (int s = 0; s < kTLPeakUsageSlots; ++s) {
        if (slots[s] < 0) {
          slots[s] = static_cast<int16_t>(p);
          break;
        }
      }
    }
  }
}

void TLMatchHarmonicsToPeaks(TLAnalysisContext* ctx, TLHarmonicCandidate* c, const TLSpectralPeak* peaks,
                             int32_t peakCount, int firstHarmonic) {
  (void)peakCount;
  TLSeriesMatch match;
  TLMatchSeries(ctx, peaks, c->fundamental, c->inharmonicity, c->harmonics[0].pitch, c->pan, firstHarmonic,
                TLMatchRule::kMatchWeight, &match);
  for (int k = std::max(firstHarmonic, 1); k <= kN; ++k) {
    TLCandidateHarmonic& h = c->harmonics[k - 1];
    h.pitch = match.pitch[k - 1];
    h.seedPeak = -1;
    h.peak = match.peak[k - 1];
    h.amplitude = h.spread = c->share[k - 1] =
        h.peak >= 0 ? peaks[h.peak].amplitude * match.weight[k - 1] : 0.0;
  }
  c->harmonicCount = static_cast<uint8_t>(match.count);
}

void TLAddHistoryCandidates(TLAnalysisContext* ctx, const TLSpectralPeak* peaks, int32_t peakCount) {
  TLCandidateWorkspace& ws = ctx->candidateSearch;
  if (ws.history == nullptr || ws.historyCount <= 0) return;
  const TLCandidateHistory& newest = ws.history[0];
  for (int i = 0; i < std::min<int>(newest.count, kTLMaxFrameCandidates); ++i) {
    const TLHistoryCandidate& h = newest.candidates[i];
    if (h.active != 1) continue;
    TLHarmonicCandidate* c = TLNewCandidate(ctx, h.pan, h.fundamental, h.inharmonicity);
    if (c == nullptr) return;
    TLMatchHarmonicsToPeaks(ctx, c, peaks, peakCount, 1);
    double spread[kN];
    double shared[kN];
    for (int k = 0; k < kN; ++k) spread[k] = c->harmonics[k].spread;
    TLShareHarmonicAmplitudes(ctx->settings, spread, shared, nullptr, c->harmonicCount, nullptr,
                              c->fundamental, nullptr, nullptr, 2, 48);
    for (int k = 0; k < kN; ++k) c->harmonics[k].amplitude = c->share[k] = shared[k];
  }
}

void TLWeighNoteLikeHarmonics(const TLAnalysisSettings& settings, const TLHarmonicCandidate& c,
                              double out[kTLSeriesHarmonics]) {
  std::fill(out, out + kN, 0.0);
  const int count = std::min<int>(c.harmonicCount, kN);
  if (count == 0) return;
  out[0] = c.harmonics[0].spread;
  const int rootNote = static_cast<int>(c.harmonics[0].pitch + 0.5001f);
  for (int n = 2; n <= count; ++n) {
    const TLCandidateHarmonic& h = c.harmonics[n - 1];
    const double expected = HarmonicPartialFrequency(1, n, c.inharmonicity, c.fundamental);
    const int note = static_cast<int>(h.pitch + 0.5001f);
    if (expected > settings.highestFundamental || note <= rootNote) {
      out[n - 1] = h.spread;
    } else {
      out[n - 1] = h.spread * std::min(std::fabs(h.pitch - static_cast<float>(note)) / 0.6, 1.0);
    }
  }
  double first[kN];
  std::copy(out, out + kN, first);
  for (int n = 2; n <= count; ++n) {
    const double spread = c.harmonics[n - 1].spread;
    if (!(first[n - 1] < spread)) continue;
    double neighbours = 0.0;
    for (int k : {n - 2, n - 1, n + 1, n + 2}) {
      if (k >= 1 && k <= count && k != n) neighbours += first[k - 1];
    }
    out[n - 1] = std::max(out[n - 1], std::min(spread, neighbours));
  }
}

void TLResolveSharedPeaks(TLAnalysisContext* ctx, const TLSpectralPeak* peaks) {
  TLCandidateWorkspace& ws = ctx->candidateSearch;
  const TLAnalysisSettings& s = ctx->settings;
  const int passes = s.reducedPolyphony || s.presetFull || s.partialPolyphony ? 1 : 2;
  PairTable pairTable(ws, peaks);
  CompetitorLists lists(ws, ws.orderCount);
  for (int pass = 0; pass < passes; ++pass) {
    for (int p = ws.orderCount - 1; p >= 0; --p) ResolveCandidate(ctx, pairTable, lists, p, pass);
  }
}

void TLScoreCandidates(TLAnalysisContext* ctx, const TLFrameCandidate* accepted, int32_t acceptedCount,
                       const TLSpectralPeak* peaks, int32_t peakCount, int32_t frame) {
  (void)accepted;
  (void)acceptedCount;
  TLCandidateWorkspace& ws = ctx->candidateSearch;
  TLAddHistoryCandidates(ctx, peaks, peakCount);
  for (int i = 0; i < ws.candidateCount; ++i) {
    ws.candidates[i].score = SumAmplitudes(ws.candidates[i]);
    ws.order[i] = static_cast<uint16_t>(i);
  }
  ws.orderCount = ws.candidateCount;
  TLSortCandidatesByScore(&ws);
  TLRemoveDuplicateCandidates(ctx);
  TLSortCandidatesByFrequency(&ws);
  TLMapPeakUsage(ctx, peakCount);
  for (int p = 0; p < ws.orderCount; ++p) TLMeasureCandidateContinuity(ctx, &ws.candidates[ws.order[p]]);
  TLMeasureMissingHarmonics(ctx, frame);

  for (int p = 0; p < ws.orderCount; ++p) {
    TLHarmonicCandidate& c = ws.candidates[ws.order[p]];
    double input[kN];
    for (int k = 0; k < kN; ++k) input[k] = c.harmonics[k].spread;
    for (int k = 1; k <= 2; ++k) {
      const auto expected =
          static_cast<float>(HarmonicPartialFrequency(1, k, c.inharmonicity, c.fundamental));
      input[k - 1] =
          std::max(input[k - 1] - TLNeighbourLevel(ctx, frame, TLPanGroup(c.pan), 2, expected), 0.0);
    }
    double shares[kN];
    double limits[kN];
    TLShareHarmonicAmplitudes(ctx->settings, input, shares, nullptr, c.harmonicCount, &c, c.fundamental,
                              nullptr, limits, 2, 48);
    double weighted[kN];
    TLWeighNoteLikeHarmonics(ctx->settings, c, weighted);
    for (int k = 0; k < kN; ++k) {
      TLCandidateHarmonic& h = c.harmonics[k];
      if (k < c.harmonicCount) {
        h.amplitude = shares[k];
        h.envelope[0] = limits[k];
        h.envelope[1] = weighted[k];
        h.envelope[2] = shares[k];
      } else {
        h.amplitude = 0.0;
        h.envelope[0] = h.envelope[1] = h.envelope[2] = 0.0;
      }
    }
  }
  TLResolveSharedPeaks(ctx, peaks);
  for (int p = 0; p < ws.orderCount; ++p) {
    TLHarmonicCandidate& c = ws.candidates[ws.order[p]];
    if (!ctx->settings.partialPolyphony) {
      for (TLCandidateHarmonic& h : c.harmonics) h.amplitude = std::min(h.amplitude, h.envelope[2]);
    }
    c.score = SumAmplitudes(c);
  }
  if (ctx->settings.maxNotes > 1) WeighGhostRootsBelowTheirNotes(ws);
}
