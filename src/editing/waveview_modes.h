// The waveform window's display modes (playback, note and scale mode) with their toolbar
// buttons, the per-track step of a track switch, and the small queries of the menu validation,
// the toolbar and the drawing code, and the note mode (`SetNoteMode`). `SetScaleMode` is declared
// in waveview/waveview_state.h, whose callers live below this layer;
// `ExtendNoteAnalysisToLength` in song/note_editing.h.
//
// Global records read and written: the mode words of the waveform view (`g_WaveviewPlaybackMode`,
// `g_WaveviewNoteMode`, `g_WaveviewScaleMode`, song_globals.h), the saved note scale
// (`g_SavedNoteScaleMode`, editing_globals.h), the current selection and the level threshold.
// Main thread only. The modes change at once: the view draws no cross-fade between them.
#pragma once

#include <cstdint>

struct TLNote;

// Playback mode 1, playback suspended for a later resume when no wave playback runs; nothing
// with `skip`.
void SetPlaybackMode(int32_t skip);
// The toolbar's mode buttons: playback mode 1, notes view and pitch-bend view in turn, scale 32.
void ToolbarSetPlaybackMode();
void ToolbarToggleNoteMode();
void ToolbarSetScaleMode();
// After the current track changed to `track`: its partial tables are forgotten, a track that
// records without frames leaves playback mode 2 for 1, and the recorded byte counts are reset.
bool PrepareTrackSwitch(int32_t track);
// Forgets the current track's partial tables.
void ClearCurrentPartialTable();
// Whether note `note` of the current track is selected and `timeSeconds` lies in the selection's
// span (any time when the span is unset or empty).
bool IsTimeInSelectedNoteSpan(int32_t note, float timeSeconds);
// Whether anything is selected: barlines, notes, or a span of positive length.
bool HasWaveviewSelection();
// The level slider's position, 0..100 (100 at a threshold of 0).
int32_t GetLevelFilterPercent();
// Fills `g_NoteEditReference` with copies of the analyses of `note` (current track) as they are
// before a pitch edit, their frames made track frames; true (also for a note without analysis,
// which leaves the slots empty).
bool SnapshotNoteAnalysis(const TLNote* note);
// Frees the copies of `g_NoteEditReference`.
void FreeNoteEditReference();

// The note mode of the waveform window (`mode` 4 or 8; `unused` 1 skips the change).
void SetNoteMode(int32_t mode, int32_t unused);
