// The candidate search's loops across harmonics in SIMD, dispatched at run time to the best
// instruction set of the machine: the comparison of a new series' peaks with the packed peaks of
// the working candidates, and the envelope limits and envelope step of the amplitude sharing. All
// give exactly what their scalar forms give (the limits add in the same order). Pure functions; any
// thread.
#pragma once

#include <cstdint>

#include "analysis/candidates/candidate_types.h"

// Entries a padded reference must hold past the last harmonic whose limit is asked for: the
// kernel reads whole vectors of at most 8 lanes and two neighbours past them.
inline constexpr int kTLEnvelopePadding = 10;

// The first candidate at or below position `from` of the packed series, scanning down, that has no
// peak the new series lacks or holds elsewhere (over the higher of its harmonic count and
// newCount); -1 when none. *superset tells whether the new series adds peaks to it.
// newPeaks: kTLSeriesHarmonics peak indexes, -1 none.
int32_t TLPrecedingCompatibleSeries(const TLSeriesPeaks* series, int32_t from, const int16_t* newPeaks,
                                    int newCount, bool* superset);

// Envelope limits of harmonics n = 2..last into limits[n] (1-based), from the references r[1..]
// padded with zeros (r[0] = 0; r must be readable through index last + kTLEnvelopePadding):
// even n: (r[n-1] > r[n-2] ? r[n-1] + r[n-2] : 2 r[n-1]) + (r[n+1] + min(r[n+1], r[n+2]));
// odd n: r[n-2] + min(r[n-1], r[n]) + min(r[n+1], r[n]) + r[n+2]. The terms of harmonics 2, 9 and
// 12 that depend on more than the references are the caller's. limits must hold last + kTLEnvelopePadding
// entries.
void TLEnvelopeLimitsByParity(const double* r, int last, double* limits);

// The whole envelope step of the amplitude sharing for an effective count e (1..kTLSeriesHarmonics)
// in one pass: a (amounts A) and r (references), both by harmonic with index 0 = harmonic 1 and
// kTLSeriesHarmonics entries, of which r is read up to e. Writes every entry of shared: A(1) at 0,
// min(A(n), limit of n) for n = 2..e (zero where A(n) is zero when limits is null), zero past e.
// limits (optional): 32767 at 0, the limits of n = 2..e + 2 (at most kTLSeriesHarmonics), zero past
// them. The limits are those of TLEnvelopeLimitsByParity with the terms of harmonics 2, 9 and 12.
void TLEnvelopeShares(const double* a, const double* r, int e, double* shared, double* limits);
