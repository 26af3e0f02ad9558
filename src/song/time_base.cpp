// Track time base, frame conversions and the process-wide analysis parameters.
#include "song/time_base.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "song/frame_rounding.h"
#include "song/note_operations.h"
#include "song/song_globals.h"
#include "song/unit_conversion.h"

// Lays a track on a grid of frames, each a power-of-two number of samples long, and converts
// between frames, samples and seconds on that grid. TLInitTrackAnalysis must run first: it derives
// the frame length and period from the sample rate and stores them in the track, where the
// conversions read them. The window time, frequency limits and block sizes are shared by all
// tracks, so initialising one track changes what the block and overlap functions return for
// another. TLBuildLevelTables fills the level tables separately and needs no track.
float g_TLAnalysisWindowTime = 0.0f;
float g_TLLowestAnalysisFrequency = 20.6f;
float TLUpperAnalysisFrequency = 22050.0f;
int32_t g_TLShownFrequencyRange[2] = {20, 4434};
float g_TLNoteFrequencyRange[2] = {21.0f, 4186.0f};
float g_TLNotePitchRange[2] = {0.0f, 0.0f};
int32_t g_TLFramesPerBlock = 0;
int32_t g_TLExtraFrames = 0;
// After TLInitTrackAnalysis, g_TLFramesPerBlock equals 2 to the power of this value minus 1: 64
// frames go with 7.
int32_t g_TLBlockExponent = 0;
int32_t g_TLAnalysisClearedWord = 0;

float g_TLLevelDbTable[kTLLevelDbEntries];
float g_TLDbGainTable[kTLDbGainEntries];
float g_TLLoudnessTable[kTLLoudnessRows][kTLLoudnessColumns];

TLTimeBaseServices g_TLTimeBaseServices = {};

