// The note analysis object: the detailed description of one detected note part. For every
// analysis frame of the note it holds the fundamental (Hz), the stereo position and, for each of up
// to 48 harmonics, the amplitude, frequency and packed oscillator phases of one or more parallel
// components. Notes own one per part (TLNotePart::analysis); undo copies, clipboards and working
// copies own theirs.
//
// Memory: an analysis owns seven heap blocks (fundamental, detected fundamental, pan, the harmonic
// block and the amplitude, phase and frequency blocks), all from malloc/calloc and freed only by the
// functions below. Records are copied bytewise by clones, so never give a record a destructor.
//
// No locks of its own: an analysis being built belongs to the thread building it; one attached to a
// note is changed under the track lock by its callers.
#pragma once

#include <atomic>
#include <cstdint>

// Limits of one analysis.
inline constexpr int kTLMaxHarmonics = 48;
inline constexpr int kTLMaxNoteEffects = 8;
inline constexpr int kTLInstrumentCandidates = 8;
inline constexpr uint16_t kTLNoInstrument = 0xFFFF;

// Bits of TLNoteAnalysis::flags.
inline constexpr uint16_t kTLAnalysisPercussive = 0x8000;  // one fundamental / frequency value per note
inline constexpr uint16_t kTLAnalysisRealignPhases =
    0x4000;  // phase pairs must be re-aligned before synthesis
inline constexpr uint16_t kTLAnalysisFromAnalysis = 0x0010;  // made by the pitch analysis
inline constexpr uint16_t kTLAnalysisRanToEnd = 0x0004;  // note reached the end of the audio analysed so far
inline constexpr uint16_t kTLAnalysisDoublingMask = 0x0301;   // doubling mode of the effect application
inline constexpr uint16_t kTLAnalysisSynthesisMask = 0x008A;  // synthesis mode

// One harmonic: slices of its analysis' blocks. Component j at frame f (analysis numbering) is
// amplitudes[j * n + (f - first)], phases[same], frequencies[j * m + (f - first)] where n is the
// frame count and m = n, or m = 1 with frame index 0 for a percussive analysis.
struct TLHarmonic {
  uint16_t* amplitudes;  // linear level 0..65535 on the 16-bit sample scale
  uint32_t* phases;      // packed phase pairs (TLPackPhasePair); null when the phase block is off
  float* frequencies;    // Hz; null when the frequency block is off
  uint8_t number;        // order k of the harmonic (1 = fundamental); 0 in percussive analyses
};

// One instrument candidate of a note; entries are ordered by falling score and the first one's id
// is the note's instrument. A cleared entry: id kTLNoInstrument, tier 0, spare 0, score 0.
struct TLInstrumentCandidate {
  uint16_t instrumentId;
  uint8_t tier;   // mean matching tier, 0..5
  uint8_t spare;  // always 0
  float score;
};

// One pending edit effect, applied to working copies of the analysis.
struct TLNoteEffect {
  uint8_t type;        // 1..10
  float amount;        // the effect's size; entries of one type accumulate
  float secondAmount;  // a parameter of the effect (e.g. the vibrato rate in Hz)
  int32_t mode;        // direction or variant; for the pitch-class effect a mask
};

// The analysis of one note part. Fields keep this order (the record is copied bytewise).
struct TLNoteAnalysis {
  int32_t firstFrame;          // first frame, inclusive; 0 once attached to a note
  int32_t endFrame;            // one past the last frame; frame count n = endFrame - firstFrame
  float* fundamental;          // Hz per frame (n values; one value when percussive and n > 0)
  float* detectedFundamental;  // the fundamental as found by the analysis; may be null (reads 0)
  int16_t* pan;                // -32767 left .. +32767 right, n values; may be null (reads 0)
  TLInstrumentCandidate instruments[kTLInstrumentCandidates];
  uint8_t harmonicCount;                     // 0..48
  uint8_t componentCounts[kTLMaxHarmonics];  // entries at and beyond harmonicCount are ignored
  TLHarmonic* harmonics[kTLMaxHarmonics];    // first harmonicCount entries point into harmonicBlock
  float inharmonicity;                       // B >= 0: harmonic k lies at k f0 (1 + B (k^2 - 1))
  uint16_t flags;                            // kTLAnalysis* bits
  int32_t linkId;                            // candidate chain the note was built from; -1 none
  int32_t id;                                // unique id (TLTakeAnalysisId); never 0
  TLHarmonic* harmonicBlock;                 // one record per harmonic
  float* frequencyBlock;                     // all components' frequencies; null when switched off
  uint16_t* amplitudeBlock;                  // all components' amplitudes
  uint32_t* phaseBlock;                      // all components' phase pairs; null when switched off
  TLNoteEffect effects[kTLMaxNoteEffects];
  uint8_t effectCount;  // 0..8
};

