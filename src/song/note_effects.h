// Edit effects and pitch edits of note analyses. Every edit of how a note sounds (pitch
// correction, slides, vibrato, volume, pan, stereo placement, transposition, scale snapping,
// quiet-frame gating) is kept as an entry of the analysis' effect list (`TLNoteEffect`, at most
// 8, applied in the order they were added) and applied to a working copy whenever the note is
// drawn or played. This header also holds the frame setters those effects use and the
// conversions between frequency and pitch.
//
// Pitch: a real number on the MIDI note scale (69 = A at the reference frequency, 60 = C);
// every caller here passes 440 Hz. Pitch curves keep fundamentals within 21..4186 Hz.
// Frames are in the analysis' own numbering (first frame .. end frame - 1). A frame step below 1
// counts as 1. A percussive analysis (flag bit 15) keeps one fundamental and one frequency per
// component, at its first frame.
//
// No state of their own; callers hold the track lock while they edit a note's analysis.
#pragma once

#include <cstdint>

struct TLNoteAnalysis;

// Effect types (`TLNoteEffect::type`).
inline constexpr uint8_t kTLEffectVibrato = 1;       // amount depth (semitones), second rate (Hz)
inline constexpr uint8_t kTLEffectPitchCorrect = 2;  // mode 0 per frame, 1 shift mean, 2 flatten
inline constexpr uint8_t kTLEffectSlide = 3;         // amount semitones/s; mode 1 up, 0 down
inline constexpr uint8_t kTLEffectVolume = 4;        // amount dB; mode 1 raise, 0 lower
inline constexpr uint8_t kTLEffectPan = 5;           // amount pan units; mode 1 add, 0 subtract
inline constexpr uint8_t kTLEffectNone = 6;          // kept, never applied
inline constexpr uint8_t kTLEffectStereo = 7;        // applied when the amount rounds above 0
inline constexpr uint8_t kTLEffectTranspose = 8;     // pre-edit series by amount semitones
inline constexpr uint8_t kTLEffectSnapToScale = 9;   // mode: pitch-class mask (bit 0 = C)
inline constexpr uint8_t kTLEffectGate = 10;         // amount: quantile in eighths, 1..7

// Lowest and highest fundamental of the pitch curves and the scale snap (Hz).
inline constexpr double kTLLowestNoteHz = 21.0;
inline constexpr double kTLHighestNoteHz = 4186.0;

// Types 1, 2, 3 and 9.
bool IsPitchEffectType(uint8_t type);

// ---- The effect list ----------------------------------------------------------------------------

// Adds an effect or accumulates it into the first entry of its type:
// - vibrato: amounts add; a sum below 0.001 removes the entry;
// - pitch correction and scale snap: the old entry is removed and the new one appended;
// - slide, none, stereo, transposition, volume, pan, gate: amounts add; an absolute sum below
//   0.001 removes the entry; the gate is clamped to 1..7 and the pan to +-65534.
// Types 1, 2, 3, 6, 7, 8 and 9 refuse to accumulate on a percussive analysis. A new entry is
// refused when 8 entries exist; types 1, 6 and 7 ignore a negative amount (true, nothing stored);
// a new pan is clamped to +-65534. False (list unchanged) when refused, for a null analysis and
// for a type outside 1..10.
bool TLAddNoteEffect(TLNoteAnalysis* analysis, uint8_t type, int32_t mode, float amount, float secondAmount);
// Removes the first entry of the type; true when one was removed.
bool TLRemoveNoteEffect(TLNoteAnalysis* analysis, uint8_t type);
// Index of the first entry of the type; -1 when none (or no analysis).
int32_t TLFindNoteEffect(const TLNoteAnalysis* analysis, uint8_t type);
// Removes the entry at the index (later entries move down); nothing for an index outside the list.
void TLDeleteNoteEffectAt(TLNoteAnalysis* analysis, int32_t index);
bool TLHasPitchEffect(const TLNoteAnalysis* analysis);
bool TLHasTransposeEffect(const TLNoteAnalysis* analysis);

// Applies the list in order (with `pitchOnly` only the pitch types; types 1, 2, 3, 7, 8 and 9
// never on a percussive analysis). `secondsPerFrame` is the note's frame period. When `changed`
// is given and `pitchOnly` is clear, a non-percussive analysis with a pitch effect is re-phased
// from a copy taken before the pitch effects ran (source frame period secondsPerFrame /
// divisor, 0 when the divisor is 0) and *changed is set to true; otherwise *changed is left as
// it is.
void TLApplyNoteEffectList(TLNoteAnalysis* analysis, uint8_t pitchOnly, int32_t frameStep, bool* changed,
                           double secondsPerFrame, double divisor);
