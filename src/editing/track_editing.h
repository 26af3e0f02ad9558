// Track editing: inserting and selecting tracks, the note mode, the track-wide settings that the
// project file stores, and the undo steps of edits.
//
// Track editing is not built yet: src/editing/editing_stand_ins.cpp defines these until it is.
#pragma once

#include <cstdint>

#include "platform/tchar.h"

// The song's level threshold (0..200; 200 lets every note through; start value 100), saved in
// projects; `NotePassesLevelFilter` reads it for a threshold of -1.
extern float g_TLNoteLevelThreshold;
extern uint8_t g_TLAutoRhythmUpdate;    // on at start
extern uint8_t g_TLKeySetForAllTracks;  // set by SetKeySignatureAllTracks

// Inserts and selects a new empty track at `position`; success.
bool TLInsertNewTrack(uint32_t position, int32_t flags, int32_t instrument, int32_t a, int32_t b,
                      int32_t kind);
void SelectCurrentTrack(int32_t track, int32_t unused);
void SetNoteMode(int32_t mode, int32_t unused);
int32_t CheckNoteLevelsPresent();
void TLSetTrackInstrument(const TCHAR* name, int32_t a, int32_t b);

// Stores an undo step.
void TLStoreUndoStep(int32_t record, int32_t flags, int32_t track, int32_t a, int32_t b);
// Seam: `InitUndoNoteListForNote` followed by `TLStoreUndoStep` for one note of the track.
void TLStoreUndoStepForNote(int32_t track, uint32_t note);