// True for an analysis with one fundamental and frequency value per note (kTLAnalysisPercussive).
inline bool IsPercussive(const TLNoteAnalysis* a) { return (a->flags & kTLAnalysisPercussive) != 0; }

// Puts the note analyses' globals (song_globals.h) back to their start-up values (tests, program start).
void TLResetNoteAnalysisGlobals();

// Returns the next analysis id and advances the counter. Ids are always 1 or more: a counter at 0
// or below (after a project open reset it, or after wrapping) restarts at 1, because 0 ends the id
// lists of the undo store. Thread-safe.
int32_t TLTakeAnalysisId();

// Test seam: the next `count` block allocations succeed and the one after fails (-1 = never fail).
void TLSetAnalysisAllocFailAfter(int32_t count);

// Allocates the per-frame arrays and the harmonic tables of an empty (zeroed or released) record.
// frameCount: -1 = endFrame - firstFrame; harmonicCount: 0 = 48; componentCounts: 48 bytes, null =
// 1 each. Does not set the frames, the harmonic count or the harmonic numbers. False (and no arrays)
// when an allocation fails or the counts are out of range.
bool TLAllocNoteAnalysis(TLNoteAnalysis* analysis, int32_t frameCount, int32_t harmonicCount,
                         const uint8_t* componentCounts);

// Allocates and zeroes harmonicCount harmonic records and the amplitude (Q x n), phase (Q x n) and
// frequency (Q x frequencyFrames) blocks, Q = max(1, sum of the first harmonicCount component
// counts), and points each harmonic at its slices. On failure frees every array and returns false.
bool TLAllocHarmonicTables(TLNoteAnalysis* analysis, int32_t harmonicCount, int32_t frameCount,
                           int32_t frequencyFrames);

// Re-lays the analysis out for newFrameCount frames (-1 = keep), newHarmonicCount harmonics (low
// byte 0xFF = keep) and the component counts of the template (null = keep), keeping the data of the
// frames, harmonics and components that remain. With a non-zero frame period (seconds) and an
// unchanged frame count, components added by the template get component 0's frequency (or the
// ideal one) and phases advancing from 0. A kept harmonic keeps its number; an added one becomes h + 1 (0
// when percussive). First and end frames are left to the caller. False (and no arrays) when an allocation
// fails.
bool TLResizeNoteAnalysis(TLNoteAnalysis* analysis, int32_t newFrameCount, int32_t newHarmonicCount,
                          const uint8_t* componentCounts, double framePeriodSeconds);

// Deep copy into a new record (operator new) stored through *out. expand: a non-percussive source's
// clone gets 48 harmonics with counts widened from the neighbouring source harmonics. newId: the
// clone takes a new id. False and nothing made for a null source; false when an allocation fails
// (the new record then stays at *out without arrays; the caller deletes it). Mind the order of
// the two flags: expand comes before newId.
bool TLCloneNoteAnalysis(const TLNoteAnalysis* source, TLNoteAnalysis** out, bool expand, bool newId);

// Removes every harmonic, then frees every array; the record stays with the caller, reusable.
void TLReleaseNoteAnalysis(TLNoteAnalysis* analysis);