namespace {

constexpr float kDefaultWindowTime = 1.0f / 64.0f;
constexpr uint32_t kDefaultSampleRate = 44100;
constexpr float kLowestAnalysisHz = 20.6f;
constexpr float kHighestAnalysisHz = 24000.0f;
constexpr float kHighestWithoutTrackHz = 22050.0f;
constexpr double kBlockSeconds = 0.5;

// Loudness contour: frequency (Hz) and the coefficients C0, C1, C2 of the level polynomial.
struct ContourRow {
  float hz;
  float c0;
  float c1;
  float c2;
};
// Rows must rise strictly in frequency, because the interpolation divides by the distance between
// neighbours. The first row must stay at 20 Hz, where the table builder starts. At 1000 Hz the
// polynomial returns the level itself, which makes that frequency the reference.
constexpr ContourRow kContour[] = {
    {20, -217.2f, 3.669f, -0.00927f},   {25, -167.2f, 3.145f, -0.00782f},
    {30, -135.7f, 2.801f, -0.00677f},   {35, -113.2f, 2.538f, -0.00589f},
    {40, -96.3f, 2.326f, -0.00514f},    {45, -83.2f, 2.155f, -0.00454f},
    {50, -73.0f, 2.021f, -0.00408f},    {55, -65.1f, 1.917f, -0.00371f},
    {60, -58.7f, 1.835f, -0.00343f},    {70, -49.1f, 1.722f, -0.00305f},
    {80, -42.5f, 1.652f, -0.00285f},    {90, -37.4f, 1.603f, -0.00275f},
    {100, -33.5f, 1.57f, -0.00268f},    {120, -27.0f, 1.512f, -0.0026f},
    {140, -22.7f, 1.473f, -0.00255f},   {160, -19.4f, 1.444f, -0.00249f},
    {180, -16.9f, 1.422f, -0.00245f},   {200, -14.7f, 1.404f, -0.00241f},
    {250, -10.8f, 1.362f, -0.0023f},    {300, -8.1f, 1.325f, -0.00218f},
    {350, -6.1f, 1.29f, -0.00204f},     {400, -4.7f, 1.259f, -0.00188f},
    {600, -1.8f, 1.155f, -0.00116f},    {800, -0.5f, 1.064f, -0.00048f},
    {1000, 0.0f, 1.0f, 0.0f},           {1500, 1.4f, 0.944f, 0.0006f},
    {2000, 3.3f, 0.924f, 0.001f},       {2500, 5.3f, 0.928f, 0.00118f},
    {3000, 6.9f, 0.937f, 0.0012f},      {3500, 7.9f, 0.946f, 0.00113f},
    {4000, 7.9f, 0.954f, 0.00098f},     {4500, 7.1f, 0.963f, 0.0008f},
    {5000, 5.3f, 0.973f, 0.00059f},     {6000, -0.5f, 1.011f, 0.00014f},
    {7000, -7.5f, 1.075f, -0.00035f},   {8000, -13.3f, 1.159f, -0.00089f},
    {9000, -16.5f, 1.242f, -0.00145f},  {10000, -16.8f, 1.314f, -0.00203f},
    {11000, -14.8f, 1.377f, -0.00269f}, {12000, -12.7f, 1.45f, -0.0035f},
    {13000, -13.9f, 1.566f, -0.00454f}, {14000, -22.7f, 1.777f, -0.00591f},
    {15000, -43.0f, 2.146f, -0.00772f},
};
constexpr int kContourRows = static_cast<int>(sizeof(kContour) / sizeof(kContour[0]));
static_assert(kContourRows == 43);

// The track record for an argument (-1: the current track); null outside the table.
TLTrack* ResolveTrack(int32_t track) {
  if (track == -1) track = g_TLCurrentTrack;
  // The current track's index is checked as well, so -1 gives null when there is no current track.
  // The sign test comes before the unsigned comparison.
  if (track < 0 || static_cast<uint32_t>(track) >= g_TLTrackCount) return nullptr;
  return &g_TLTracks[track];
}

// Largest power of two not above `value`, within [2, 32768].
uint32_t PowerOfTwoAtMost(uint32_t value) {
  // Starting at 2 means that even 0 or 1 gives 2, so callers can divide by the result. For
  // example, 690 gives 512.
  uint32_t power = 2;
  while (power < 32768u && power * 2 <= value) power *= 2;
  return power;
}

bool RecordingRuns() {
  return g_TLTimeBaseServices.isRecording != nullptr && g_TLTimeBaseServices.isRecording();
}

uint32_t CurrentBitsPerSample() {
  // An installed service takes precedence: if it returns no format the result is 0 bits, without
  // falling back to the current track.
  if (g_TLTimeBaseServices.currentWaveFormat != nullptr) {
    const TLWaveFormat* format = g_TLTimeBaseServices.currentWaveFormat();
    return format != nullptr ? format->bitsPerSample : 0;
  }
  const TLTrack* current = ResolveTrack(-1);
  return current != nullptr ? current->waveFormat.bitsPerSample : 0;
}

}  // namespace

void TLSetCurrentWaveFormatService(const TLWaveFormat* (*service)()) {
  g_TLTimeBaseServices.currentWaveFormat = service;
}

void TLResetTimeBaseGlobals() {
  g_TLAnalysisWindowTime = 0.0f;
  g_TLTimeBaseServices = {};
  g_TLFramesPerBlock = 0;
  g_TLExtraFrames = 0;
  g_TLBlockExponent = 0;
  g_TLAnalysisClearedWord = 0;
  // -2 lies outside the track table, so the ranges for no track are set; -1 would pick up the
  // current track's rate.
  TLSetAnalysisRange(-2);
  std::memset(g_TLLevelDbTable, 0, sizeof(g_TLLevelDbTable));
  std::memset(g_TLDbGainTable, 0, sizeof(g_TLDbGainTable));
  std::memset(g_TLLoudnessTable, 0, sizeof(g_TLLoudnessTable));
}

void TLDefaultWindowTime(float* windowTime) {
  if (windowTime != nullptr) *windowTime = kDefaultWindowTime;
}

void TLGetAnalysisWindowTime(float* windowTime) {
  if (windowTime != nullptr) *windowTime = g_TLAnalysisWindowTime;
}

