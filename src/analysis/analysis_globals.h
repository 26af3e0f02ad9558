// The pitch analysis engine's process-wide records, declared together (each defined in the file named in
// its section, its type in that file's header), and its one reset for tests. The records of the analysis
// parameters and tables (analysis_globals.cpp) are defined here too, with the rules that size them: the
// track's analysis parameters, the maximum-notes flags, the derived frame counts every worker uses, and
// the read-only tables built once per transcription (sine table, measurement window, frequency band table).
//
// The parameters and tables are written only at set-up (TLSetupAnalysis in analysis_setup.h,
// TLResetAnalysisGlobals) before any worker runs; read-only while workers run.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

struct TLDecimationBand;  // frame/decimation_bands.h

// One entry of the frequency band table: band id (index + 4; only the low byte is compared),
// low and high edge in Hz and the number of bins.
struct TLFrequencyBand {
  int32_t id = 0;
  float lowEdge = 0.0f;
  float highEdge = 0.0f;
  int32_t binCount = 0;
};

// The current track's analysis parameters and the values derived from them. Frame counts are in
// analysis frames (one frame = hop samples); frequencies in Hz; samples at the track's rate.
struct TLAnalysisParams {
  int32_t sampleRate = 44100;                // Hz
  int32_t hop = 512;                         // samples per analysis frame, a power of two
  double framePeriod = 512.0 / 44100.0;      // seconds: hop / sampleRate
  int32_t framesPerBlock = 64;               // power of two
  int32_t extraFrames = 64;                  // margin frames before and after a block (= lead frames)
  float lowestFrequencySetting = 20.6f;      // Hz, the track's lowest-frequency setting
  float highestFrequencySetting = 22050.0f;  // Hz, min(rate / 2, setting)

  int32_t spectrumSize = 2048;  // N: largest power of two not above rate / 15 + 0.5001
  float binWidth = 10.7666f;    // Hz: (rate / 2) / N
  int32_t binsUsed = 2048;      // K: min(N, floor(highest / binWidth + 1.5))
  int32_t jobSampleCount = 0;   // (2 x extra + framesPerBlock) x hop
  int32_t leadFrames = 64;      // index of the block's first frame in a job

  float minAnalysisFrequency = 20.6f;     // Hz
  float maxAnalysisFrequency = 22050.0f;  // Hz: rate / 2, at most 24000

  // Derived frame counts (written when a context's counts are derived).
  int32_t spectrumLeadInFrames = 1;
  int32_t regionMarginFrames = 1;
  int32_t lookBackFrames = 1;
  int32_t confirmationFrames = 1;
  int32_t lookAheadFrames = 2;
  int32_t tailFrames = 1;

  // Spectral step (TLSetSpectralStep).
  int32_t spectralStepSamples = 512;
  int32_t spectralStepFrames = 1;
  int32_t spectrumRows = 0;
};

// ---- Analysis parameters and tables (analysis_globals.cpp)
extern TLAnalysisParams g_TLAnalysis;

// The maximum-notes option as the passes read it: the note limit, the polyphony flags, the preset
// and the fundamental range (Hz). Filled from the globals below once per analysis run
// (TLReadAnalysisSettings, when each worker's context is made) and carried in the context, so no
// pass reads those globals frame by frame.
struct TLAnalysisSettings {
  int16_t maxNotes = 12;
  bool reducedPolyphony = false;
  bool partialPolyphony = false;
  bool presetFull = false;
  bool presetMidRange = false;
  bool presetTwoNotes = false;
  float lowestFundamental = 31.0f;        // Hz
  float highestFundamental = 4300.0f;     // Hz
  float highestFundamentalAlt = 4300.0f;  // Hz: the highest fundamental a search pass selects
};

extern int16_t g_TLMaxNotes;
extern int16_t g_TLMaxNotesCap;
extern bool g_TLReducedPolyphony;
extern bool g_TLPartialPolyphony;
extern bool g_TLPresetFull;
extern bool g_TLPresetMidRange;
extern bool g_TLPresetTwoNotes;
extern float g_TLLowestFundamental;
extern float g_TLHighestFundamental;
extern float g_TLHighestFundamentalAlt;
extern int32_t g_TLHarmonicInNoiseSearchBlocks;

