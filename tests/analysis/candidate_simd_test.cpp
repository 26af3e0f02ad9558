// The candidate search's SIMD kernels against their plain forms: the scan for a compatible working
// series (conflicts and added peaks in every vector of the 48 harmonics, the span set by either
// series) and the envelope limits by parity (every harmonic up to the asked one, odd and even
// lengths).
#include "analysis/candidates/candidate_simd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

constexpr int kN = kTLSeriesHarmonics;

TLSeriesPeaks Series(int count) {
  TLSeriesPeaks s{};
  std::fill(s.peak, s.peak + kN, int16_t{-1});
  std::fill(s.seedPeak, s.seedPeak + kTLSeedHarmonics, int16_t{-1});
  s.harmonicCount = static_cast<uint8_t>(count);
  for (int k = 0; k < count; ++k) s.peak[k] = static_cast<int16_t>(10 + k);
  return s;
}

TEST(CandidateSimdTest, CompatibleSeriesFollowsConflictsAndAddedPeaksOnEveryHarmonic) {
  struct Case {
    const char* what;
    int seriesCount;   // harmonics of the working series (peaks 10 + k)
    int newCount;      // harmonics of the new series (the same peaks)
    int changed;       // 0-based harmonic given another peak in the new series, -1 none
    int16_t changeTo;  // that peak (-1: the new series has none there)
    int dropped;       // 0-based harmonic the working series lacks, -1 none
    bool compatible;
    bool superset;
  };
  const Case cases[] = {
      {"the same peaks", 48, 48, -1, 0, -1, true, false},
      {"another peak at harmonic 1", 48, 48, 0, 400, -1, false, false},
      {"another peak at harmonic 20", 48, 48, 19, 400, -1, false, false},
      {"another peak at harmonic 48", 48, 48, 47, 400, -1, false, false},
      {"the new series lacks harmonic 40", 48, 48, 39, -1, -1, false, false},
      {"the new series adds harmonic 35", 48, 48, -1, 0, 34, true, true},
      {"the new series adds harmonics past the old count", 20, 48, -1, 0, -1, true, true},
      {"a shorter new series over a longer one", 48, 20, -1, 0, -1, false, false},
      {"a conflict past both counts is not seen", 20, 20, 30, 400, -1, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<TLSeriesPeaks> series(3, Series(48));
    for (auto& s : series) s.peak[5] = 300;  // incompatible at harmonic 6
    TLSeriesPeaks& mine = series[1];
    mine = Series(c.seriesCount);
    if (c.dropped >= 0) mine.peak[c.dropped] = -1;
    int16_t theirs[kN];
    std::fill(theirs, theirs + kN, int16_t{-1});
    for (int k = 0; k < c.newCount; ++k) theirs[k] = static_cast<int16_t>(10 + k);
    if (c.changed >= 0) {
      theirs[c.changed] = c.changeTo;
      mine.peak[c.changed] = static_cast<int16_t>(10 + c.changed);
    }
    bool superset = !c.superset;
    const int32_t found = TLPrecedingCompatibleSeries(series.data(), 2, theirs, c.newCount, &superset);
    EXPECT_EQ(found, c.compatible ? 1 : -1);
    if (c.compatible) {
      EXPECT_EQ(superset, c.superset);
    }
  }
}

TEST(CandidateSimdTest, CompatibleScanStartsAtItsPositionAndGoesDown) {
  std::vector<TLSeriesPeaks> series(5, Series(8));
  int16_t theirs[kN];
  std::fill(theirs, theirs + kN, int16_t{-1});
  for (int k = 0; k < 8; ++k) theirs[k] = static_cast<int16_t>(10 + k);
  series[4].peak[2] = 99;
  series[3].peak[2] = 99;
  bool superset = true;
  EXPECT_EQ(TLPrecedingCompatibleSeries(series.data(), 4, theirs, 8, &superset), 2);
  EXPECT_FALSE(superset);
  EXPECT_EQ(TLPrecedingCompatibleSeries(series.data(), 1, theirs, 8, &superset), 1);
  EXPECT_EQ(TLPrecedingCompatibleSeries(series.data(), -1, theirs, 8, &superset), -1);
}

// The plain forms of the limits.
double PlainLimit(const std::vector<double>& r, int n) {
  if (n % 2 == 0) {
    const double below = r[n - 1] > r[n - 2] ? r[n - 1] + r[n - 2] : 2.0 * r[n - 1];
    return below + (r[n + 1] + std::min(r[n + 1], r[n + 2]));
  }
  return r[n - 2] + std::min(r[n - 1], r[n]) + std::min(r[n + 1], r[n]) + r[n + 2];
}

TEST(CandidateSimdTest, EnvelopeLimitsMatchThePlainFormsBitForBit) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> amplitude(0.0, 3000.0);
  for (int last : {2, 3, 8, 9, 17, 46, 47, 48}) {
    for (int trial = 0; trial < 20; ++trial) {
      SCOPED_TRACE(last);
      const int e = std::max(last - 2, 1);
      std::vector<double> r(static_cast<size_t>(kN + 3 + kTLEnvelopePadding), 0.0);
      for (int k = 1; k <= e; ++k)
        r[static_cast<size_t>(k)] = trial % 3 == 0 && k % 4 == 0 ? 0.0 : amplitude(random);
      std::vector<double> limits(static_cast<size_t>(kN + 1 + kTLEnvelopePadding), -1.0);
      TLEnvelopeLimitsByParity(r.data(), last, limits.data());
      for (int n = 2; n <= last; ++n) EXPECT_EQ(limits[static_cast<size_t>(n)], PlainLimit(r, n)) << n;
    }
  }
}

