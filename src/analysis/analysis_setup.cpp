// The set-up of a transcription's analysis: the track parameters and the values derived from them,
// the maximum-notes option word mapped onto its flags and fundamental range, the derived frame
// counts and the shared read-only tables.
#include "analysis/analysis_setup.h"

#include <algorithm>
#include <cmath>

#include "analysis/analysis_globals.h"
#include "analysis/frame/sinusoid_measure.h"
#include "analysis/frame/spectra.h"
#include "analysis/notes/note_phases.h"
#include "song/frame_rounding.h"

namespace {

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

void TLSetMaxNotes(int16_t maxNotes) { g_TLMaxNotes = maxNotes; }
