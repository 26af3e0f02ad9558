// Analysis parameters and the shared read-only tables of a transcription, and the rules that size them.
#include "analysis/analysis_globals.h"

#include <algorithm>
#include <cmath>

// Holds the parameters and tables of an analysis and derives the sizes that depend on the sample
// rate. TLBuildBandTable reads sampleRate and hop from g_TLAnalysis, so both must be set first;
// the band lookups then work on the table it leaves.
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

// The values repeat the initialisers above, so a changed default must be changed in both places.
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

// Returns a snapshot: later changes to the globals don't reach a copy already taken.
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

// Doubles up from `lo`, itself a power of two, and returns `lo` even when `value` is smaller.
int32_t LargestPowerOfTwoAtMost(double value, int32_t lo, int32_t hi) {
  int32_t p = lo;
  while (p * 2 <= hi && p * 2 <= value) p *= 2;
  return p;
}

}  // namespace

// At 44100 Hz the limit is about 690, giving 512.
int32_t TLDefaultHop(int32_t sampleRate) {
  return LargestPowerOfTwoAtMost(sampleRate / 64.0 + 1.0, 2, 32768);
}

// Rounds half a second of frames up to a power of two, at most 2^20: a period of 256/44100 s gives
// 86, hence 128.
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
  // Bands start half a bin up and join without gaps.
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
    // Rounds to whole bins, so a band can end slightly off its aim: at 44100 Hz and hop 512, the
    // first gets 34 bins and ends near 1486 Hz.
    int count = static_cast<int>(std::floor((aimedEnd - start) / b + 0.5001));
    count = std::min(count, 48);
    // Without a whole bin `start` would stop advancing and the loop would never end.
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
  // End marker for TLFindBand; real bands have ids from 4 and at least one bin.
  g_TLBandTable.push_back(TLFrequencyBand{});
}

// Compares low bytes only, so 260 finds band 4. The pointer lasts until the table is rebuilt or
// cleared.
const TLFrequencyBand* TLFindBand(int32_t id) {
  for (const TLFrequencyBand& band : g_TLBandTable) {
    if (band.binCount == 0 && band.id == 0) break;
    if ((band.id & 0xFF) == (id & 0xFF)) return &band;
  }
  return nullptr;
}

// Bins count from 1, which gives the low edge; bin binCount + 1 reaches the high edge and yields
// 0, as an unknown band does.
float TLBandBinFrequency(int32_t bandId, int32_t bin) {
  const TLFrequencyBand* band = TLFindBand(bandId);
  if (band == nullptr || band->binCount <= 0) return 0.0f;
  const float f =
      band->lowEdge + static_cast<float>(bin - 1) * (band->highEdge - band->lowEdge) / band->binCount;
  return f < band->highEdge ? f : 0.0f;
}
