// What the pitch analysis engine measures and adjusts on the notes of a track: mean frequency,
// level, inharmonicity, stereo, the minimum note length, the clean-ups after edits and the
// finishing steps after an opening (purification, part slots, instrument fingerprints).
//
// The measures with their own files are real; src/analysis/analysis_stand_ins.cpp defines the rest
// until the engine's note passes land.
#pragma once

#include <cstdint>

struct TLNoteAnalysis;
struct TLNote;

// The representative frequency (Hz) of the analysis over frames [firstFrame, endFrame) (-1: the
// analysis' own bounds), visiting every `step`-th frame: measured on a copy whose vibrato cycles
// are set to their centres and whose glides into a stable pitch are flattened (glide frames are
// left out), margins of a quarter of the range (at most 0.1 s) dropped at both ends, the level-
// weighted logarithmic mean, refined over the frames within a semitone of it. `detected`: read the
// detected fundamental instead. 440 Hz when no frame is voiced; 0 for a null analysis.
float TLMeasureMeanFrequency(TLNoteAnalysis* analysis, int32_t step, int32_t firstFrame, int32_t endFrame,
                             int32_t detected);
// True for a partial kind of the frequency-region table (low byte above 3); kinds 0..3 are
// harmonic series kinds.
inline bool TLIsRegionKind(int32_t kind) { return (kind & 0xFF) > 3; }
// Frames of the current track in `seconds` (negative: 0), to the nearest frame; 0 without a track.
int32_t TLFramesForSeconds(double seconds);
// Frame marks (one byte per frame of the analysis, frame - first): bit 0 in a flattened glide,
// bit 1 that glide is longer than 0.2 s, bit 2 in a smoothed vibrato cycle.
// Runs of three or more vibrato half cycles (at most 0.2 s each, swinging by at least ~3 %) get
// each half cycle set to its centre, the harmonics moved along.
void TLSmoothVibrato(TLNoteAnalysis* analysis, uint8_t* marks, int32_t step);
// Glides (scanning from the end) into a stable region longer than 0.1 s that span 2 semitones
// or more are set to the region's pitch.
void TLFlattenGlides(TLNoteAnalysis* analysis, uint8_t* marks, int32_t step);
// The loudest summed level over the first two thirds of frames [firstFrame, endFrame) (-1: the
// analysis' own bounds), at most 0.5 s, of a copy with its pending effects applied; summed over
// the harmonics whose `harmonics` byte is non-zero (null: all). 0 for an empty range.
float TLMeasureOnsetLevel(TLNoteAnalysis* analysis, int32_t firstFrame, int32_t endFrame,
                          const uint8_t* harmonics);
// `TLMeasureOnsetLevel` over frames [first, last] (-1: the analysis' own bounds).
float TLGetAnalysisLevel(TLNoteAnalysis* analysis, int32_t firstFrame, int32_t lastFrame,
                         const uint8_t* harmonicMask);
// The inharmonicity coefficient B from the amplitude-weighted mean fundamental (Hz) and, for
// harmonics 1..count (count <= 8), their weighted mean frequencies and mean squares; 0 when the
// data allow no estimate.
float TLEstimateInharmonicity(float meanFundamental, const float* meanFrequencies, const float* meanSquares,
                              int32_t harmonicCount);
// Stores the pan value of an analysis frame when the frame lies in the note.
void SetAnalysisFrameValue(TLNoteAnalysis* analysis, int32_t frame, int16_t value);
// The shortest length in frames that a note of this frequency keeps (at least 1).
int32_t TLMinNoteFrames(int32_t flag, float frequencyHz);
// For every note of the track (-1: current) with a part-0 analysis: drops the top harmonics and
// the trailing frames that never rise above level 1 (0.5 percussive) in component 0, moving the
// note's three end times in proportion, and the components from the first silent one on.
void TLTrimSilentHarmonics(int32_t track);
// In a track with option bit 0x10 whose notes from `firstNote` on (live mode, `note` -1: those
// ending in the last 20 s, their checked bits cleared first) lie mostly off their semitones
// (70 %) and mostly by more than a quarter semitone (51 %), moves the semitone number of `note`
// (live: of those notes) by one toward the side most lie on when it lies on the other side, and
// marks it checked (flag word bit 0). Needs 4 notes.
void TLAdjustNoteDetuning(int32_t firstNote, int32_t note);
// The same for one analysis; `note` (optional) has its end times moved.
void TLTrimAnalysisSilence(TLNote* note, TLNoteAnalysis* analysis);
void TLResetTrackInstrumentLevels(int32_t track);
// After the track's (-1: current) notes changed as a whole: marks the project modified; the
// instrument entries' playback levels are kept (note_effect_application.cpp). Nothing for a
// missing track.
void TLResetInstrumentNoteCounts(int32_t track);
// Purifies the current track's notes (note_purification.cpp): splits at pitch steps and
// re-attacks, trims silent harmonics, copies the fundamentals into the detected series, refreshes
// each note's part summary and rates the masked notes. True.
bool TLPurifyTrackNotes();
// Copies each note's part-0 fundamental series of the track (-1: current) into its detected
// series (note_phases.cpp).
void TLCopyFundamentalToDetected(int32_t track);
void TLStartInstrumentFingerprints(int32_t first, int32_t second);
