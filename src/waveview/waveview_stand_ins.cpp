// TEMPORARY stand-ins for the waveform view, which is not built yet: its state records and its
// redraw, extent and window hooks, under the names the waveform view uses, declared in its
// header (waveview_state.h). The waveform view's real code deletes this file; a name defined both
// here and there is a link error. The worker is built with this file too (cmake/engine.cmake)
// while the code it shares with the application calls these hooks.
//
// Hooks that only redraw do nothing; the hooks that the open task's tests follow write their
// names to the stand-in log.
#include "waveview/waveview_stand_ins.h"

#include "platform/stand_in_log.h"
#include "waveview/waveview_state.h"

int32_t g_WaveviewPointerNote = -1;
int32_t g_WaveviewSecondNote = -1;
uint8_t g_WaveviewTimeRangeMode = 0;
int32_t g_WaveviewDragInProgress = 0;
float g_WaveviewZoom = 4.0f;
float g_WaveviewTimeScroll = 0.0f;
int32_t g_WaveviewFreqScroll = 0;
int32_t g_WaveviewFreqScrollRange = 100000;
int32_t g_WaveviewPlaybackMode = 1;
int32_t g_WaveviewScaleMode = 0;
int32_t g_WaveviewNoteMode = 4;

void ShowScorePreviewPane() {}
void UpdateWaveviewExtent() {}
double TLGetWaveviewPointerTime() { return -1.0; }
void TLRequestWaveviewRedraw() {}
bool TLRhythmFollowEnabled() { return true; }
void OpenWaveviewWindows() {}
void ScrollFrequencyToNoteAt(int32_t, int32_t) {}
void RefreshWaveviewIf(int32_t) {}
void UpdateWaveviewScrollbars(int32_t, int32_t, int32_t) { TLStandInLogCall("UpdateWaveviewScrollbars"); }
void SetScaleMode(int32_t, int32_t) {}
void UpdateWaveviewTitle() {}
void HideInputMeter() { TLStandInLogCall("HideInputMeter"); }

void TLResetWaveviewStandInsForTests() {
  g_WaveviewPointerNote = -1;
  g_WaveviewSecondNote = -1;
  g_WaveviewTimeRangeMode = 0;
  g_WaveviewDragInProgress = 0;
  g_WaveviewZoom = 4.0f;
  g_WaveviewTimeScroll = 0.0f;
  g_WaveviewFreqScroll = 0;
  g_WaveviewFreqScrollRange = 100000;
  g_WaveviewPlaybackMode = 1;
  g_WaveviewScaleMode = 0;
  g_WaveviewNoteMode = 4;
}
