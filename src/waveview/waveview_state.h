// The waveform view's state that the song and the audio code read and set (zoom, scrolls, modes,
// the note under the pointer, the drag) and its redraw, extent and window requests.
//
// The waveform view is not built yet: src/waveview/waveview_stand_ins.cpp defines these until it
// is.
#pragma once

#include <cstdint>

extern int32_t g_WaveviewPointerNote;     // note under the pointer, -1 = none
extern int32_t g_WaveviewSecondNote;      // second remembered note, -1 = none
extern uint8_t g_WaveviewTimeRangeMode;   // selection = time span over marked tracks
extern int32_t g_WaveviewDragInProgress;  // 0 = no drag
extern float g_WaveviewZoom;              // default 4.0
extern float g_WaveviewTimeScroll;        // seconds
extern int32_t g_WaveviewFreqScroll;
extern int32_t g_WaveviewFreqScrollRange;
extern int32_t g_WaveviewPlaybackMode;
extern int32_t g_WaveviewScaleMode;
extern int32_t g_WaveviewNoteMode;  // 4 notes, 8 pitch bend

// Shows or hides the wave window's score preview pane.
void ShowScorePreviewPane();
// Refreshes the waveview's extent from the current track's length.
void UpdateWaveviewExtent();
// Seam: the time (seconds) under the mouse pointer in the waveview; negative when unknown.
double TLGetWaveviewPointerTime();
// Seam: `Window_Invalidate` of the wave window.
void TLRequestWaveviewRedraw();
// Seam: the rhythm-follow setting (on by default): re-transcribe the rhythm after note edits.
bool TLRhythmFollowEnabled();
void OpenWaveviewWindows();
void ScrollFrequencyToNoteAt(int32_t position, int32_t unused);
void RefreshWaveviewIf(int32_t refit);
void UpdateWaveviewScrollbars(int32_t a, int32_t b, int32_t c);
void SetScaleMode(int32_t mode, int32_t flag);
void UpdateWaveviewTitle();
void HideInputMeter();
