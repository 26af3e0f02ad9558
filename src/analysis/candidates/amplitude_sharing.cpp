// Harmonic amplitude sharing against octave ambiguity.
#include "analysis/candidates/amplitude_sharing.h"

#include <algorithm>
#include <cstdint>

#include "analysis/analysis_globals.h"
#include "analysis/candidates/candidate_pitch.h"
#include "analysis/candidates/candidate_simd.h"
#include "analysis/candidates/candidate_types.h"
#include "song/unit_conversion.h"

namespace {

constexpr int kN = kTLSeriesHarmonics;
constexpr double kDone = 0.001;
const double kGainPlus15Db = DbToGain(15);  // worked out once: the sharing runs in inner loops

int EffectiveCount(const double* a, const double* r, int count) {
  int e = std::clamp(count, 0, kN);
  while (e > 0 && !(a[e - 1] > 0.0) && r[e - 1] == 0.0) --e;
  return e;
}

// Runs the envelope step (TLEnvelopeShares) on A with the references r, which writes every entry of
// shared (zero past the effective count); returns the effective count (0: shared is all zero).
int LimitByEnvelope(const double* a, const double* r, int count, double* shared, double* limits) {
  const int e = EffectiveCount(a, r, count);
  if (e == 0) {
    std::fill(shared, shared + kN, 0.0);
    if (limits != nullptr) {
      limits[0] = 32767.0;  // entry 0 has no limit
      std::fill(limits + 1, limits + kN, 0.0);
    }
    return 0;
  }
  TLEnvelopeShares(a, r, e, shared, limits);
  return e;
}

// The harmonic numbers that are multiples of 3 or 5, in order.
constexpr int kMultiplesOf3Or5[] = {3,  5,  6,  9,  10, 12, 15, 18, 20, 21, 24,
                                    25, 27, 30, 33, 35, 36, 39, 40, 42, 45, 48};

// Bit n set for every harmonic number n (1..kN) that is a multiple of order.
constexpr uint64_t MultiplesMask(int order) {
  uint64_t mask = 0;
  for (int n = order; n <= kN; n += order) mask |= uint64_t{1} << n;
  return mask;
}

double SumOfMultiples(const double* shared, int order, int e) {
  double sum = 0.0;
  for (int n = order; n <= e; n += order) sum += shared[n - 1];
  return sum;
}

double OctaveFactor(const TLAnalysisSettings& settings, const TLHarmonicCandidate* candidate,
                    float fundamentalHz) {
  if (settings.presetMidRange || settings.presetTwoNotes) return 10.0;
  if (settings.maxNotes != 1) {
    const bool low = fundamentalHz < 60.0f;
    const bool steadyHigh =
        candidate != nullptr && fundamentalHz > 600.0f && candidate->continuity >= TLFramesRounded(0.035);
    if (low || steadyHigh) return kGainPlus15Db;
  }
  return 4.466835922;
}

}  // namespace

void TLEnvelopeLimit(const double* measured, double* shared, const double* reference, int count) {
  const double* r = reference != nullptr ? reference : measured;
  LimitByEnvelope(measured, r, count, shared, nullptr);
}

void TLEnvelopeLimitBounded(const double* measured, double* shared, const double* reference, int count,
                            double* limits) {
  const double* r = reference != nullptr ? reference : measured;
  LimitByEnvelope(measured, r, count, shared, limits);
}

