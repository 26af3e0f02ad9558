// Analysis parameters and the shared read-only tables of a transcription.
#include "analysis/analysis_globals.h"

#include <algorithm>
#include <cmath>

#include "analysis/frame/sinusoid_measure.h"
#include "analysis/frame/spectra.h"
#include "analysis/notes/note_phases.h"
#include "song/frame_rounding.h"

TLAnalysisParams g_TLAnalysis;
int16_t g_TLMaxNotes = 12;
int16_t g_TLMaxNotesCap = 12;
bool g_TLReducedPolyphony = false;
bool g_TLPartialPolyphony = false;
bool g_TLPresetFull = false;
bool g_TLPresetMidRange = false;
bool g_TLPresetTwoNotes = false;
float g_TLLowestFundamental = 31.0f;
float g_TLHighestFundamental = 4300.0f;
float g_TLHighestFundamentalAlt = 4300.0f;
int32_t g_TLHarmonicInNoiseSearchBlocks = 1;
std::vector<double> g_TLSineTable;
std::vector<double> g_TLMeasureWindow;
std::vector<TLFrequencyBand> g_TLBandTable;

void TLResetAnalysisGlobals() {
  g_TLAnalysis = TLAnalysisParams{};
  g_TLMaxNotes = 12;
  g_TLMaxNotesCap = 12;
  g_TLReducedPolyphony = false;
  g_TLPartialPolyphony = false;
  g_TLPresetFull = false;
  g_TLPresetMidRange = false;
  g_TLPresetTwoNotes = false;
  g_TLLowestFundamental = 31.0f;
  g_TLHighestFundamental = 4300.0f;
  g_TLHighestFundamentalAlt = 4300.0f;
  g_TLHarmonicInNoiseSearchBlocks = 1;
  g_TLSineTable.clear();
  g_TLMeasureWindow.clear();
  g_TLBandTable.clear();
}

TLAnalysisSettings TLReadAnalysisSettings() {
  TLAnalysisSettings s;
  s.maxNotes = g_TLMaxNotes;
  s.reducedPolyphony = g_TLReducedPolyphony;
  s.partialPolyphony = g_TLPartialPolyphony;
  s.presetFull = g_TLPresetFull;
  s.presetMidRange = g_TLPresetMidRange;
  s.presetTwoNotes = g_TLPresetTwoNotes;
  s.lowestFundamental = g_TLLowestFundamental;
  s.highestFundamental = g_TLHighestFundamental;
  s.highestFundamentalAlt = g_TLHighestFundamentalAlt;
  return s;
}

namespace {

int32_t LargestPowerOfTwoAtMost(double value, int32_t lo, int32_t hi) {
  int32_t p = lo;
  while (p * 2 <= hi && p * 2 <= value) p *= 2;
  return p;
}

void ApplyMaxNotesWord(uint16_t word) {
  g_TLReducedPolyphony = g_TLPartialPolyphony = false;
  g_TLPresetFull = g_TLPresetMidRange = g_TLPresetTwoNotes = false;
  const float lowest = std::max(31.0f, g_TLAnalysis.lowestFrequencySetting / 2.0f);
  int m = word;
  switch (word) {
    case 0xFF00:
      m = 8;
      g_TLReducedPolyphony = g_TLPresetMidRange = true;
      g_TLLowestFundamental = 80.0f;
      g_TLHighestFundamental = g_TLHighestFundamentalAlt = 1100.0f;
      break;
    case 0xFF01:
      m = 8;
      g_TLReducedPolyphony = true;
      g_TLLowestFundamental = 40.0f;
      g_TLHighestFundamental = 4300.0f;
      g_TLHighestFundamentalAlt = 1800.0f;
      break;
    case 0xFF02:
      m = 2;
      g_TLReducedPolyphony = g_TLPresetTwoNotes = true;
      g_TLLowestFundamental = lowest;
      g_TLHighestFundamental = g_TLHighestFundamentalAlt = 550.0f;
      break;
    default:
      if (word == 0xFE00) {
        m = 12;
        g_TLPresetFull = true;
      }
      g_TLReducedPolyphony = m < 12;
      g_TLPartialPolyphony = m != 12;
      g_TLLowestFundamental = lowest;
      g_TLHighestFundamental = g_TLHighestFundamentalAlt = 4300.0f;
      break;
  }
  g_TLMaxNotes = static_cast<int16_t>(std::min<int>(g_TLMaxNotesCap, m));
}

// Derived frame counts. The look-back count needs the analysis window length of the lowest
// frequency, whose first bound depends on the look-ahead count that is derived from the look-back
// count: that bound is taken with a look-ahead of 0 while the look-back count is derived.
void DeriveFrameCounts() {
  TLAnalysisParams& a = g_TLAnalysis;
  const double period = a.framePeriod;
  a.spectrumLeadInFrames = FramesNearestAtLeastOne(0.075, period);
  a.regionMarginFrames = FramesNearestAtLeastOne(0.0125, period);
  g_TLHarmonicInNoiseSearchBlocks = FramesNearestAtLeastOne(0.0125, period);
  a.lookAheadFrames = 0;
  const TLSegmentFrames seg = TLMeasureSegmentFrames(nullptr, 64, 0, false, a.lowestFrequencySetting);
  a.lookBackFrames = std::max(1, FramesNearestAtLeastOne(0.09, period) + 64 - seg.frames.first);
  a.confirmationFrames = FramesNearestAtLeastOne(0.035, period);
  a.lookAheadFrames = a.confirmationFrames + a.lookBackFrames;
  const int w = TLAnalysisWindowLength(false, a.lowestFrequencySetting);
  const int windowFrames = (w + a.hop - 1) / a.hop;
  a.tailFrames = std::max(0, std::min(a.extraFrames, a.lookBackFrames + std::min(64, windowFrames)));
}

}  // namespace