void TLSetAnalysisRange(int32_t track) {
  const TLTrack* t = ResolveTrack(track);
  g_TLLowestAnalysisFrequency = kLowestAnalysisHz;
  // At 44100 Hz the limit is 22050 Hz, half the rate; at 96000 Hz the cap of 24000 Hz applies
  // instead of 48000.
  TLUpperAnalysisFrequency =
      t != nullptr ? std::min(static_cast<float>(t->waveFormat.sampleRate) / 2.0f, kHighestAnalysisHz)
                   : kHighestWithoutTrackHz;
  g_TLShownFrequencyRange[0] = 20;
  g_TLShownFrequencyRange[1] = 4434;
  g_TLNoteFrequencyRange[0] = 21.0f;
  g_TLNoteFrequencyRange[1] = 4186.0f;
  // The pitch limits are computed from the two note frequencies just set, relative to 440 Hz, so
  // they have to follow them.
  g_TLNotePitchRange[0] = static_cast<float>(FrequencyToPitchLog2(g_TLNoteFrequencyRange[0], 440.0));
  g_TLNotePitchRange[1] = static_cast<float>(FrequencyToPitchLog2(g_TLNoteFrequencyRange[1], 440.0));
}

void TLBuildLevelTables() {
  for (int level = 90; level >= 0; --level) {
    // Rows run downwards in level: row 0 is level 90 and row 90 is level 0. Columns are whole
    // frequencies in Hz, and those below 20 stay 0 because the contour starts there.
    float* row = g_TLLoudnessTable[90 - level];
    std::fill(row, row + 20, 0.0f);
    // The segment index only moves forward as the frequency rises, and so restarts for each level.
    // It stops at the last but one row so that the upper neighbour exists.
    int a = 0;
    for (int hz = 20; hz < kTLLoudnessColumns; ++hz) {
      while (a < kContourRows - 2 && static_cast<float>(hz) >= kContour[a + 1].hz) ++a;
      const ContourRow& lo = kContour[a];
      const ContourRow& hi = kContour[a + 1];
      const float span = hi.hz - lo.hz;
      const float above = static_cast<float>(hz) - lo.hz;
      const float below = hi.hz - static_cast<float>(hz);
      // Each coefficient is weighted by the distance to the opposite row. At 22 Hz, between 20 and
      // 25, C0 is (-167.2 x 2 - 217.2 x 3) / 5 = -197.2.
      const float c0 = (hi.c0 * above + lo.c0 * below) / span;
      const float c1 = (hi.c1 * above + lo.c1 * below) / span;
      const float c2 = (hi.c2 * above + lo.c2 * below) / span;
      const float l = static_cast<float>(level);
      // The polynomial minus the level is a difference in dB, turned into an amplitude factor. At
      // 1000 Hz it is 0, so the factor is 1 at every level; at 100 Hz and level 90 it is about
      // -3.9 dB, a factor of about 0.64.
      row[hz] = std::pow(10.0f, (c2 * l * l + c1 * l + c0 - l) / 20.0f);
    }
  }

  // Index 0 gets a fixed floor, since the logarithm of 0 is minus infinity.
  g_TLLevelDbTable[0] = -90.0f;
  for (int i = 1; i < kTLLevelDbEntries; ++i) {
    g_TLLevelDbTable[i] = static_cast<float>(20.0 * std::log10(i / 32768.0));
  }

  std::fill(std::begin(g_TLDbGainTable), std::end(g_TLDbGainTable), 0.0f);
  for (int step = 0; step <= kTLDbGainSteps; ++step) {
    const double db = -step / 128.0;
    // The offset before truncation rounds to the nearest step, so a product just under a whole
    // number keeps its index. Step 768 is -6 dB and stores about 16422.
    const int index = std::min(static_cast<int>(-db * 128.0 + 0.5001), kTLDbGainEntries - 1);
    g_TLDbGainTable[index] = static_cast<float>(32767.0 * std::pow(10.0, db / 20.0));
  }
}

