// TEMPORARY stand-ins for the neighbouring services that the note edits call (note splitting and
// trimming, edit effects, pitch edits and the note clean-up pass): audio playback, track editing,
// the waveform view, the analysis engine and the instrument list. (The busy pointer, the progress
// bar, `SetProjectModified` and `TLTrimSilentHarmonics` come from project_stand_ins.h.) Each is
// defined weak in note_edit_stand_ins.cpp under the name its owner uses, so the
// owner's definition replaces it at link time. The few seams without a name of their own in the
// owners' interfaces (marked "seam") are single calls that the owner provides.
//
// The stand-ins do the least that keeps the song consistent: hooks that only redraw, report or
// store undo steps do nothing; conversions and the minimum note length follow the owners' rules.
#pragma once

#include <cstdint>

#include "platform/tchar.h"

// Services that already have their owners.
#include "rhythm/note_helpers.h"

struct TLNoteAnalysis;

// ---- Audio --------------------------------------------------------------------------------------

// Stops the playback of notes and audio.
void TLStopPlayback();

// ---- Track editing ------------------------------------------------------------------------------

// Seam: `InitUndoNoteListForNote` followed by `TLStoreUndoStep` for one note of the track.
void TLStoreUndoStepForNote(int32_t track, uint32_t note);
// True while the waveview shows a time selection.
bool IsTimeSelectionShown();
// Stores the pan value of an analysis frame when the frame lies in the note.
void SetAnalysisFrameValue(TLNoteAnalysis* analysis, int32_t frame, int16_t value);

// ---- Waveform view and settings -----------------------------------------------------------------

// Seam: the time (seconds) under the mouse pointer in the waveview; negative when unknown.
double TLGetWaveviewPointerTime();
// Seam: `Window_Invalidate` of the wave window.
void TLRequestWaveviewRedraw();
// Seam: the rhythm-follow setting (on by default): re-transcribe the rhythm after note edits.
bool TLRhythmFollowEnabled();

// ---- Analysis engine ----------------------------------------------------------------------------

// The inharmonicity coefficient B from the amplitude-weighted mean fundamental (Hz) and, for
// harmonics 1..count (count <= 8), their weighted mean frequencies and mean squares; 0 when the
// data allow no estimate.
float TLEstimateInharmonicity(float meanFundamental, const float* meanFrequencies, const float* meanSquares,
                              int32_t harmonicCount);
// Spreads the analysis' phase words toward a stereo position.
void TLApplyNoteStereo(TLNoteAnalysis* analysis, int32_t track, int32_t zero, float position);
// The shortest length in frames that a note of this frequency keeps (at least 1).
int32_t TLMinNoteFrames(int32_t flag, float frequencyHz);
// Clean-ups of the current track's analyses near each note's start (takes the track lock).
void TLSmoothNoteStarts();
// Copies each note analysis' fundamental series into its pre-edit series.
void TLKeepPreEditFundamentals(int32_t track);
// Recomputes each note's level byte and sets bit 0 of its flag byte (notes from startSeconds on).
void TLComputeNoteLevels(int32_t track, float startSeconds);

// ---- Instruments --------------------------------------------------------------------------------

// Adds the instrument id to the track's instrument list when it is not there yet.
void TLAddTrackInstrument(int32_t track, uint16_t instrumentId);
