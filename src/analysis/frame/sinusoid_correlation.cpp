// Correlation sums against the sine-table oscillator, compiled for every x86-64 instruction set
// that Highway knows and dispatched at run time to the best one the machine has.
#include "analysis/frame/sinusoid_correlation.h"

#include <algorithm>
#include <vector>

#include "analysis/analysis_globals.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "analysis/frame/sinusoid_correlation.cpp"
#include <hwy/foreach_target.h>  // must come before highway.h
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace melo_correlation {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

constexpr int kPhaseShift = 64 - 15;
constexpr int64_t kSineMask = kTLSineTableSize - 1;
constexpr int64_t kQuarter = kTLSineTableSize / 4;

// Lanes hold the oscillator at samples i, i + 1, ..., i + N - 1. Per step of N samples the phase
// of each lane grows by N times its own increment plus chirp N (N - 1) / 2, and the increment by
// N chirp; `span` holds N times each lane's increment.
template <class D, class DU>
struct LaneOscillator {
  hn::Vec<DU> phase;
  hn::Vec<DU> span;
  hn::Vec<DU> spanGrowth;
  hn::Vec<DU> carry;

  LaneOscillator(DU du, uint64_t phase0, uint64_t delta, uint64_t chirp) {
    const size_t n = hn::Lanes(du);
#if HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL
    // Lane k: phase0 + k delta + k (k - 1) / 2 chirp, span 8 (delta + k chirp), all modulo 2^64.
    // The products by the lane number k and by k (k - 1) / 2 = 0, 0, 1, 3, 6, 10, 15, 21 are sums of
    // the shifted factor over the lanes whose multiplier has that bit set: a few one-cycle adds
    // where a 64-bit vector multiply takes fifteen cycles before the run's first gather. Lane masks
    // (bit k for lane k): for k, 0xAA, 0xCC, 0xF0 take 1, 2, 4 times the factor; for k (k - 1) / 2,
    // 0xCC, 0x78, 0xD0, 0x60, 0x80 take 1, 2, 4, 8, 16 times it (21 = 16 + 4 + 1, 15 = 8 + 4 + 2 + 1).
    const __m512i vdelta = _mm512_set1_epi64(static_cast<long long>(delta));
    const __m512i vchirp = _mm512_set1_epi64(static_cast<long long>(chirp));
    __m512i laneDelta = _mm512_maskz_mov_epi64(0xAA, vdelta);
    laneDelta = _mm512_mask_add_epi64(laneDelta, 0xCC, laneDelta, _mm512_slli_epi64(vdelta, 1));
    laneDelta = _mm512_mask_add_epi64(laneDelta, 0xF0, laneDelta, _mm512_slli_epi64(vdelta, 2));
    __m512i laneChirp = _mm512_setzero_si512();
    __m512i stepsChirp = _mm512_setzero_si512();
    if (chirp != 0) {
      laneChirp = _mm512_maskz_mov_epi64(0xAA, vchirp);
      laneChirp = _mm512_mask_add_epi64(laneChirp, 0xCC, laneChirp, _mm512_slli_epi64(vchirp, 1));
      laneChirp = _mm512_mask_add_epi64(laneChirp, 0xF0, laneChirp, _mm512_slli_epi64(vchirp, 2));
      stepsChirp = _mm512_maskz_mov_epi64(0xCC, vchirp);
      stepsChirp = _mm512_mask_add_epi64(stepsChirp, 0x78, stepsChirp, _mm512_slli_epi64(vchirp, 1));
      stepsChirp = _mm512_mask_add_epi64(stepsChirp, 0xD0, stepsChirp, _mm512_slli_epi64(vchirp, 2));
      stepsChirp = _mm512_mask_add_epi64(stepsChirp, 0x60, stepsChirp, _mm512_slli_epi64(vchirp, 3));
      stepsChirp = _mm512_mask_add_epi64(stepsChirp, 0x80, stepsChirp, _mm512_slli_epi64(vchirp, 4));
    }
    phase.raw = _mm512_add_epi64(_mm512_set1_epi64(static_cast<long long>(phase0)),
                                 _mm512_add_epi64(laneDelta, stepsChirp));
    span.raw = _mm512_slli_epi64(_mm512_add_epi64(vdelta, laneChirp), 3);
#else
    HWY_ALIGN uint64_t p[HWY_MAX_BYTES / sizeof(uint64_t)];
    HWY_ALIGN uint64_t s[HWY_MAX_BYTES / sizeof(uint64_t)];
    uint64_t ph = phase0;
    uint64_t de = delta;
    for (size_t k = 0; k < n; ++k) {
      p[k] = ph;
      s[k] = static_cast<uint64_t>(n) * de;
      ph += de;
      de += chirp;
    }
    phase = hn::Load(du, p);
    span = hn::Load(du, s);
#endif
    spanGrowth = hn::Set(du, static_cast<uint64_t>(n * n) * chirp);
    carry = hn::Set(du, static_cast<uint64_t>(n * (n - 1) / 2) * chirp);
  }
  void Step() {
    phase = hn::Add(phase, hn::Add(span, carry));
    span = hn::Add(span, spanGrowth);
  }
};

// The sine and cosine of every lane. With AVX-512 they are gathered from the pair table (entry i:
// table[i], table[i + quarter]): the two gathers of a lane read one cache line, where the plain
// table would take two, and cost less than eight separate 16-byte loads put together by shuffles
// (about a tenth of the correlation's time). Elsewhere by gathers from the plain table. All read
// the same values.
template <class D, class DI>
HWY_INLINE void SineCosine(D d, DI di, hn::Vec<hn::RebindToUnsigned<D>> phase,
                           const double* HWY_RESTRICT table, const double* HWY_RESTRICT pairs, hn::Vec<D>& s,
                           hn::Vec<D>& c) {
#if HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL
  (void)d;
  (void)di;
  (void)table;
  const __m512i at = _mm512_slli_epi64(_mm512_srli_epi64(phase.raw, kPhaseShift), 1);
  s.raw = _mm512_i64gather_pd(at, pairs, 8);
  c.raw = _mm512_i64gather_pd(at, pairs + 1, 8);
#else
  (void)pairs;
  const auto index = hn::BitCast(di, hn::ShiftRight<kPhaseShift>(phase));
  const auto cosIndex = hn::And(hn::Add(index, hn::Set(di, kQuarter)), hn::Set(di, kSineMask));
  s = hn::GatherIndex(d, table, index);
  c = hn::GatherIndex(d, table, cosIndex);
#endif
}

// One sample's sine and cosine from the pair table: one cache line, most often one the vector
// loop has just read, where the plain table would take two.
inline void ScalarSineCosine(const double* HWY_RESTRICT pairs, uint64_t phase, double& s, double& c) {
  const uint64_t index = phase >> kPhaseShift;
  s = pairs[2 * index];
  c = pairs[2 * index + 1];
}

// Weighted: samples wx (w x as doubles) and weights w, xx left to the caller; plain: float
// samples x with weight 1, xx included.
template <bool Weighted>
HWY_INLINE void CorrelateRange(const float* HWY_RESTRICT x, const double* HWY_RESTRICT wx,
                               const double* HWY_RESTRICT w, int64_t count, uint64_t& phase, uint64_t& delta,
                               uint64_t chirp, const double* HWY_RESTRICT table,
                               const double* HWY_RESTRICT pairs, TLCorrelationSums& sums) {
  const hn::ScalableTag<double> d;
  const hn::RebindToUnsigned<decltype(d)> du;
  const hn::RebindToSigned<decltype(d)> di;
  const hn::Rebind<float, decltype(d)> df;
  const auto lanes = static_cast<int64_t>(hn::Lanes(d));
  auto xx = hn::Zero(d), xs = hn::Zero(d), xc = hn::Zero(d), ss = hn::Zero(d), sc = hn::Zero(d),
       cc = hn::Zero(d);
  int64_t i = 0;
  if (count >= lanes) {
    LaneOscillator<decltype(d), decltype(du)> osc(du, phase, delta, chirp);
    for (; i + lanes <= count; i += lanes) {
      hn::Vec<decltype(d)> s, c;
      SineCosine(d, di, osc.phase, table, pairs, s, c);
      if constexpr (Weighted) {
        const auto vwx = hn::LoadU(d, wx + i);
        const auto ws = hn::Mul(hn::LoadU(d, w + i), s);
        const auto wc = hn::Mul(hn::LoadU(d, w + i), c);
        xs = hn::Add(xs, hn::Mul(vwx, s));
        xc = hn::Add(xc, hn::Mul(vwx, c));
        ss = hn::Add(ss, hn::Mul(ws, s));
        sc = hn::Add(sc, hn::Mul(ws, c));
        cc = hn::Add(cc, hn::Mul(wc, c));
      } else {
        const auto v = hn::PromoteTo(d, hn::LoadU(df, x + i));
        xx = hn::Add(xx, hn::Mul(v, v));
        xs = hn::Add(xs, hn::Mul(v, s));
        xc = hn::Add(xc, hn::Mul(v, c));
        ss = hn::Add(ss, hn::Mul(s, s));
        sc = hn::Add(sc, hn::Mul(s, c));
        cc = hn::Add(cc, hn::Mul(c, c));
      }
      osc.Step();
    }
    TLAdvanceOscillator(phase, delta, chirp, i);
  }
  if constexpr (!Weighted) sums.xx += hn::GetLane(hn::SumOfLanes(d, xx));
  sums.xs += hn::GetLane(hn::SumOfLanes(d, xs));
  sums.xc += hn::GetLane(hn::SumOfLanes(d, xc));
  sums.ss += hn::GetLane(hn::SumOfLanes(d, ss));
  sums.sc += hn::GetLane(hn::SumOfLanes(d, sc));
  sums.cc += hn::GetLane(hn::SumOfLanes(d, cc));
  for (; i < count; ++i) {
    double s, c;
    ScalarSineCosine(pairs, phase, s, c);
    if constexpr (Weighted) {
      sums.xs += wx[i] * s;
      sums.xc += wx[i] * c;
      sums.ss += w[i] * s * s;
      sums.sc += w[i] * s * c;
      sums.cc += w[i] * c * c;
    } else {
      const double v = x[i];
      sums.xx += v * v;
      sums.xs += v * s;
      sums.xc += v * c;
      sums.ss += s * s;
      sums.sc += s * c;
      sums.cc += c * c;
    }
    phase += delta;
    delta += chirp;
  }
}

void CorrelateWeighted(const double* HWY_RESTRICT wx, const double* HWY_RESTRICT w, int64_t count,
                       uint64_t& phase, uint64_t& delta, uint64_t chirp, const double* HWY_RESTRICT pairs,
                       TLCorrelationSums& sums) {
  CorrelateRange<true>(nullptr, wx, w, count, phase, delta, chirp, g_TLSineTable.data(), pairs, sums);
}

void CorrelatePlain(const float* HWY_RESTRICT x, int64_t count, uint64_t& phase, uint64_t& delta,
                    uint64_t chirp, const double* HWY_RESTRICT pairs, TLCorrelationSums& sums) {
  CorrelateRange<false>(x, nullptr, nullptr, count, phase, delta, chirp, g_TLSineTable.data(), pairs, sums);
}

// The runs of TLCorrelateWeightedFrames and TLCorrelatePlainFrames, each through CorrelateRange: samples
// [start, end) of the band, x indexed by band sample, wx and w from `start`.
template <bool Weighted>
HWY_INLINE void CorrelateFrames(const float* HWY_RESTRICT x, const double* HWY_RESTRICT wx,
                                const double* HWY_RESTRICT w, int64_t start, int64_t end, int64_t frameLength,
                                const int64_t* HWY_RESTRICT chirp, int chirpCount, uint64_t delta,
                                bool gliding, const double* HWY_RESTRICT pairs, TLCorrelationSums& sums) {
  const double* table = g_TLSineTable.data();
  uint64_t phase = 0;
  const int64_t frameMask = frameLength - 1;
  int frameIndex = 0;
  int64_t n = start;
  while (n < end) {
    int64_t runEnd = end;
    uint64_t c = 0;
    if (gliding) {
      runEnd = std::min(runEnd, (n | frameMask) + 1);
      c = frameIndex < chirpCount ? static_cast<uint64_t>(chirp[frameIndex]) : 0;
    }
    if constexpr (Weighted) {
      CorrelateRange<true>(nullptr, wx + (n - start), w + (n - start), runEnd - n, phase, delta, c, table,
                           pairs, sums);
    } else {
      CorrelateRange<false>(x + n, nullptr, nullptr, runEnd - n, phase, delta, c, table, pairs, sums);
    }
    n = runEnd;
    if ((n & frameMask) == 0) ++frameIndex;
  }
}

void CorrelateWeightedFrames(const double* HWY_RESTRICT wx, const double* HWY_RESTRICT w, int64_t start,
                             int64_t end, int64_t frameLength, const int64_t* HWY_RESTRICT chirp,
                             int chirpCount, uint64_t delta, bool gliding, const double* HWY_RESTRICT pairs,
                             TLCorrelationSums& sums) {
  CorrelateFrames<true>(nullptr, wx, w, start, end, frameLength, chirp, chirpCount, delta, gliding, pairs,
                        sums);
}

void CorrelatePlainFrames(const float* HWY_RESTRICT x, int64_t start, int64_t end, int64_t frameLength,
                          const int64_t* HWY_RESTRICT chirp, int chirpCount, uint64_t delta, bool gliding,
                          const double* HWY_RESTRICT pairs, TLCorrelationSums& sums) {
  CorrelateFrames<false>(x, nullptr, nullptr, start, end, frameLength, chirp, chirpCount, delta, gliding,
                         pairs, sums);
}

double WeightSamples(const float* HWY_RESTRICT x, const double* HWY_RESTRICT w, int64_t count,
                     double* HWY_RESTRICT wx) {
  const hn::ScalableTag<double> d;
  const hn::Rebind<float, decltype(d)> df;
  const auto lanes = static_cast<int64_t>(hn::Lanes(d));
  auto xx = hn::Zero(d);
  int64_t i = 0;
  for (; i + lanes <= count; i += lanes) {
    const auto v = hn::PromoteTo(d, hn::LoadU(df, x + i));
    const auto wv = hn::Mul(hn::LoadU(d, w + i), v);
    hn::StoreU(wv, d, wx + i);
    xx = hn::Add(xx, hn::Mul(wv, v));
  }
  double sum = hn::GetLane(hn::SumOfLanes(d, xx));
  for (; i < count; ++i) {
    const double v = x[i];
    wx[i] = w[i] * v;
    sum += wx[i] * v;
  }
  return sum;
}

}  // namespace HWY_NAMESPACE
}  // namespace melo_correlation
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace melo_correlation {
HWY_EXPORT(CorrelateWeighted);
HWY_EXPORT(CorrelatePlain);
HWY_EXPORT(CorrelateWeightedFrames);
HWY_EXPORT(CorrelatePlainFrames);
HWY_EXPORT(WeightSamples);

}  // namespace melo_correlation

