// The waveform window's records that the song reads and writes and that the ripping worker shares:
// the pointer state of the track editor (pointer note, second note, drag, time-range mode), the
// zoom, the time and performance scrolls, the display modes and whether the level filter is shown
// (`LevelFilterShown`, set by `CheckNoteLevelsPresent`, track_editing.h). Saved in and restored from
// project files. The rest of the view's state, and every function of the view, is in
// waveview/waveview_state.h.
//
// Global records (waveview_records.cpp, declared in song_globals.h), read and written on the main task only;
// `Waveview_ResetSharedRecords` puts them back to their start values.
#pragma once

#include <cstdint>

// Display-mode bits.
inline constexpr int32_t kNoteModeNotes = 4;
inline constexpr int32_t kNoteModePitchBend = 8;
inline constexpr int32_t kScaleModeStaff = 16;
inline constexpr int32_t kScaleModeLog = 32;

// Puts the records (song_globals.h) back to their start values; both programs.
void Waveview_ResetSharedRecords();