// Frees the three per-frame arrays and the harmonic tables and clears their pointers.
void TLFreeNoteAnalysisArrays(TLNoteAnalysis* analysis);

// When the harmonic block exists: frees it and the three component blocks, clears the pointers and
// sets the harmonic count to 0 (no harmonic can be in use without its tables).
void TLFreeHarmonicTables(TLNoteAnalysis* analysis);

// Removes one harmonic pointer from the list (those above move down, each with its component
// count) and decrements the harmonic count; the blocks stay.
void TLRemoveHarmonic(TLNoteAnalysis* analysis, int32_t index);

// Re-strides every component array in place from n to newFrameCount (<= n) frames, keeping the
// first newFrameCount frames of each component. First and end frames are left to the caller.
void TLCompactNoteAnalysisFrames(TLNoteAnalysis* analysis, int32_t newFrameCount);

// Removes `count` frames starting at `frame` (clamped to the frames present); later frames move
// down. Cutting at the first frame advances firstFrame, elsewhere endFrame falls.
void TLCutNoteAnalysisFrames(TLNoteAnalysis* analysis, int32_t frame, int32_t count);

// Merges the later-starting of a and b into the earlier one (a when both start together), filling
// a gap between them with the earlier one's last fundamental and silence, and releases the later
// one's arrays. Uses half the extra frames of the time base as overlap. False when the resize fails
// (the later one is released anyway).
bool TLJoinNoteAnalyses(TLNoteAnalysis* a, TLNoteAnalysis* b);

// Readers. Frames are in the analysis' own numbering and clamped into [first, end - 1] except for
// phase pairs. All return 0 for a null analysis, an out-of-range harmonic or component, no frames
// or an absent array.
float TLGetHarmonicLevel(const TLNoteAnalysis* analysis, int32_t harmonic, int32_t frame,
                         int32_t component);  // component -1: sum of the harmonic's components
float TLGetHarmonicFrequency(const TLNoteAnalysis* analysis, int32_t harmonic, int32_t frame,
                             int32_t component);  // component -1: the ideal frequency k f0 (1 + B(k^2-1))
uint32_t TLGetHarmonicPhases(const TLNoteAnalysis* analysis, int32_t harmonic, int32_t frame,
                             int32_t component);
int16_t TLGetNoteFramePan(const TLNoteAnalysis* analysis, int32_t frame);
float TLGetDetectedFundamental(const TLNoteAnalysis* analysis, int32_t frame);

// Sum of the amplitudes at the clamped frame over harmonics [firstHarmonic, endHarmonic) (end 0 or
// beyond the count: the harmonic count), one component or all (-1). When perHarmonic is given
// (48 floats), each harmonic's share is added into perHarmonic[h].
float TLSumHarmonicLevels(const TLNoteAnalysis* analysis, int32_t frame, int32_t component,
                          int32_t firstHarmonic, int32_t endHarmonic, float* perHarmonic);

// Sets a component (-1: every component) of a harmonic at an analysis frame to level + 0.5,
// clamped to 0..65535 and truncated, and returns the stored value. Nothing (the level returned)
// outside the analysis' frames, harmonics or components.
float TLSetHarmonicLevel(TLNoteAnalysis* analysis, int32_t harmonic, int32_t frame, int32_t component,
                         float level);
// Stores a packed phase pair (TLPackPhasePair) of one component at an analysis frame; nothing
// without a phase block or outside the frames, harmonics or components.
void TLSetHarmonicPhases(TLNoteAnalysis* analysis, int32_t harmonic, int32_t frame, uint32_t packed,
                         int32_t component);

// Phase pairs: two oscillator start phases (radians) in one word, each wrapped into [0, 2 pi) and
// stored as trunc(phase x 10000 + 0.5001); left in the low 16 bits, right in the high 16 bits.
void TLPackPhasePair(uint32_t* out, double leftPhase, double rightPhase);
void TLUnpackPhasePair(uint32_t word, float* leftPhase, float* rightPhase);

// level x 10^(dB / 20); the level unchanged when either is 0.
float TLScaleByDecibels(float level, float gainDb);
