// The candidate search's SIMD kernels, compiled for every x86-64 instruction set that Highway
// knows and dispatched at run time to the best one the machine has.
#include "analysis/candidates/candidate_simd.h"

#include <algorithm>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "analysis/candidates/candidate_simd.cpp"
#include <hwy/foreach_target.h>  // must come before highway.h
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace melo_candidates {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

int32_t PrecedingCompatibleSeries(const TLSeriesPeaks* HWY_RESTRICT series, int32_t from,
                                  const int16_t* HWY_RESTRICT newPeaks, int newCount, bool* superset) {
  // At most 16 lanes: the 48 harmonics are three whole vectors on the widest targets.
  const hn::CappedTag<int16_t, 16> d;
  constexpr int kN = kTLSeriesHarmonics;
  const auto lanes = static_cast<int>(hn::Lanes(d));
  const auto none = hn::Set(d, int16_t{-1});
  for (int32_t i = from; i >= 0; --i) {
    const TLSeriesPeaks& c = series[i];
    const int span = std::max<int>(std::min<int>(c.harmonicCount, kN), newCount);
    bool conflict = false;
    bool adds = false;
    for (int k = 0; k < span && !conflict; k += lanes) {
      const auto valid = hn::FirstN(d, static_cast<size_t>(span - k));
      const auto mine = hn::LoadU(d, c.peak + k);
      const auto theirs = hn::LoadU(d, newPeaks + k);
      const auto held = hn::And(valid, hn::Gt(mine, none));
      conflict = !hn::AllFalse(d, hn::And(held, hn::Ne(mine, theirs)));
      const auto free = hn::AndNot(hn::Gt(mine, none), valid);
      adds = adds || !hn::AllFalse(d, hn::And(free, hn::Gt(theirs, none)));
    }
    if (conflict) continue;
    *superset = adds;
    return i;
  }
  return -1;
}

void EnvelopeLimitsByParity(const double* HWY_RESTRICT r, int last, double* HWY_RESTRICT limits) {
  const hn::CappedTag<double, 8> d;  // kTLEnvelopePadding covers 8 lanes
  const auto lanes = static_cast<int>(hn::Lanes(d));
  // Lane j holds harmonic n0 + j, and n0 stays even: even lanes take the even form.
  HWY_ALIGN double parity[HWY_MAX_BYTES / sizeof(double)];
  for (int j = 0; j < lanes; ++j) parity[j] = j % 2 == 0 ? 1.0 : 0.0;
  const auto even = hn::Eq(hn::Load(d, parity), hn::Set(d, 1.0));
  for (int n0 = 2; n0 <= last; n0 += lanes) {
    const auto r2m = hn::LoadU(d, r + n0 - 2);
    const auto r1m = hn::LoadU(d, r + n0 - 1);
    const auto r0 = hn::LoadU(d, r + n0);
    const auto r1p = hn::LoadU(d, r + n0 + 1);
    const auto r2p = hn::LoadU(d, r + n0 + 2);
    const auto below = hn::IfThenElse(hn::Gt(r1m, r2m), hn::Add(r1m, r2m), hn::Add(r1m, r1m));
    const auto evenLimit = hn::Add(below, hn::Add(r1p, hn::Min(r1p, r2p)));
    const auto oddLimit = hn::Add(hn::Add(hn::Add(r2m, hn::Min(r1m, r0)), hn::Min(r1p, r0)), r2p);
    hn::StoreU(hn::IfThenElse(even, evenLimit, oddLimit), d, limits + n0);
  }
}

void EnvelopeShares(const double* HWY_RESTRICT a, const double* HWY_RESTRICT r, int e, bool withLimits,
                    double* HWY_RESTRICT shared, double* HWY_RESTRICT limits) {
  constexpr int kN = kTLSeriesHarmonics;
  const hn::CappedTag<double, 8> d;  // 48 is a whole number of vectors of every width
  const auto lanes = static_cast<int>(hn::Lanes(d));
  const auto zero = hn::Zero(d);
  // The references by harmonic number, zero at 0 and from e + 1 to at least e + 12 (no limit is
  // asked for more than two harmonics past e, and the limits read two entries past a harmonic); the
  // limits of the lanes past them read entries never written and are not used.
  HWY_ALIGN double padded[80];
  padded[0] = 0.0;
  for (int k = 0; k < e; k += lanes) {
    hn::StoreU(hn::MaskedLoad(hn::FirstN(d, static_cast<size_t>(e - k)), d, r + k), d, padded + 1 + k);
  }
  for (int k = 0; k < kTLEnvelopePadding + 2; k += lanes) hn::StoreU(zero, d, padded + e + 1 + k);
  const int last = withLimits ? std::min(e + 2, kN) : e;
  double bound[kN + 1 + kTLEnvelopePadding];
  EnvelopeLimitsByParity(padded, last, bound);
  const double* p = padded;
  if (last >= 2) bound[2] = p[1] + (p[3] + std::min(p[3], p[4]));
  if (last >= 9 && e >= 12) bound[9] += std::min(a[0], p[12]);
  if (last >= 12) bound[12] += std::min(a[0], p[9]);
  // Entry k holds harmonic k + 1: shared is min(A, limit) from harmonic 2 to e (zero where A is zero
  // without limits), the limits run to last; both are zero past them.
  for (int k = 0; k < kN; k += lanes) {
    const auto harmonic = hn::Iota(d, static_cast<double>(k + 1));
    const auto amounts = hn::LoadU(d, a + k);
    const auto limit = hn::LoadU(d, bound + k + 1);
    const auto inner = hn::And(hn::Ge(harmonic, hn::Set(d, 2.0)), hn::Le(harmonic, hn::Set(d, e)));
    // std::min(A, limit): the limit only where it is below A.
    auto share = hn::IfThenElse(hn::Lt(limit, amounts), limit, amounts);
    if (!withLimits) share = hn::IfThenZeroElse(hn::Eq(amounts, zero), share);
    hn::StoreU(hn::IfThenElseZero(inner, share), d, shared + k);
    if (withLimits) {
      const auto limited = hn::And(hn::Ge(harmonic, hn::Set(d, 2.0)), hn::Le(harmonic, hn::Set(d, last)));
      hn::StoreU(hn::IfThenElseZero(limited, limit), d, limits + k);
    }
  }
  shared[0] = a[0];
  if (withLimits) limits[0] = 32767.0;
}

}  // namespace HWY_NAMESPACE
}  // namespace melo_candidates
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace melo_candidates {
HWY_EXPORT(PrecedingCompatibleSeries);
HWY_EXPORT(EnvelopeLimitsByParity);
HWY_EXPORT(EnvelopeShares);
}  // namespace melo_candidates

int32_t TLPrecedingCompatibleSeries(const TLSeriesPeaks* series, int32_t from, const int16_t* newPeaks,
                                    int newCount, bool* superset) {
  return HWY_DYNAMIC_DISPATCH(melo_candidates::PrecedingCompatibleSeries)(series, from, newPeaks, newCount,
                                                                          superset);
}

void TLEnvelopeLimitsByParity(const double* r, int last, double* limits) {
  HWY_DYNAMIC_DISPATCH(melo_candidates::EnvelopeLimitsByParity)(r, last, limits);
}

void TLEnvelopeShares(const double* a, const double* r, int e, double* shared, double* limits) {
  HWY_DYNAMIC_DISPATCH(melo_candidates::EnvelopeShares)(a, r, e, limits != nullptr, shared, limits);
}
#endif
