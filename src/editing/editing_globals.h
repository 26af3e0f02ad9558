// The track editor's process-wide records and its one reset for tests: the waveview's selection
// state that goes with the current note selection (selected barlines, the selection flags, the
// time selection in bars, the clipboard and paste kinds) and the note clipboard.
// The note selection list itself and the counter of its ids are the track store's records
// (`g_NoteSelectionList`, `g_NextNoteSelectionId`, song/song_globals.h), like the time-range mode and the
// track marks (`TimeRangeMode`, `g_TLTrackMarks`) and the time-selection-shown flag (`g_TimeSelectionShown`),
// which the track store's clearing of the selection hides.
//
// Global records (editing_globals.cpp): main thread only.
#pragma once

#include <cstdint>

#include "waveview/waveview_globals.h"  // the barline selection, which the view draws

struct TLNote;

extern uint8_t g_InstrumentLabelSelected;  // `instrumentLabelSelected`
extern uint8_t g_TimeSignatureSelected;    // `timeSignatureSelected`
extern uint8_t g_KeySignatureSelected;     // `keySignatureSelected`
extern float g_TimeSelectionBarSpan[2];    // `TimeSelectionBarSpan`: bar positions, -1 = none
extern int32_t g_ClipboardKind;            // `ClipboardKind`: 0 nothing, 1 time range, 2 notes
extern int32_t g_PendingPasteKind;         // `PendingPasteKind`: the kind while a paste waits
extern uint8_t g_SelectionAnchorHigh;      // `SelectionAnchorHigh`: the fixed end is the high end
// The running number of the default name a new song gets from its first inserted track (1 up).
extern int32_t g_DefaultSongNameNumber;

// The scale mode (16 staff positions, 32 log frequency) the notes view had when the pitch-bend
// view, which draws on the log scale, was entered; it comes back when the notes view returns.
extern int32_t g_SavedNoteScaleMode;

// `NoteEditReference`: the analyses of the note being edited as they were before a pitch edit,
// deep copies (same ids) with their first and end frames made absolute (track frames); null
// slots are empty. Owned here (`SnapshotNoteAnalysis` replaces them, the reset frees them).
struct TLNoteAnalysis;
inline constexpr int kNoteEditReferenceSlots = 10;
extern TLNoteAnalysis* g_NoteEditReference[kNoteEditReferenceSlots];

// `NoteClipboard`: the notes of the last copy, each with its own analysis (one part slot) and its
// times relative to the copied range's start (note_clipboard.cpp).
struct NoteClipboard {
  TLNote* notes;     // owned (malloc), or null
  uint32_t count;    // records in `notes`
  float length;      // seconds: the copied range's length, which a paste advances by
  float pitchShift;  // semitones applied by the last `TransposeClipboard`
};
extern NoteClipboard g_NoteClipboard;

// ---- Pointer hit-test (types in pointer_hit_test.h, the hit-test in waveview_hit_test.h)
struct WaveviewHoverState;
enum class WaveviewPointerShape : uint8_t;
extern WaveviewHoverState g_WaveviewHoverState;
// The pointer shape made current last, and the request (by a toolbar action) that the next
// update shows the arrow.
extern WaveviewPointerShape g_WaveviewPointerShapeShown;
extern uint8_t g_WaveviewPointerResetRequested;
// Asks the next pointer-shape update for the arrow (a toolbar action that opened a sheet).
void RequestWaveviewPointerReset();

// `WaveviewDragState`: what the running edit drag of the waveform window remembers from its start
// (waveview_drags.cpp; the type in waveview_drags.h).
struct WaveviewDragState;
extern WaveviewDragState g_WaveviewDragState;

// ---- Rubber band (rubber_band.cpp, rubber_band.h)

struct WaveviewBandState;  // rubber_band.h
extern WaveviewBandState g_WaveviewBandState;

// Puts every record above back to its start (the clipboard's notes freed), frees every note selection but the
// current one and empties it (creating it when missing).
void ResetEditingGlobals();