void TLInitTrackAnalysis(int32_t track) {
  TLTrack* t = ResolveTrack(track);
  if (t == nullptr) return;
  // A window time of 0 means that no analysis has been set up yet.
  if (g_TLAnalysisWindowTime == 0.0f) {
    TLDefaultWindowTime(&g_TLAnalysisWindowTime);
    TLSetAnalysisRange(track);
  }
  if (t->frameCount == 0) {
    if (RecordingRuns()) {
      // While recording, an empty track gains flag 0x02 and loses 0x04 in the same store.
      t->flags = static_cast<uint8_t>((t->flags | 0x02) & ~0x04);
      if (g_TLTimeBaseServices.playbackMode != nullptr && (g_TLTimeBaseServices.playbackMode() & 0x02) != 0 &&
          g_TLTimeBaseServices.resetPlaybackMode != nullptr) {
        g_TLTimeBaseServices.resetPlaybackMode();
      }
    } else {
      t->flags = static_cast<uint8_t>(t->flags & ~0x02);
    }
    TLDefaultWindowTime(&g_TLAnalysisWindowTime);
    // The default rate must be in place before the range is set, because the upper limit is read
    // from the track's rate.
    if (t->waveFormat.sampleRate == 0) t->waveFormat.sampleRate = kDefaultSampleRate;
    TLSetAnalysisRange(track);
  } else if (t->waveFormat.sampleRate == 0) {
    // A track with frames but no rate (a damaged project) would get an infinite frame period and
    // turn every conversion into garbage: it takes the default rate as a track without frames does.
    t->waveFormat.sampleRate = kDefaultSampleRate;
  }
  const uint32_t rate = t->waveFormat.sampleRate;
  const double halfRate = rate / 2.0;

  // The limit of 1.0e9 keeps the conversion to an unsigned integer in range. At 44100 Hz, 1/64 s
  // is 689.06 samples, so 690 are wanted, the frame length becomes 512 and the period about 11.61
  // ms.
  const uint32_t wanted =
      static_cast<uint32_t>(std::min(static_cast<double>(g_TLAnalysisWindowTime) * rate, 1.0e9)) + 1;
  const uint32_t frameLength = PowerOfTwoAtMost(wanted);
  t->frameLength = frameLength;
  t->framePeriod = static_cast<double>(frameLength) / rate;

  t->lowestFrequency = g_TLLowestAnalysisFrequency;
  // The shared limit may come from another track with a higher rate, so this track's own half rate
  // caps it too.
  t->highestFrequency = std::min(static_cast<float>(halfRate), TLUpperAnalysisFrequency);

  // Rounding the bin count down keeps the step from falling below the lowest analysis frequency:
  // 22050 / 20.6 gives 1070, hence 1024 bins of about 21.53 Hz.
  const uint32_t bins = PowerOfTwoAtMost(static_cast<uint32_t>(halfRate / kLowestAnalysisHz));
  t->frequencyStep = static_cast<float>(halfRate / bins);
  t->analysisLength = frameLength;

  const int32_t wantedFrames = FramesNearestAtLeastOne(kBlockSeconds, t->framePeriod);
  int32_t blockFrames = 1;
  int32_t exponent = 1;
  // Rounds the half-second block up to a power of two: at 44100 Hz about 43 frames are wanted and
  // 64 result, with exponent 7.
  while (blockFrames < wantedFrames) {
    blockFrames *= 2;
    ++exponent;
  }
  g_TLFramesPerBlock = blockFrames;
  g_TLExtraFrames = blockFrames;
  g_TLBlockExponent = exponent;
  g_TLAnalysisClearedWord = 0;
  t->bandStep = static_cast<float>(halfRate / frameLength / blockFrames);
}

uint32_t TLGetFrameCount(int32_t track) {
  const TLTrack* t = ResolveTrack(track);
  return t != nullptr ? t->frameCount : 0;
}

double TLFramesToSeconds(int32_t frame, int32_t track) {
  const TLTrack* t = ResolveTrack(track);
  if (t == nullptr || t->frameCount == 0) return 0.0;
  // Comparing in 64 bits keeps a negative frame negative against the unsigned count. Only the
  // upper end is limited.
  const int64_t clamped = std::min<int64_t>(frame, t->frameCount);
  return SecondsOfFrames(clamped, t->framePeriod);
}

double TLFrameEndTime(int32_t frame, int32_t track) {
  const TLTrack* t = ResolveTrack(track);
  if (t == nullptr || t->frameCount == 0) return 0.0;
  // A frame ends where the next begins, so the last frame and any beyond it give the track's full
  // duration.
  const int64_t clamped = std::min<int64_t>(frame, static_cast<int64_t>(t->frameCount) - 1);
  return SecondsOfFrames(static_cast<int64_t>(clamped) + 1, t->framePeriod);
}