// The envelope step as its header states it: shared = min(A, limit) from harmonic 2 to e, the
// limits to e + 2, zero past them; harmonic 2 has its own limit and A(1) enters at harmonics 9 and 12.
TEST(CandidateSimdTest, EnvelopeSharesMatchThePlainStepBitForBit) {
  std::mt19937 random(11);
  std::uniform_real_distribution<double> amplitude(0.0, 3000.0);
  for (int e : {1, 2, 3, 8, 9, 11, 12, 13, 40, 46, 47, 48}) {
    for (int trial = 0; trial < 12; ++trial) {
      SCOPED_TRACE(testing::Message() << "e " << e << " trial " << trial);
      // Entries past e hold values that must not be read as references.
      std::vector<double> a(kN, 777.0);
      std::vector<double> ref(kN, 555.0);
      for (int k = 0; k < e; ++k) {
        a[static_cast<size_t>(k)] = trial % 3 == 0 && k % 5 == 1 ? 0.0 : amplitude(random);
        ref[static_cast<size_t>(k)] = trial % 4 == 1 && k % 3 == 2 ? 0.0 : amplitude(random);
        // Some negative references give negative limits, where a zero A keeps its zero without limits.
        if (trial % 6 == 3 && k % 2 == 0) ref[static_cast<size_t>(k)] = -ref[static_cast<size_t>(k)];
      }
      std::vector<double> r(static_cast<size_t>(kN + 3 + kTLEnvelopePadding), 0.0);
      for (int k = 1; k <= e; ++k) r[static_cast<size_t>(k)] = ref[static_cast<size_t>(k - 1)];
      auto plain = [&](int n) {
        double limit = n == 2 ? r[1] + (r[3] + std::min(r[3], r[4])) : PlainLimit(r, n);
        if (n == 9 && e >= 12) limit += std::min(a[0], r[12]);
        if (n == 12) limit += std::min(a[0], r[9]);
        return limit;
      };
      const int last = std::min(e + 2, kN);
      for (bool withLimits : {true, false}) {
        std::vector<double> shared(kN, -1.0);
        std::vector<double> limits(kN, -1.0);
        TLEnvelopeShares(a.data(), ref.data(), e, shared.data(), withLimits ? limits.data() : nullptr);
        EXPECT_EQ(shared[0], a[0]);
        for (int n = 2; n <= kN; ++n) {
          const double an = a[static_cast<size_t>(n - 1)];
          const double expected = n > e ? 0.0 : !withLimits && an == 0.0 ? 0.0 : std::min(an, plain(n));
          EXPECT_EQ(shared[static_cast<size_t>(n - 1)], expected) << n << (withLimits ? " with limits" : "");
        }
        if (!withLimits) {
          EXPECT_EQ(limits, std::vector<double>(kN, -1.0));
          continue;
        }
        EXPECT_EQ(limits[0], 32767.0);
        for (int n = 2; n <= kN; ++n) {
          EXPECT_EQ(limits[static_cast<size_t>(n - 1)], n <= last ? plain(n) : 0.0) << n;
        }
      }
    }
  }
}

}  // namespace