// A new copy (operator new; release with TLReleaseNoteAnalysis and delete) with only its pitch
// effects applied, step 1; null when the copy fails.
TLNoteAnalysis* TLCloneWithPitchEffects(const TLNoteAnalysis* analysis, double secondsPerFrame);

// ---- Pitch curves -------------------------------------------------------------------------------

// A curve gives a frame's new fundamental (Hz) from the time since the note's first frame (s),
// the note's duration (s), the frame's fundamental (Hz), the amount and the second value.
using TLPitchCurve = double (*)(double seconds, double durationSeconds, double fundamentalHz, double amount,
                                double secondAmount);
// Pitch rises (falls) linearly by `amount` semitones per second; 0 means 2 semitones over the
// note.
double GlideUpCurve(double seconds, double durationSeconds, double fundamentalHz, double amount,
                    double secondAmount);
double GlideDownCurve(double seconds, double durationSeconds, double fundamentalHz, double amount,
                      double secondAmount);
// Depth `amount` semitones (0 means 0.15) at `secondAmount` Hz (0 means 7), swinging around a
// centre depth / 3.75 semitones below the note.
double VibratoCurve(double seconds, double durationSeconds, double fundamentalHz, double amount,
                    double secondAmount);
// Applies the curve to every visited frame with a non-zero fundamental (harmonics follow),
// results clamped to 21..4186 Hz. For the vibrato the depth is scaled by min(1, L / 4096), L the
// frame level averaged over a quarter vibrato period either side.
void TLApplyPitchCurve(TLNoteAnalysis* analysis, TLPitchCurve curve, int32_t frameStep,
                       double secondsPerFrame, float amount, float secondAmount);

// ---- Pitch, level, pan and gate setters ---------------------------------------------------------

// Pitch correction. Without a mask: a log ratio r (|r| > 0.001) shifts every voiced frame by
// e^r; r = 0 with a target above 32 Hz sets every frame above 32 Hz to the target; else every
// voiced frame goes to its nearest semitone. With a pitch-class mask: the level-weighted mean
// pitch goes to the nearest allowed semitone (searching down when the mean lies below its
// nearest semitone, else up) and every visited frame is set to it. A ratio with |r| <= 0.001
// changes nothing. True when a frame was written.
bool TLSetNotePitch(TLNoteAnalysis* analysis, uint16_t pitchClassMask, int32_t frameStep, float targetHz,
                    float logRatio);
// Sets the fundamental of a frame (the first one for a percussive analysis); with
// `moveHarmonics`, a positive new value and a positive old one, every non-zero component
// frequency at that frame is multiplied by new / old. False for a null analysis or a frame
// outside the note. (The argument order is the one its existing callers use.)
bool TLSetNoteFrequency(TLNoteAnalysis* analysis, int32_t frame, float frequencyHz, uint8_t moveHarmonics);
// Writes one frequency: harmonic -1 writes the fundamental series (divided by the harmonic
// number for records other than 0), otherwise row `harmonic` of record `component`. Nothing for
// a frame outside the note or indexes beyond the counts. Returns the frequency.
float TLSetHarmonicFrequency(TLNoteAnalysis* analysis, int32_t component, int32_t frame, int32_t harmonic,
                             float frequencyHz);
// Every level of every visited frame times 10^(dB / 20), at most 32767.
void TLApplyNoteGain(TLNoteAnalysis* analysis, int32_t frameStep, float decibels);
// Every visited frame's pan plus the offset, clamped to +-32767.
void TLShiftNotePan(TLNoteAnalysis* analysis, int32_t panOffset, int32_t frameStep);
// Re-aligns the analysis' phases (`TLAlignNotePhases` without measuring, for the current track, at
// `value` seconds per frame) when the amount rounds to more than 0.
void TLApplyNoteStereoEffect(TLNoteAnalysis* analysis, float amount, float value);
// Silences the visited frames whose level lies below the amount/8 quantile of at most 128
// sampled frame levels.
void TLGateQuietFrames(TLNoteAnalysis* analysis, int32_t frameStep, float amount);