void TLShareHarmonicAmplitudes(const TLAnalysisSettings& settings, const double* measured, double* shared,
                               const float* pitches, int count, const TLHarmonicCandidate* candidate,
                               float fundamentalHz, const double* reference, double* limits, int lowestOrder,
                               int highestOrder) {
  (void)pitches;
  const double* a = measured;
  const double* r = reference != nullptr ? reference : measured;
  const int e = LimitByEnvelope(a, r, count, shared, limits);
  if (e == 0 || lowestOrder == 0) return;

  int highest = highestOrder;
  if (highest > 2 && settings.maxNotes < 3) highest = 2;
  if (highest < 2) return;

  // Caps of the orders 3 and 5, from the series before any order changes it (only the entries of
  // multiples of 3 and 5 are read).
  double multiples[kN + 1];
  if (e >= 3 && highest >= 3) {
    for (int m : kMultiplesOf3Or5) {
      if (m > e) break;
      multiples[m] = SumOfMultiples(shared, m, e);
    }
  }
  const int top = limits != nullptr ? std::min(e + 2, kN) : e;
  double caps[kN + 1];   // the cap of every harmonic visited by the current order
  double claim[kN + 3];  // order 2: claim[k] for k = 0..top + 2
  double running = 0.0;
  bool runningStarted = false;
  uint64_t risen = 0;  // bit n: harmonic n's share was raised by an order
  for (int order = std::min({highest, e, 5}); order >= lowestOrder; --order) {
    if (order > 2 && order % 2 == 0) continue;
    double budget;
    if (order >= 3) {
      if (!runningStarted) {
        for (int n = order - 2; n <= e; ++n) running += shared[n - 1];
        runningStarted = true;
      } else {
        running += shared[0] + shared[1];  // from order 5 to order 3
      }
      // The sum of the order's multiples is the cap worked out above while none of them has risen.
      const bool anyRisen = (risen & MultiplesMask(order)) != 0;
      budget = running - 2.0 * (anyRisen ? SumOfMultiples(shared, order, e) : multiples[order]);
    } else {
      // The odd and the even sums side by side, each in its own order of harmonics.
      double odd = 0.0;
      double even = 0.0;
      int n = 1;
      for (; n + 1 <= e; n += 2) {
        odd += shared[n - 1];
        even += shared[n];
      }
      if (n <= e) odd += shared[n - 1];
      budget = OctaveFactor(settings, candidate, fundamentalHz) * odd - even;
    }
    if (budget <= kDone) continue;
    if (order == 2) {
      // What each harmonic claims of its neighbours: the larger of its share and its reference,
      // zero outside 1..e. Only even entries change while order 2 runs (kept up to date below).
      claim[0] = 0.0;
      for (int k = 1; k <= e; ++k) claim[k] = std::max(shared[k - 1], r[k - 1]);
      std::fill(claim + e + 1, claim + std::min(top + 3, kN + 3), 0.0);
    }

    int visited = 0;
    for (int n = order; n <= top; n += order) {
      if (limits == nullptr && (a[n - 1] == 0.0 || shared[n - 1] >= a[n - 1] - kDone)) continue;
      const double target = n <= e ? std::min(shared[n - 1] + budget, a[n - 1]) : 0.0;
      double cap;
      if (order >= 3) {
        cap = n <= e ? multiples[n] : 0.0;
      } else if (n == 2) {
        cap = target;
      } else {
        cap = claim[n - 1] + std::min(claim[n - 1], claim[n - 2]) + claim[n + 1] +
              std::min(claim[n + 1], claim[n + 2]);
      }
      const double t = std::min(target, cap);
      if (limits != nullptr) {
        limits[n - 1] = std::max(limits[n - 1], t);
        caps[n] = cap;
        visited = n;
      }
      if (n <= e && t > shared[n - 1]) {
        budget -= t - shared[n - 1];
        shared[n - 1] = t;
        risen |= uint64_t{1} << n;
        if (order == 2) claim[n] = std::max(t, r[n - 1]);
        if (budget <= kDone) break;
      }
    }
    if (limits != nullptr && budget > kDone) {
      // Each harmonic takes its room up to its cap while the budget lasts; a harmonic with room for
      // the whole budget takes it all and ends the loop (the budget drops to exactly zero).
      for (int n = order; n <= visited; n += order) {
        const double room = std::max(caps[n] - limits[n - 1], 0.0);
        if (budget < room) {
          limits[n - 1] += budget;
          break;
        }
        limits[n - 1] += room;
        budget -= room;
        if (budget <= kDone) break;
      }
    }
  }
}
