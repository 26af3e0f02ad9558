// What the pitch analysis engine measures and adjusts on the notes of a track: the onset level,
// the detuning check, the purification and the copy of the fundamentals into the detected series.
// The measures that need only the track store (mean frequency, trimming, the minimum note length,
// a frame's pan value, the instrument resets), the harmonic series' math and the instrument
// fingerprints live in the track store's headers, which this header includes.
#pragma once

#include <cstdint>

#include "song/fingerprinting.h"       // IWYU pragma: export
#include "song/harmonic_math.h"        // IWYU pragma: export
#include "song/track_note_measures.h"  // IWYU pragma: export

struct TLNoteAnalysis;
struct TLNote;

// True for a partial kind of the frequency-region table (low byte above 3); kinds 0..3 are
// harmonic series kinds.
inline bool TLIsRegionKind(int32_t kind) { return (kind & 0xFF) > 3; }
// The loudest summed level over the first two thirds of frames [firstFrame, endFrame) (-1: the
// analysis' own bounds), at most 0.5 s, of a copy with its pending effects applied; summed over
// the harmonics whose `harmonics` byte is non-zero (null: all). 0 for an empty range.
float TLMeasureOnsetLevel(TLNoteAnalysis* analysis, int32_t firstFrame, int32_t endFrame,
                          const uint8_t* harmonics);
// `TLMeasureOnsetLevel` over frames [first, last] (-1: the analysis' own bounds).
float TLGetAnalysisLevel(TLNoteAnalysis* analysis, int32_t firstFrame, int32_t lastFrame,
                         const uint8_t* harmonicMask);
// In a track with option bit 0x10 whose notes from `firstNote` on (live mode, `note` -1: those
// ending in the last 20 s, their checked bits cleared first) lie mostly off their semitones
// (70 %) and mostly by more than a quarter semitone (51 %), moves the semitone number of `note`
// (live: of those notes) by one toward the side most lie on when it lies on the other side, and
// marks it checked (flag word bit 0). Needs 4 notes.
void TLAdjustNoteDetuning(int32_t firstNote, int32_t note);
// Purifies the current track's notes (note_purification.cpp): splits at pitch steps and
// re-attacks, trims silent harmonics, copies the fundamentals into the detected series, refreshes
// each note's part summary and rates the masked notes. True.
bool TLPurifyTrackNotes();
// Copies each note's part-0 fundamental series of the track (-1: current) into its detected
// series (note_phases.cpp).
void TLCopyFundamentalToDetected(int32_t track);