// The option's values as they stand in the globals above (set by TLSetupAnalysis from the option
// word, or directly by tests).
TLAnalysisSettings TLReadAnalysisSettings();

// Sine table of the oscillators: entry i = sin((i + 0.5) x 2 pi / 32768).
inline constexpr int kTLSineTableSize = 32768;
extern std::vector<double> g_TLSineTable;
// Measurement window (Hann) of 2 x max(1, round(0.065 s / frame period)) x hop samples.
extern std::vector<double> g_TLMeasureWindow;
// Frequency band table, ended by an all-zero entry.
extern std::vector<TLFrequencyBand> g_TLBandTable;

// Puts the parameters and tables of this section back to their state before any set-up (for tests).
void TLResetAnalysisGlobals();

// The hop that a track of this rate gets for the default window time of 1/64 s: the largest power
// of two not above rate / 64 + 1, 2 to 32768.
int32_t TLDefaultHop(int32_t sampleRate);
// Frames per block (and extra frames) for a frame period: the smallest power of two not below
// round(0.5 s / period), at least 1.
int32_t TLDefaultFramesPerBlock(double framePeriodSeconds);

// Largest power of two not above rate / 15 + 0.5001, 2 to 32768.
int32_t TLGetSpectrumSize(int32_t sampleRate);
// Builds g_TLBandTable for the current parameters.
void TLBuildBandTable();
// The band with that id (low byte compared), or nullptr.
const TLFrequencyBand* TLFindBand(int32_t id);
// low edge + (b - 1) x width / count of that band, or 0 for an unknown id or a value not below the
// high edge. b counts from 1.
float TLBandBinFrequency(int32_t bandId, int32_t bin);

// ---- The worker pool (analysis_workers.cpp)
// The user's maximum-notes option word (1, 12, 0 or a preset): kept apart from g_TLMaxNotes,
// which each start maps from it, so every run analyses the same way. Each worker's context reads
// the mapped values once, when the run makes it (TLAnalysisSettings).
extern std::atomic<uint16_t> g_TLMaxNotesMode;
// Upper limit of the analysis threads (sections, and workers); 0 = none. The Command key's
// one-section choice is a limit of 1.
extern std::atomic<int32_t> g_TLAnalysisThreadLimit;
// Memory-limited section count (128 unless the start-up memory check lowered it).
extern std::atomic<int32_t> g_TLMemorySectionLimit;
// Whether the worker's build runs the residual band pass on each block (set from the ripping
// job: off for the jobs the application queues). The application's build never runs it.
extern std::atomic<bool> g_TLExtraBlockPass;
// The track frame at which the analysed range begins (0 for a whole file).
extern int32_t TLAnalysisStartFrame;

// ---- Note purification (notes/note_purification.cpp)
// Whether `TLPurifyAudio` runs its extra pass, the split of notes at pitch steps and re-attacks
// (`TLSplitNotesAtChanges`). On unless a ripping job turns it off: the worker sets it from the
// job's profile (on for the application's jobs, off for every other parent's).
extern std::atomic<bool> g_TLPurifyExtraPass;

// ---- The decimation filter bank (frame/decimation_bands.cpp)
// The process-wide bank (empty when freed) and its stage count.
extern std::vector<TLDecimationBand> g_TLDecimationBands;

// ---- Partial tracks (partials/partial_tracks.cpp)
extern int32_t g_TLMeasuredComponents;  // M, 1..3
extern int32_t g_TLSharedComponents;    // X, 0..6
// Analysed signals: 1 = one signal (channel 2 mirrors channel 1), 3 = a mix and two channels.
extern int32_t g_TLAnalysisChannels;

// ---- Commit tables and note building (notes/note_commit.cpp)
// The commit lock: the whole commit of a block, the note building and the seam join. It has no
// reset: nothing holds it when no analysis runs.
extern std::recursive_mutex TLAnalysisCommitLock;
// Largest summed harmonic level of the notes built so far: [0] others, [1] percussive.
extern float g_TLNoteLevelMaxima[2];

// Puts every mutable global of the analysis subsystem back to its start (the parameters and tables,
// the worker pool's settings, counters and observer, the start frame, the decimation filter bank,
// the component counts and the note level maxima), by the subsystem's per-file resets
// (analysis_reset.cpp, kept apart so that the topic headers it includes never reach back to this
// header). Main thread, no analysis running.
void ResetAnalysisGlobals();
