// Correlation sums against the sine-table oscillator, compiled for every x86-64 instruction set
// that Highway knows and dispatched at run time to the best one the machine has.
#include "analysis/sinusoid_correlation.h"

#include "analysis/analysis_globals.h"

#undef HWY_TARGET_INCLUDE
// Must name this very file: foreach_target.h includes it again for each instruction set, so the
// code below is compiled several times, each time with another HWY_NAMESPACE.
#define HWY_TARGET_INCLUDE "analysis/sinusoid_correlation.cpp"
#include <hwy/foreach_target.h>  // must come before highway.h
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace melo_correlation {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// A full cycle is 2^64, so phase sums wrap by unsigned overflow without any reduction. The top 15
// bits are the table index, 0 to 32767, and the sine lookup uses it unmasked, so the table needs
// at least 32768 entries.
constexpr int kPhaseShift = 64 - 15;
// Wraps an index with a bitwise and, which works only while the table size is a power of two.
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

  // Runs the scalar recurrence over the first n samples to seed the lanes. With n = 4, phase p,
  // increment d and chirp c, the lanes start at p, p + d, p + 2d + c and p + 3d + 3c; one step
  // takes lane 0 to p + 4d + 6c, where 6c is the carry.
  LaneOscillator(DU du, uint64_t phase0, uint64_t delta, uint64_t chirp) {
    const size_t n = hn::Lanes(du);
    // Sized for the widest vector Highway may use, and aligned because hn::Load requires it.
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
    spanGrowth = hn::Set(du, static_cast<uint64_t>(n * n) * chirp);
    carry = hn::Set(du, static_cast<uint64_t>(n * (n - 1) / 2) * chirp);
  }
  // The phase must take the old span before the span grows; the other order would add one
  // spanGrowth too many at every step.
  void Step() {
    phase = hn::Add(phase, hn::Add(span, carry));
    span = hn::Add(span, spanGrowth);
  }
};

template <class D, class DI>
HWY_INLINE void SineCosine(D d, DI di, hn::Vec<hn::RebindToUnsigned<D>> phase, hn::Vec<D>& s, hn::Vec<D>& c) {
  const double* table = g_TLSineTable.data();
  // The shift is done on unsigned lanes so that zeros come in at the top; the index is therefore
  // never negative once it is viewed as signed for the gather.
  const auto index = hn::BitCast(di, hn::ShiftRight<kPhaseShift>(phase));
  // The cosine is the sine a quarter cycle further on; the mask brings indexes past the table's
  // end back to its start.
  const auto cosIndex = hn::And(hn::Add(index, hn::Set(di, kQuarter)), hn::Set(di, kSineMask));
  s = hn::GatherIndex(d, table, index);
  c = hn::GatherIndex(d, table, cosIndex);
}

inline void ScalarSineCosine(uint64_t phase, double& s, double& c) {
  const uint64_t index = phase >> kPhaseShift;
  s = g_TLSineTable[index];
  c = g_TLSineTable[(index + kQuarter) & kSineMask];
}

