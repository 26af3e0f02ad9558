// The track editor's process-wide records and its one reset for tests. The editor keeps no record
// of its own today: the note selections, the track-wide settings and the undo ring that it works
// on are the track store's (song/note_selections.h, song/song_globals.h, song/track_editing.h),
// and the dragged barline is the waveform view's (waveview/waveview_rows.h).
#pragma once

// Puts every mutable global of the editing subsystem back to its start: nothing today (see above;
// `ResetSongGlobals` and `ResetWaveviewGlobals` reset the records the editor works on).
void ResetEditingGlobals();
