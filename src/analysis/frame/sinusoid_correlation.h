// The inner loop of the sinusoid measurement: correlation sums of a segment of samples against
// the sine-table oscillator, in SIMD with run-time dispatch to the best instruction set of the
// machine. The oscillator phase is a 64-bit fraction of a cycle (the table index is its top 15
// bits); it advances by `delta` per sample and `delta` by `chirp` per sample, all modulo 2^64, so
// every lane reads exactly the table entries that a sample-by-sample oscillator reads and only
// the order of the additions differs.
#pragma once

#include <cmath>
#include <cstdint>

#include "analysis/frame/sinusoid_records.h"

struct TLMeasureResult;

struct TLCorrelationSums {
  double xx = 0.0;  // sum w x^2 (plain form only; the weighted form's is prepared by the caller)
  double xs = 0.0;  // sum w x sin
  double xc = 0.0;  // sum w x cos
  double ss = 0.0;  // sum w sin^2
  double sc = 0.0;  // sum w sin cos
  double cc = 0.0;  // sum w cos^2
};

// 2^64: multiplying by it scales exactly, as ldexp(x, 64) does, without a library call.
inline constexpr double kTLTwoTo64 = 18446744073709551616.0;

// Phase as a 64-bit fraction of a cycle: the sine table index is the top 15 bits, and wrapping is
// the integer overflow, so the oscillator costs one integer add per sample.
inline uint64_t TLCyclesToPhase(double cycles) {
  cycles -= std::floor(cycles);
  const double scaled = cycles * kTLTwoTo64;  // exact, as ldexp(cycles, 64)
  return scaled >= 18446744073709549568.0 ? ~uint64_t{0} : static_cast<uint64_t>(scaled);
}

// Oscillator phase and increment after `count` samples from (phase, delta) with the given chirp.
inline void TLAdvanceOscillator(uint64_t& phase, uint64_t& delta, uint64_t chirp, int64_t count) {
  const auto n = static_cast<uint64_t>(count);
  const uint64_t pairs = (n % 2 == 0) ? (n / 2) * (n - 1) : n * ((n - 1) / 2);  // n (n - 1) / 2
  phase += n * delta + pairs * chirp;
  delta += n * chirp;
}

// The sine table in use (g_TLSineTable) as (sine, cosine) pairs: refills `pairs` when it was made
// from another table. Every correlation below reads the oscillator from such pairs, which the
// caller keeps (a worker's measurement scratch).
const double* TLSineCosinePairs(TLSineCosineTable& pairs);

// Adds to `sums` the sums over `count` samples of wx[i] = w[i] x[i] (prepared weighted samples)
// and the weights w[i]: xs, xc, ss, sc, cc (xx untouched). Starts the oscillator at (phase, delta)
// and leaves it after the last sample.
void TLCorrelateWeighted(const double* wx, const double* w, int64_t count, uint64_t& phase, uint64_t& delta,
                         uint64_t chirp, TLSineCosineTable& pairs, TLCorrelationSums& sums);
// The same with weight 1 over float samples, xx included.
void TLCorrelatePlain(const float* x, int64_t count, uint64_t& phase, uint64_t& delta, uint64_t chirp,
                      TLSineCosineTable& pairs, TLCorrelationSums& sums);

// The sums over band samples [start, end) with the oscillator starting at phase 0 and increment
// `delta`. Gliding, the range is correlated in runs that end at the band's frame boundaries
// (frameLength, a power of two), run k with chirp[k] (0 past chirpCount); otherwise in one run
// without chirp. Weighted: wx and w hold the prepared samples from `start` (xx untouched); plain:
// x is the band's buffer (indexed by band sample), xx included.
void TLCorrelateWeightedFrames(const double* wx, const double* w, int64_t start, int64_t end,
                               int64_t frameLength, const int64_t* chirp, int chirpCount, uint64_t delta,
                               bool gliding, TLSineCosineTable& pairs, TLCorrelationSums& sums);
void TLCorrelatePlainFrames(const float* x, int64_t start, int64_t end, int64_t frameLength,
                            const int64_t* chirp, int chirpCount, uint64_t delta, bool gliding,
                            TLSineCosineTable& pairs, TLCorrelationSums& sums);

// wx[i] = w[i] x[i] for i < count; returns the sum of wx[i] x[i].
double TLWeightSamples(const float* x, const double* w, int64_t count, double* wx);

// The rest of a measurement from its correlation sums (band decimation `factor`, oscillator
// frequency `freq`, measured range starting at full-rate sample measStartFull, the probe's chirp
// table counted from frame segFirstFrame): phase, amplitude and explained energy, the phase
// carried to the start of targetFrame; with deferredCarry, left at the measured start (the
// measurement's own phase, as a float) and what carries it stored there for TLCarryMeasuredPhase.
struct TLPhaseCarry {
  double phase = 0.0;  // radians at the measured start
  double freq = 0.0;
  int64_t measStartFull = 0;
  int64_t segFirstFrame = 0;
  int32_t targetFrame = 0;
};
TLMeasureResult TLProbeFromSums(const TLCorrelationSums& sums, int64_t factor, double freq,
                                int64_t measStartFull, int64_t segFirstFrame, int32_t targetFrame,
                                TLSinusoidProbe& probe, TLPhaseCarry* deferredCarry = nullptr);
// Carries a measured phase to the start of its target frame along the probe's chirp table; sets
// probe.phase and returns the frames carried (0: the measurement starts in the target frame).
int32_t TLCarryMeasuredPhase(TLSinusoidProbe& probe, const TLPhaseCarry& carry);
