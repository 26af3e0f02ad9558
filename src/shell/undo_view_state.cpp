// The window side's part of an undo step's waveview state (see undo_view_state.h).
#include "shell/undo_view_state.h"

#include "waveview/waveview_state.h"

void Shell_CaptureUndoViewExtras(int32_t*, uint32_t* barlineCount, uint8_t* flags3, int32_t* previewScroll) {
  *barlineCount = 0;
  flags3[0] = flags3[1] = flags3[2] = 0;
  *previewScroll = g_WaveviewState.PreviewScroll;
}

void Shell_RestoreUndoViewExtras(const int32_t*, uint32_t, const uint8_t*, int32_t previewScroll) {
  g_WaveviewState.PreviewScroll = previewScroll;
}