// Weighted: samples wx (w x as doubles) and weights w, xx left to the caller; plain: float
// samples x with weight 1, xx included.
template <bool Weighted>
HWY_INLINE void CorrelateRange(const float* HWY_RESTRICT x, const double* HWY_RESTRICT wx,
                               const double* HWY_RESTRICT w, int64_t count, uint64_t& phase, uint64_t& delta,
                               uint64_t chirp, TLCorrelationSums& sums) {
  const hn::ScalableTag<double> d;
  const hn::RebindToUnsigned<decltype(d)> du;
  const hn::RebindToSigned<decltype(d)> di;
  const hn::Rebind<float, decltype(d)> df;
  const auto lanes = static_cast<int64_t>(hn::Lanes(d));
  // Each lane keeps its own partial sums, so the order of the additions, and with it the last bits
  // of the results, depends on the vector width.
  auto xx = hn::Zero(d), xs = hn::Zero(d), xc = hn::Zero(d), ss = hn::Zero(d), sc = hn::Zero(d),
       cc = hn::Zero(d);
  int64_t i = 0;
  if (count >= lanes) {
    LaneOscillator<decltype(d), decltype(du)> osc(du, phase, delta, chirp);
    for (; i + lanes <= count; i += lanes) {
      hn::Vec<decltype(d)> s, c;
      SineCosine(d, di, osc.phase, s, c);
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
        // df has as many float lanes as d has double lanes, so this load reads exactly `lanes`
        // samples and stays within count.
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
    // The vector loop advanced only its own lanes; this brings the caller's phase and delta to
    // sample i, where the scalar tail goes on.
    TLAdvanceOscillator(phase, delta, chirp, i);
  }
  // Sums are added to what the caller passed in, so a range can be correlated in consecutive
  // pieces with the same phase, delta and sums.
  if constexpr (!Weighted) sums.xx += hn::GetLane(hn::SumOfLanes(d, xx));
  sums.xs += hn::GetLane(hn::SumOfLanes(d, xs));
  sums.xc += hn::GetLane(hn::SumOfLanes(d, xc));
  sums.ss += hn::GetLane(hn::SumOfLanes(d, ss));
  sums.sc += hn::GetLane(hn::SumOfLanes(d, sc));
  sums.cc += hn::GetLane(hn::SumOfLanes(d, cc));
  // Takes the samples that fill no whole vector: with count 10 and 4 lanes, samples 8 and 9. A
  // count below one vector is handled here entirely.
  for (; i < count; ++i) {
    double s, c;
    ScalarSineCosine(phase, s, c);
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
    // Phase before delta, the same order as in the lane set-up, or the tail would drift from the
    // vector part.
    phase += delta;
    delta += chirp;
  }
}

void CorrelateWeighted(const double* HWY_RESTRICT wx, const double* HWY_RESTRICT w, int64_t count,
                       uint64_t& phase, uint64_t& delta, uint64_t chirp, TLCorrelationSums& sums) {
  CorrelateRange<true>(nullptr, wx, w, count, phase, delta, chirp, sums);
}

void CorrelatePlain(const float* HWY_RESTRICT x, int64_t count, uint64_t& phase, uint64_t& delta,
                    uint64_t chirp, TLCorrelationSums& sums) {
  CorrelateRange<false>(x, nullptr, nullptr, count, phase, delta, chirp, sums);
}

// Stores w x for the weighted correlation and returns the sum of w x x, the xx that CorrelateRange
// leaves out when weighted.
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
// Each export builds a table with one function pointer per compiled instruction set; HWY_ONCE
// keeps these tables and the public functions below to a single pass.
HWY_EXPORT(CorrelateWeighted);
HWY_EXPORT(CorrelatePlain);
HWY_EXPORT(WeightSamples);
}  // namespace melo_correlation

double TLWeightSamples(const float* x, const double* w, int64_t count, double* wx) {
  return HWY_DYNAMIC_DISPATCH(melo_correlation::WeightSamples)(x, w, count, wx);
}

void TLCorrelateWeighted(const double* wx, const double* w, int64_t count, uint64_t& phase, uint64_t& delta,
                         uint64_t chirp, TLCorrelationSums& sums) {
  HWY_DYNAMIC_DISPATCH(melo_correlation::CorrelateWeighted)(wx, w, count, phase, delta, chirp, sums);
}

// On return phase and delta stand at the sample after the last one; a count of 0 leaves them and
// the sums unchanged.
void TLCorrelatePlain(const float* x, int64_t count, uint64_t& phase, uint64_t& delta, uint64_t chirp,
                      TLCorrelationSums& sums) {
  HWY_DYNAMIC_DISPATCH(melo_correlation::CorrelatePlain)(x, count, phase, delta, chirp, sums);
}
#endif
