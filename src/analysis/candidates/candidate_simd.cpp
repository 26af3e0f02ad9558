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

}  // namespace HWY_NAMESPACE
}  // namespace melo_candidates
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace melo_candidates {
HWY_EXPORT(PrecedingCompatibleSeries);
HWY_EXPORT(EnvelopeLimitsByParity);
}  // namespace melo_candidates

int32_t TLPrecedingCompatibleSeries(const TLSeriesPeaks* series, int32_t from, const int16_t* newPeaks,
                                    int newCount, bool* superset) {
  return HWY_DYNAMIC_DISPATCH(melo_candidates::PrecedingCompatibleSeries)(series, from, newPeaks, newCount,
                                                                          superset);
}

void TLEnvelopeLimitsByParity(const double* r, int last, double* limits) {
  HWY_DYNAMIC_DISPATCH(melo_candidates::EnvelopeLimitsByParity)(r, last, limits);
}
#endif
