// Oscillator start phases, time-stretch expansion and the effect-applied working copies of note
// analyses: what synthesis, drawing and measuring read instead of the stored analysis. Also the
// synthesis sine table and the stereo gains of a pan value.
//
// Main thread, under the track lock, except the sine table (audio engine start and stop).
#pragma once

#include <cstdint>

#include "song/track_types.h"

struct TLNoteAnalysis;

// Rewrites every component's phase pairs so that both phases advance continuously from a common
// start at the analysis' first frame, by 2 pi x frequency x `framePeriod` per frame (a frame
// without frequency advances at the last non-zero one). Without `measure` the start phases are
// 0; with it they are the phases measured over the first 0.15 s after a 0.05 s lead, carried back
// to the first frame, taking the candidate that agrees best (level-weighted) with the others.
// Clears the re-align flag. Nothing for a percussive analysis or a missing track (-1: current).
void TLAlignNotePhases(TLNoteAnalysis* analysis, int32_t track, uint8_t measure, double framePeriod);
// `TLAlignNotePhases` on the note's part-0 analysis at the note's own frame period.
void TLAlignNotePartPhases(TLNote* note, int32_t track, uint8_t measure);
// Re-aligns (without measuring) every note of the track whose part-0 analysis carries the
// re-align flag.
void TLAlignFlaggedNotePhases(int32_t track);
// Each selected, non-percussive note of the current selection shown more than 1.5 times as long
// as it was analysed gets b = round(stretch) times as many analysis frames, linearly
// interpolated, its second end time moved to match, and its phases re-aligned. A note whose
// resize fails is left unchanged.
void TLExpandStretchedNotes();
// Stores the detected fundamental at a frame inside the analysis (percussive: the single value);
// returns the value.
float TLSetDetectedFundamental(TLNoteAnalysis* analysis, int32_t frame, float value);

// Modes of `TLApplyNoteEffects`.
inline constexpr uint8_t kTLEffectsForSynthesis = 0;
inline constexpr uint8_t kTLEffectsForDrawing = 1;
inline constexpr uint8_t kTLEffectsForMeasuring = 3;
inline constexpr uint8_t kTLEffectsForTraining = 4;

// Makes the working copy of `source` with its pending effects applied and stores it in *out (the
// caller releases and deletes it). Synthesis also silences components at or above half the
// playback rate; modes 3 and 4 leave the effect list (and `extraEffect`) out. `secondsPerFrame`
// and `divisor` go to the effect list. `rephased` (optional): given, a copy whose pitch effects
// changed its frequencies gets its phases re-derived from the copy taken before them and
// *rephased is set to true (left as it was otherwise); null, the phases are left as they were. `doubling`
// adds the second voice of the analysis' doubling mode; `remap` (>= 0, synthesis only, not in place) lets a
// pitch-edited note's harmonic levels be re-mapped for its new pitch. `extraEffect` non-zero: a scale snap
// with that pitch-class mask is added first. With `inPlace` the source itself is changed and *out receives a
// copy of it as it was. False (*out null) for a null source or a failed copy.
bool TLApplyNoteEffects(TLNoteAnalysis* source, TLNoteAnalysis** out, uint8_t mode, float secondsPerFrame,
                        float divisor, bool inPlace, bool doubling, int32_t remap, bool* rephased,
                        uint16_t extraEffect);

// The synthesis sine table: kTLSineTableSize entries, entry i = sin(2 pi (i + 0.5) / 32768).
void TLBuildSineTable();
void TLFreeSineTable();
// Stereo gains of a pan value (-32767 left .. 32767 right): gains[1] = (pan + 32767) x 2 / 65534
// and gains[0] = 2 - gains[1], each 1 at the centre; one channel: gains[0] = 1.
void TLPanGains(float gains[2], int16_t pan, int32_t channels);
