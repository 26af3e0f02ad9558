// What the pitch analysis engine measures and adjusts on the notes of a track: mean frequency,
// level, inharmonicity, stereo, the minimum note length, the clean-ups after edits and the
// finishing steps after an opening (purification, part slots, instrument fingerprints).
//
// Not built yet: src/analysis/analysis_stand_ins.cpp defines these until the engine's note
// passes land.
#pragma once

#include <cstdint>

struct TLNoteAnalysis;

// Mean fundamental (Hz) of the analysis over [first, last] (-1: whole).
float TLMeasureMeanFrequency(TLNoteAnalysis* analysis, int32_t mode, int32_t firstFrame, int32_t lastFrame,
                             int32_t flag);
// Level of the analysis over [first, last] (-1: whole) for the harmonic mask (null: all).
float TLGetAnalysisLevel(TLNoteAnalysis* analysis, int32_t firstFrame, int32_t lastFrame,
                         const uint8_t* harmonicMask);
// The inharmonicity coefficient B from the amplitude-weighted mean fundamental (Hz) and, for
// harmonics 1..count (count <= 8), their weighted mean frequencies and mean squares; 0 when the
// data allow no estimate.
float TLEstimateInharmonicity(float meanFundamental, const float* meanFrequencies, const float* meanSquares,
                              int32_t harmonicCount);
// Spreads the analysis' phase words toward a stereo position.
void TLApplyNoteStereo(TLNoteAnalysis* analysis, int32_t track, int32_t zero, float position);
// Stores the pan value of an analysis frame when the frame lies in the note.
void SetAnalysisFrameValue(TLNoteAnalysis* analysis, int32_t frame, int16_t value);
// The shortest length in frames that a note of this frequency keeps (at least 1).
int32_t TLMinNoteFrames(int32_t flag, float frequencyHz);
// Clean-ups of the current track's analyses near each note's start (takes the track lock).
void TLSmoothNoteStarts();
// Copies each note analysis' fundamental series into its pre-edit series.
void TLKeepPreEditFundamentals(int32_t track);
// Recomputes each note's level byte and sets bit 0 of its flag byte (notes from startSeconds on).
void TLComputeNoteLevels(int32_t track, float startSeconds);
void TLApplyStoredStereo(int32_t track);
void TLTrimSilentHarmonics(int32_t track);
void TLResetTrackInstrumentLevels(int32_t track);
void TLResetInstrumentNoteCounts(int32_t track);
bool TLPurifyTrackNotes();
void TLResetNotePartSlots();
void TLStartInstrumentFingerprints(int32_t first, int32_t second);
