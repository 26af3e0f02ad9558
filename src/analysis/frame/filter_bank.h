// Decimation filter bank: four overlapping frequency bands of a job's samples, the top band at the
// full rate (times the base factor) and each lower band at half the rate of the one above.
// The bank (g_TLDecimationBands) is designed once per (rate, hop, frames per block) and read by
// every worker; each worker splits its own job's samples at load time.
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/frame/decimation_bands.h"
#include "analysis/frame/spectra.h"

struct TLAnalysisContext;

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
