// The per-worker analysis context: the members that the spectral stage of a block uses (job
// samples and band buffers, spectral state and caches, filter and measurement scratch, peak lists,
// harmonic-in-noise table, bin order) and the block-to-block hand-over of the spectral stage, with
// the accessors of its rows and peak lists. Sized once from g_TLAnalysis by TLInitAnalysisContext
// (context_setup.h); a job load reuses every buffer without allocating.
//
// Job frame numbering: frame 0 is the first frame of the job's sample buffer; the block is
// [firstFrame, endFrame) = [lead frames, lead frames + frames per block).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "analysis/analysis_globals.h"
#include "analysis/candidates/candidate_types.h"
#include "analysis/frame/noise_probe.h"
#include "analysis/frame/sinusoid_records.h"
#include "analysis/frame/spectrum_records.h"
#include "analysis/zeroed_storage.h"

struct TLSpectrumCache {
  int32_t windowLength = 0;  // complex values per row
  int32_t rows = 0;
  int64_t firstStep = 0;             // step index (sample / step) of row 0
  TLZeroedVector<TLComplex> values;  // rows x windowLength (magnitude, phase)
  std::vector<uint8_t> state;        // 0 empty, 1 being made, 2 invalid, 3 ready
};

struct TLAnalysisContext {
  // The run's maximum-notes settings (TLReadAnalysisSettings when the context is made).
  TLAnalysisSettings settings;

  int32_t blockNumber = 0;
  int32_t sectionFirstBlock = 0;
  int32_t sectionIndex = -1;
  int32_t firstFrame = 0;
  int32_t endFrame = 0;
  int32_t blockStartFrame = 0;

  // Channel 0 samples (16-bit scale): full rate, one buffer per filter-bank stage, working copy.
  std::vector<float> samples;
  std::vector<std::vector<float>> stageSamples;
  std::vector<float> workingSamples;
  TLSignalBank bank;

  // Spectral state: rows for frames rowFirstFrame .. rowFirstFrame + rowCount - 1, each with
  // N bin peaks and N TLSpectrumBin records per resolution.
  int32_t spectrumSize = 0;
  int32_t rowFirstFrame = 0;
  int32_t rowCount = 0;
  TLZeroedVector<TLBinPeak> binPeaks;
  TLZeroedVector<TLSpectrumBin> spectrum1;
  TLZeroedVector<TLSpectrumBin> spectrum2;
  TLSpectrumCache caches[3];        // resolutions 1 and 2 are used by the frame spectra
  std::vector<double> workReal[3];  // 4N each
  std::vector<TLComplex> workComplex[3];
  TLFftWork fft;

  // Filter-bank splitting scratch.
  std::vector<TLComplex> filterSpectrum;
  std::vector<TLComplex> filterScratch;
  std::vector<double> filterReal;

  // Peak lists for frames firstFrame .. firstFrame + peakFrames - 1 (kTLMaxPeaksPerFrame each).
  int32_t peakFrames = 0;
  TLZeroedVector<TLSpectralPeak> peaks;
  std::vector<uint16_t> peakCounts;

  // Harmonic-in-noise table for frames firstFrame - m .. firstFrame - m + noiseFrames - 1.
  int32_t noiseFrames = 0;
  TLZeroedVector<TLNoiseProbe> noise;
  std::vector<uint16_t> noiseCounts;
  TLZeroedVector<float> noiseCopy;  // smoothing scratch, one value per slot
  std::vector<float> noiseGather;

  // Bin order of the frame being worked on and the sort's stacks.
  std::vector<int32_t> binOrder;
  std::vector<int32_t> sortStackLow;
  std::vector<int32_t> sortStackHigh;

  // Peak-region scratch: (frame, bin) pairs linked into the chain being examined.
  std::vector<int32_t> regionLinks;
  std::vector<int32_t> regionOrder;

  // Hand-over of the spectral stage. In: what the previous block of the section published (its
  // last frame's peaks; its last frame of both spectrum tables); out: what this block publishes.
  bool hasPreviousBlock = false;
  std::vector<TLSpectralPeak> previousPeaks;  // kTLMaxPeaksPerFrame records
  uint16_t previousPeakCount = 0;
  std::vector<TLSpectrumBin> previousSaved1;
  std::vector<TLSpectrumBin> previousSaved2;
  std::vector<TLSpectralPeak> handoverPeaks;  // kTLMaxPeaksPerFrame records
  uint16_t handoverPeakCount = 0;
  std::vector<TLSpectrumBin> handoverSaved1;
  std::vector<TLSpectrumBin> handoverSaved2;

  // Tables of the harmonic candidate search, and the trials its passes have matched.
  TLCandidateWorkspace candidateSearch;
  TLTrialCache trialCache;

  // Scratch of the frame spectral pass, grown on first use and kept for the worker's life: the
  // duplicate removal's order and kept peaks of a frame, the mains-hum level of each block frame,
  // and the harmonic-in-noise table's probe frequencies, band ids and probes in slot order.
  std::vector<int32_t> duplicateOrder;
  std::vector<float> keptFrequencies;
  std::vector<TLSpectralPeak> keptPeaks;
  std::vector<double> humLevels;
  std::vector<float> probeFrequencies;
  std::vector<uint8_t> probeBandIds;
  std::vector<TLSinusoidProbe> probes;

  // Scratch of the measurements, made with the buffers and pointed to by the bank (held through a
  // pointer, so that its address stays the same when the context moves), and the harmonic-in-noise
  // table's transform; both grow on first use.
  std::unique_ptr<TLMeasureScratch> measureScratch;
  TLProbeTransform probeTransform;
};

// Accessors by job frame. Rows outside the spectral range give nullptr.
TLBinPeak* TLBinPeakRow(TLAnalysisContext* ctx, int32_t frame);
const TLBinPeak* TLBinPeakRow(const TLAnalysisContext* ctx, int32_t frame);
TLSpectrumBin* TLSpectrumRow(TLAnalysisContext* ctx, int resolution, int32_t frame);
const TLSpectrumBin* TLSpectrumRow(const TLAnalysisContext* ctx, int resolution, int32_t frame);
// Peak list of a frame: block frames and tail from the lists, firstFrame - 1 from the previous
// block's hand-over; nullptr (count 0) for other frames.
TLSpectralPeak* TLPeakList(TLAnalysisContext* ctx, int32_t frame, uint16_t** count);
const TLSpectralPeak* TLPeakList(const TLAnalysisContext* ctx, int32_t frame, int32_t* count);
// Deletes record `index` of a frame's list (later records move down).
void TLDeletePeak(TLSpectralPeak* list, uint16_t* count, int32_t index);
