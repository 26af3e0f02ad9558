// The track store's editing services that the song, the audio, the analysis and the worker call:
// the track editor's operations that they start (`g_TLTrackEditor`), the track-wide settings that
// the project file stores, the track's instrument, the undo steps of edits and the undo ring.
// Names as track editing specifies them.
//
// The track of an instrument is the song's (track_instruments.cpp); the undo store is
// undo_store.h.
#pragma once

#include <cstdint>

#include "platform/text/tchar.h"
#include "song/song_globals.h"
#include "song/undo_store.h"  // the undo steps of edits and the undo ring

// The track editor's operations (editing/) that reading a project, a recording, a MIDI import and
// the instrument assignment start. The track store may not include the editor's headers, so it
// calls them through this table: the editor fills in every entry while the program's static
// objects are constructed (editing/track_editor_install.cpp), as the note passes are filled in
// (note_passes.h), so every program and test that links the engine runs the editor's own
// operations and no test reset takes them away. Until then each entry does nothing and answers
// false. Global record `g_TLTrackEditor` (track_editor_table.cpp): written before main() only,
// read from the main task.
struct TLTrackEditor {
  // `TLInsertNewTrack` (editing/track_insertion.h).
  bool (*insertNewTrack)(uint32_t position, int32_t sizeFlag, int32_t keepLink, int32_t noDialog, int32_t b,
                         int32_t kind);
  // `SelectCurrentTrack` (editing/edit_frame.h).
  bool (*selectCurrentTrack)(int32_t track, int32_t keepPointer);
  // `SetNoteMode` (editing/waveview_modes.h).
  void (*setNoteMode)(int32_t mode, int32_t unused);
  // `TLMoveSelectedNotesToGivenTrack` (editing/track_operations.h).
  void (*moveSelectedNotesToTrack)(int32_t track, bool copy);
  // `TLInsertTrackTime` (editing/time_range_edits.h).
  bool (*insertTrackTime)(int32_t flag, double positionSeconds, double lengthSeconds);
  // `RecalculateRhythmFromBar` (editing/rhythm_after_edits.h).
  void (*recalculateRhythmFromBar)(int32_t track, int32_t bar);
};
// Fills in the track editor's operations (the editor calls it once, before main()).
void TLSetTrackEditor(const TLTrackEditor& editor);

// The track-wide editing settings (`g_TLNoteLevelThreshold`, `g_TLAutoRhythmUpdate`,
// `g_TLKeySetForAllTracks`) are the song's records (song_globals.h).

// Sets `LevelFilterShown` when the current track's display flags are 64 or more and a note of it
// has a level byte set, else clears it (waveview_records.cpp); the current track's note count.
int32_t CheckNoteLevelsPresent();
// The current track's instrument (track_instrument_name.cpp): nothing when `name` equals its present
// one; else, when the key is set for all tracks (`g_TLKeySetForAllTracks`), its written key signature
// moves from the old instrument's transposition to the new one's, and the name (at most 127 units)
// is copied in. A null name keeps the name. With `recalculate` set and notes in the track, the notes
// are re-sorted and their rhythm transcribed again over the whole track. No current track: nothing.
void TLSetTrackInstrument(const TCHAR* name, int32_t unused, int32_t recalculate);
// Only the instrument name of track `track` (at most kTLNameUnits - 1 units, the rest of the field
// zero): no key moves and no note is re-sorted. Nothing for a track outside the table.
void TLSetTrackInstrumentName(int32_t track, const TCHAR* name);
// Sets the instrument of every marked track (`g_TLTrackMarks`): the current one through
// `TLSetTrackInstrument`, the others by copying the name; each marked track with notes is re-sorted
// and its rhythm transcribed again over the whole track.
void SetSelectedTracksInstrument(const TCHAR* name);

// The first track whose notes carry the instrument (65535: notes without one), or -1.
int32_t FindTrackByInstrumentId(uint16_t id);
// Inserts a track for the instrument at its place in the instrument order; its index, or -1.
int32_t TLInsertTrackForInstrument(uint16_t id);