int32_t TLDefaultHop(int32_t sampleRate) {
  return LargestPowerOfTwoAtMost(sampleRate / 64.0 + 1.0, 2, 32768);
}

int32_t TLDefaultFramesPerBlock(double framePeriodSeconds) {
  const double target = std::round(0.5 / framePeriodSeconds);
  int32_t p = 1;
  while (p < target && p < (1 << 20)) p *= 2;
  return p;
}

int32_t TLGetSpectrumSize(int32_t sampleRate) {
  return LargestPowerOfTwoAtMost(sampleRate / 15.0 + 0.5001, 2, 32768);
}

void TLBuildBandTable() {
  g_TLBandTable.clear();
  const double b = static_cast<double>(g_TLAnalysis.sampleRate) / (2.0 * g_TLAnalysis.hop);
  double start = 0.5 * b;
  int index = 0;
  while (start < 20000.0 - 0.5 * b - 0.001) {
    double aimedEnd;
    if (index == 0) {
      aimedEnd = 1500.0;
    } else if (index == 1) {
      aimedEnd = 3200.0;
    } else {
      aimedEnd = std::min(start + 48.0 * b, 20000.0 - 0.5 * b);
    }
    int count = static_cast<int>(std::floor((aimedEnd - start) / b + 0.5001));
    count = std::min(count, 48);
    if (count <= 0) break;
    TLFrequencyBand band;
    band.id = index + 4;
    band.lowEdge = static_cast<float>(start);
    band.highEdge = static_cast<float>(start + count * b);
    band.binCount = count;
    g_TLBandTable.push_back(band);
    start += count * b;
    ++index;
  }
  g_TLBandTable.push_back(TLFrequencyBand{});
}

const TLFrequencyBand* TLFindBand(int32_t id) {
  for (const TLFrequencyBand& band : g_TLBandTable) {
    if (band.binCount == 0 && band.id == 0) break;
    if ((band.id & 0xFF) == (id & 0xFF)) return &band;
  }
  return nullptr;
}

float TLBandBinFrequency(int32_t bandId, int32_t bin) {
  const TLFrequencyBand* band = TLFindBand(bandId);
  if (band == nullptr || band->binCount <= 0) return 0.0f;
  const float f =
      band->lowEdge + static_cast<float>(bin - 1) * (band->highEdge - band->lowEdge) / band->binCount;
  return f < band->highEdge ? f : 0.0f;
}

void TLSetupAnalysis(int32_t sampleRate, int32_t hop, int32_t framesPerBlock, float lowestHz, float highestHz,
                     uint16_t maxNotes) {
  TLAnalysisParams& a = g_TLAnalysis;
  a.sampleRate = sampleRate;
  a.hop = hop;
  a.framePeriod = static_cast<double>(hop) / sampleRate;
  a.framesPerBlock = framesPerBlock;
  a.extraFrames = framesPerBlock;
  a.leadFrames = framesPerBlock;
  a.lowestFrequencySetting = lowestHz;
  a.highestFrequencySetting = std::min(static_cast<float>(sampleRate) / 2.0f, highestHz);
  a.minAnalysisFrequency = 20.6f;
  a.maxAnalysisFrequency = std::min(static_cast<float>(sampleRate) / 2.0f, 24000.0f);

  a.spectrumSize = TLGetSpectrumSize(sampleRate);
  a.binWidth = static_cast<float>(sampleRate / 2.0 / a.spectrumSize);
  a.binsUsed = std::min<int32_t>(
      a.spectrumSize, static_cast<int32_t>(std::floor(a.highestFrequencySetting / a.binWidth + 1.5)));
  a.jobSampleCount = (2 * a.extraFrames + a.framesPerBlock) * hop;

  ApplyMaxNotesWord(maxNotes);

  TLBuildSineTable();
  const int halfFrames = FramesLroundAtLeastOne(0.065, a.framePeriod);
  g_TLMeasureWindow.assign(static_cast<size_t>(2 * halfFrames * hop), 0.0);
  TLHannWindow(g_TLMeasureWindow.data(), static_cast<int>(g_TLMeasureWindow.size()));

  DeriveFrameCounts();
  TLBuildBandTable();
  TLSetSpectralStep();
}
