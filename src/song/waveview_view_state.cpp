#include "song/waveview_view_state.h"

void SetWaveviewZoom(float zoom) { g_WaveviewZoom = zoom; }

void SetWaveviewTimeScroll(float pixel) { g_WaveviewTimeScroll = pixel; }

void SetWaveviewFreqScroll(int32_t pixel) { g_WaveviewFreqScroll = pixel; }

void SetWaveviewPointerNote(int32_t note) { g_WaveviewPointerNote = note; }

void SetWaveviewPlaybackMode(int32_t mode) { g_WaveviewPlaybackMode = mode; }

void SetWaveviewScaleMode(int32_t mode) { g_WaveviewScaleMode = mode; }

void SetWaveviewNoteMode(int32_t mode) { g_WaveviewNoteMode = mode; }

void SetTimeRangeMode(bool timeRange) { TimeRangeMode = timeRange ? 1 : 0; }
