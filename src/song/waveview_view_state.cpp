/*
 * Each setter overwrites one global of the waveform view's state with the value it is given and
 * does nothing else: values are not range checked and no redraw is asked for, so callers pass
 * values that already fit and refresh the view themselves.
 */
#include "song/waveview_view_state.h"

void StoreWaveviewZoom(float zoom) { g_WaveviewZoom = zoom; }

void SetWaveviewTimeScroll(float pixel) { g_WaveviewTimeScroll = pixel; }

void SetWaveviewFreqScroll(int32_t pixel) { g_WaveviewFreqScroll = pixel; }

void SetWaveviewPointerNote(int32_t note) { g_WaveviewPointerNote = note; }

void SetWaveviewPlaybackMode(int32_t mode) { g_WaveviewPlaybackMode = mode; }

void SetWaveviewScaleMode(int32_t mode) { g_WaveviewScaleMode = mode; }

void SetWaveviewNoteMode(int32_t mode) { g_WaveviewNoteMode = mode; }

void SetTimeRangeMode(bool timeRange) { TimeRangeMode = timeRange ? 1 : 0; }

void SetTimeSelectionShown(uint8_t shown) { g_TimeSelectionShown = shown; }

void SetWaveviewSecondNote(int32_t note) { g_WaveviewSecondNote = note; }

void SetWaveviewDragInProgress(int32_t drag) { g_WaveviewDragInProgress = drag; }

void SetWaveviewFreqScrollRange(int32_t pixels) { g_WaveviewFreqScrollRange = pixels; }
