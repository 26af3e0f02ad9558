// The waveform window's records that the song reads and writes and that the ripping worker shares:
// the pointer state of the track editor (pointer note, second note, drag, time-range mode), the
// zoom, the time and performance scrolls and the display modes. Saved in and restored from
// project files. The rest of the view's state, and every function of the view, is in
// waveview/waveview_state.h.
//
// Global records (waveview_records.cpp), read and written on the main task only;
// `Waveview_ResetSharedRecords` puts them back to their start values.
#pragma once

#include <cstdint>

extern int32_t g_WaveviewPointerNote;      // note under the pointer, -1 = none
extern int32_t g_WaveviewSecondNote;       // second remembered note, -1 = none
extern uint8_t g_WaveviewTimeRangeMode;    // selection = time span over marked tracks
extern int32_t g_WaveviewDragInProgress;   // pointer mode: 0 idle, 9 row drag, 10 level-slider drag
extern float g_WaveviewZoom;               // horizontal zoom: pixels per second = zoom x 32 (4 = 100 %)
extern float g_WaveviewTimeScroll;         // time-axis pixel shown at the window's left edge
extern int32_t g_WaveviewFreqScroll;       // vertical scroll of the performance pane, pixels
extern int32_t g_WaveviewFreqScrollRange;  // largest performance scroll
extern int32_t g_WaveviewPlaybackMode;     // `PlaybackMode` (1)
extern int32_t g_WaveviewScaleMode;        // `ScaleMode`: 16 staff positions, 32 log frequency
extern int32_t g_WaveviewNoteMode;         // `NoteMode`: 4 notes, 8 pitch bend

// Display-mode bits.
inline constexpr int32_t kNoteModeNotes = 4;
inline constexpr int32_t kNoteModePitchBend = 8;
inline constexpr int32_t kScaleModeStaff = 16;
inline constexpr int32_t kScaleModeLog = 32;

// Puts the records above back to their start values; both programs.
void Waveview_ResetSharedRecords();
