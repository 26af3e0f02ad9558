// The note synthesiser: additive resynthesis of analysed notes. For every component of every
// note sounding in a stretch of samples it adds one sinusoid per analysis frame (frequency,
// amplitude and start phases from the note's analysis with its pending effects applied),
// cross-faded linearly with its neighbours, and the echoes of the analysis' synthesis mode. The
// wave playback (wave_playback.h) renders each chunk of whole 512-frame blocks through
// `TLRenderNotes` in real-time mode: loudest components first, cut short at 70 % of the chunk's
// duration. Also the per-instrument mix levels of the current track (`TLSetInstrumentLevel`,
// `TLUpdateTrackInstrument`).
//
// Sample positions are at the playback format's rate (`g_TLPlaybackFormat`, song_globals.h).
//
// Global records (note_synthesis.cpp, declared in audio_globals.h): the component table (18,432
// entries, made on first use and kept) and the two range-edge flags that the wave playback sets
// before each chunk. `TLResetSynthesisForTests` clears the flags.
//
// Threads: `TLRenderNotes` and the routines under it run on the output queue's pull thread under
// `SynthRenderLock` (the caller takes it), or on any one thread in tests and offline renders.
// `TLRenderNotes` reads the track's notes and analyses only while collecting, under
// `g_TLTrackLock` waited for at most 10 ms (busy: the chunk stays silent); it renders from the
// table's own copies. `TLSetInstrumentLevel` and `TLUpdateTrackInstrument` run on the main thread.
#pragma once

#include <cstdint>

struct NoteSelection;
struct TLNote;
struct TLNoteAnalysis;

// Entries of the component table.
inline constexpr int32_t kTLSynthTableSize = 18432;
// Below this many entries the collected table is sorted by adjacent swaps, else by quicksort.
inline constexpr int32_t kTLSynthQuicksortFrom = 257;

// One sounding component of one note.
struct TLSynthComponent {
  TLNoteAnalysis* analysis;        // effect-applied copy; shared by the note's entries, owned by the table
  TLNoteAnalysis* secondAnalysis;  // null when collected; released like the first when set
  uint8_t harmonic;                // harmonic index in the analysis
  uint8_t component;               // component index within the harmonic
  float framePeriod;               // the note's analysis frame period (s)
  int32_t samplesPerNoteFrame;     // TLSecondsToSamples of the note's own seconds per analysis frame
  int32_t startSample;             // TLSecondsToSamples(note start - half frame)
  float peakLevel;                 // the component's largest amplitude over the frames
};

// trunc(rate x t + 0.5) at the playback rate.
int32_t TLSecondsToSamples(double seconds);
// trunc(rate x (frame - firstFrame) x framePeriod +- 0.5001), the rounding following the sign.
int32_t TLFrameOffsetToSamples(int32_t frame, int32_t firstFrame, double framePeriod);
// Synthesis mode 0..7 of an analysis: (bit 7 ? 1) + (bit 1 ? 2) + (bit 3 ? 4).
int32_t TLSynthesisMode(const TLNoteAnalysis* analysis);
// 4 with echoes (m > 0), else 1.
int32_t TLEchoRepeats(int32_t mode);
// Samples between echoes: m x 4 x TLSecondsToSamples(frame period).
int32_t TLEchoSpacing(int32_t mode, double framePeriod);
// Seconds the echoes sound after the note's end: (repeats - 1) x spacing / rate; 0 without an
// analysis or with rate 0.
double TLNoteEchoTail(const TLNote* note, int32_t track);
// The linear gain of the analysis' first instrument in the track's instrument list (id 0xFFFF
// counts as 0); 0 when the instrument is missing from the list (silent).
float TLNoteInstrumentGain(const TLNoteAnalysis* analysis, int32_t track);

// Renders samples [firstSample, endSample) of the notes into out[0] (added; the caller zeroes it;
// `channels` is 1). The notes are the selection's (its track) or, without one, track `track` (-1:
// the current track). `realTime` renders loudest first within 70 % of the chunk's duration
// unless `liftBudget`. `job` (a render job) is not used: always null. False for an invalid track.
bool TLRenderNotes(float** out, int32_t firstSample, int32_t endSample, int32_t channels,
                   NoteSelection* selection, bool realTime, bool currentTrackOnly, int32_t track, void* job,
                   bool liftBudget);

// Fills the table with the components of the track's notes (`noteOrder`: note indices by start,
// `noteCount` of them) that sound in [firstSample, endSample), sorted loudest first; *count is the
// entries made.
void TLCollectSoundingComponents(int32_t track, const uint32_t* noteOrder, uint32_t noteCount,
                                 int32_t firstSample, int32_t endSample, NoteSelection* selection,
                                 TLSynthComponent* table, int32_t* count);
// Iterative quicksort by peak level, largest first.
void TLSortComponentsByLevel(TLSynthComponent* table, int32_t count);
// Releases each analysis copy once (entries sharing it are cleared) and sets *count to 0.
void TLFreeComponentCopies(TLSynthComponent* table, int32_t* count, bool all);

// Adds one component of one note over the chunk [firstSample, endSample).
void TLRenderComponent(float** out, TLNoteAnalysis* analysis, int32_t harmonic, int32_t track,
                       int32_t firstSample, int32_t endSample, double framePeriod, int32_t startSample,
                       int32_t component, int32_t channels, bool realTime, int32_t fade,
                       int32_t samplesPerNoteFrame);
// Adds one frame's sinusoid: segment [segmentStart, segmentStart + length) of a chunk of
// `chunkLength` samples, faded in and out over `fade` samples either side; phases in radians.
void TLRenderPartial(float** out, int32_t chunkLength, int32_t segmentStart, int32_t length,
                     const float phases[2], int16_t pan, double frequency, double amplitude, int32_t channels,
                     int32_t fade);

// Mix level of an instrument of the current track (dB); `solo` makes it the only audible one (or,
// with level < 0, the only silent one); `remove` takes it out of the track's list. Nothing when
// the instrument is not in the list.
void TLSetInstrumentLevel(uint32_t instrumentId, bool solo, bool remove, float levelDb);
// An instrument row of the waveform window pressed (`flag` is 0 from every caller). With `learn`:
// an undo step of the current track's notes, then the instrument joins the track's list when it
// is absent (the instruments' models are not taught in this system, so nothing is re-learnt).
// Without: nothing when the list lacks the instrument, else its mix level becomes `levelDb` as
// `TLSetInstrumentLevel` sets it.
void TLUpdateTrackInstrument(uint32_t instrumentId, int32_t flag, bool learn, float levelDb);

// The flags back to their start-up values.
void TLResetSynthesisForTests();
