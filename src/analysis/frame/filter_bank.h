// Decimation filter bank: four overlapping frequency bands of a job's samples, the top band at the
// full rate (times the base factor) and each lower band at half the rate of the one above.
// The bank (g_TLDecimationBands) is designed once per (rate, hop, frames per block) and read by
// every worker; each worker splits its own job's samples at load time.
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/frame/spectra.h"

struct TLAnalysisContext;

inline constexpr int kTLFilterTaps = 256;
inline constexpr int kTLFilterBlock = 512;

struct TLDecimationBand {
  float effectiveLowEdge = 0.0f;   // Hz: lowest bin frequency with gain >= 0.9999 (0: low-pass)
  float effectiveHighEdge = 0.0f;  // Hz: highest such frequency
  float nominalLowEdge = 0.0f;     // Hz
  float nominalHighEdge = 0.0f;    // Hz
  float stageRate = 0.0f;          // Hz: sample rate / decimation
  float sampleRate = 0.0f;         // Hz
  int32_t decimation = 1;
  int32_t one = 1;
  int32_t stageHop = 0;  // hop / decimation
  int32_t hop = 0;
  int32_t stageTaps = 0;  // 256 / decimation
  int32_t taps = kTLFilterTaps;
  int32_t stageJobSamples = 0;  // job samples / decimation
  int32_t jobSamples = 0;
  std::vector<TLComplex> response;  // 512-point frequency response
};

// The process-wide bank (empty when freed) and its stage count.
extern std::vector<TLDecimationBand> g_TLDecimationBands;

// Windowed-sinc FIR of taps + 1 coefficients (see filter_bank.cpp). windowType 1 Blackman,
// 2 Hamming, other rectangular. lowEdge 0 or scratch null gives a low-pass at highEdge.
void TLDesignFir(int taps, int windowType, double* out, double* scratch, double sampleRate, double highEdge,
                 double lowEdge);
// Designs the stage's 256-tap Blackman filter, keeps its 512-point response and sets the
// effective edges. Always true.
bool TLDesignStageFilter(TLDecimationBand& band, double* tapScratch, double* responseScratch,
                         TLComplex* complexScratch);
// Multiplies a 512-point spectrum by the stage's response and returns the 512 real samples.
void TLApplyStageFilter(const TLComplex* inputSpectrum, const TLDecimationBand& band, double* output,
                        TLComplex* complexScratch, TLFftWork* work);
// Zero-pads 256 samples to 512 and transforms them; bins 0 .. 256 are written (what
// TLApplyStageFilter reads).
void TLForwardFft512(const float* samples, TLComplex* spectrumOut, double* work, TLFftWork* fft);
// Builds (or reuses, for the same rate, hop and frames per block) the bank from g_TLAnalysis.
bool TLBuildFilterBank();
// Frees the bank and clears its cache key.
void TLFreeFilterBank();
// Base factor: the smallest power of two e with (rate / 2) / e - rate / 40 at most 39,999.
int32_t TLFilterBankBaseFactor(int32_t sampleRate);
// Fills every stage buffer of the context's channel from its full-rate job samples.
void TLSplitJobIntoBands(TLAnalysisContext* ctx);