double TLGetTrackDuration(int32_t track) {
  if (track == -1) track = g_TLCurrentTrack;
  // Runs after the current track is substituted, so a negative current track also falls back to
  // track 0.
  if (track < 0) track = 0;
  const TLTrack* t = ResolveTrack(track);
  return t != nullptr ? SecondsOfFrames(t->frameCount, t->framePeriod) : 0.0;
}

double TLGetSongDuration() { return TLGetTrackDuration(TLGetLongestTrack()); }

int32_t TLSnapToFrame(double timeSeconds, double* snappedSeconds) {
  const TLTrack* t = ResolveTrack(-1);
  int32_t frame = 0;
  double snapped = 0.0;
  if (t != nullptr && t->framePeriod > 0.0 && std::isfinite(timeSeconds)) {
    // The clamp keeps the cast within 32 bits, and the finite check above keeps NaN out. The frame
    // count is not consulted, so the result may lie past the track's end. With a period of
    // 512/44100, 1.0 s gives 86.63, so frame 86 at about 0.9985 s.
    const double position = std::clamp(timeSeconds / t->framePeriod + 0.5001, 0.0, 2147483647.0);
    frame = static_cast<int32_t>(position);
    snapped = std::max(0.0, frame * t->framePeriod);
  }
  if (snappedSeconds != nullptr) *snappedSeconds = snapped;
  return frame;
}

int64_t TLFrameToSample(int32_t frame, int32_t track) {
  const TLTrack* t = ResolveTrack(track);
  if (t == nullptr) return 0;
  // A frame past the end gives the sample at the track's end, because TLFramesToSeconds limits it.
  return static_cast<int64_t>(t->waveFormat.sampleRate * TLFramesToSeconds(frame, track) + 0.5001);
}

int32_t TLSampleToFrame(int64_t sample, int32_t track) {
  const TLTrack* t = ResolveTrack(track);
  if (t == nullptr || t->waveFormat.sampleRate == 0 || t->framePeriod <= 0.0) return 0;
  const double seconds = static_cast<double>(sample) / t->waveFormat.sampleRate;
  // The added half millisecond assigns a sample just before a boundary to the next frame. At 44100
  // Hz with 512-sample frames, sample 489 is in frame 0 and sample 490 already in frame 1.
  const double frame = std::clamp((seconds + 0.0005) / t->framePeriod, -2147483648.0, 2147483647.0);
  return static_cast<int32_t>(frame);
}

int32_t TLGetBlockSamples() {
  const TLTrack* t = ResolveTrack(-1);
  // Combines the current track's frame length with the block size of the track initialised last,
  // so the two match when both are the same track. With 512 samples and 64 frames the block is
  // 32768 samples.
  return t != nullptr ? static_cast<int32_t>(t->frameLength) * g_TLFramesPerBlock : 0;
}

int32_t TLGetBlockBytes() {
  // Multiplying in 64 bits avoids overflow before the division: 32768 samples of 16 bits give
  // 65536 bytes.
  return static_cast<int32_t>(static_cast<int64_t>(TLGetBlockSamples()) * CurrentBitsPerSample() / 8);
}

int32_t TLGetOverlapSamples() {
  const TLTrack* t = ResolveTrack(-1);
  // Equals the block size after TLInitTrackAnalysis, which sets both frame counts to the same
  // value.
  return t != nullptr ? static_cast<int32_t>(t->frameLength) * g_TLExtraFrames : 0;
}

int32_t TLGetOverlapBytes() {
  return static_cast<int32_t>(static_cast<int64_t>(TLGetOverlapSamples()) * CurrentBitsPerSample() / 8);
}

double TLFrameSpanSeconds(int32_t frameCount) {
  const TLTrack* t = ResolveTrack(-1);
  // The count is not limited to the track's length, so spans longer than the track can be
  // measured.
  return t != nullptr ? SecondsOfFrames(frameCount, t->framePeriod) : 0.0;
}