const double* TLSineCosinePairs(TLSineCosineTable& pairs) {
  const std::vector<double>& table = g_TLSineTable;
  if (pairs.source != table.data() || pairs.size != table.size()) {
    pairs.values.assign(2 * table.size(), 0.0);
    for (size_t i = 0; i < table.size() && table.size() == kTLSineTableSize; ++i) {
      pairs.values[2 * i] = table[i];
      pairs.values[2 * i + 1] = table[(i + kTLSineTableSize / 4) & (kTLSineTableSize - 1)];
    }
    pairs.source = table.data();
    pairs.size = table.size();
  }
  return pairs.values.data();
}

double TLWeightSamples(const float* x, const double* w, int64_t count, double* wx) {
  return HWY_DYNAMIC_DISPATCH(melo_correlation::WeightSamples)(x, w, count, wx);
}

void TLCorrelateWeighted(const double* wx, const double* w, int64_t count, uint64_t& phase, uint64_t& delta,
                         uint64_t chirp, TLSineCosineTable& pairs, TLCorrelationSums& sums) {
  HWY_DYNAMIC_DISPATCH(melo_correlation::CorrelateWeighted)
  (wx, w, count, phase, delta, chirp, TLSineCosinePairs(pairs), sums);
}

void TLCorrelatePlain(const float* x, int64_t count, uint64_t& phase, uint64_t& delta, uint64_t chirp,
                      TLSineCosineTable& pairs, TLCorrelationSums& sums) {
  HWY_DYNAMIC_DISPATCH(melo_correlation::CorrelatePlain)
  (x, count, phase, delta, chirp, TLSineCosinePairs(pairs), sums);
}

void TLCorrelateWeightedFrames(const double* wx, const double* w, int64_t start, int64_t end,
                               int64_t frameLength, const int64_t* chirp, int chirpCount, uint64_t delta,
                               bool gliding, TLSineCosineTable& pairs, TLCorrelationSums& sums) {
  HWY_DYNAMIC_DISPATCH(melo_correlation::CorrelateWeightedFrames)
  (wx, w, start, end, frameLength, chirp, chirpCount, delta, gliding, TLSineCosinePairs(pairs), sums);
}

void TLCorrelatePlainFrames(const float* x, int64_t start, int64_t end, int64_t frameLength,
                            const int64_t* chirp, int chirpCount, uint64_t delta, bool gliding,
                            TLSineCosineTable& pairs, TLCorrelationSums& sums) {
  HWY_DYNAMIC_DISPATCH(melo_correlation::CorrelatePlainFrames)
  (x, start, end, frameLength, chirp, chirpCount, delta, gliding, TLSineCosinePairs(pairs), sums);
}
#endif
