// The window side's part of an undo step's waveview state (see undo_view_state.h).
#include "shell/undo_view_state.h"

#include <algorithm>
#include <cstring>

#include "editing/editing_globals.h"
#include "song/song_globals.h"
#include "waveview/waveview_state.h"

// Copies the selection state and preview scroll into the caller's buffers for an undo step; the
// restore hook below puts back the scroll alone.
void Shell_CaptureUndoViewExtras(int32_t* barlines, uint32_t* barlineCount, uint8_t* flags4,
                                 int32_t* previewScroll) {
  // Bounds the copy: barlines needs room for kBarlineSelectionCapacity entries, and entries past
  // the returned count are left untouched.
  const int32_t count = std::clamp(g_BarlineSelection.count, 0, kBarlineSelectionCapacity);
  std::memcpy(barlines, g_BarlineSelection.indices, static_cast<size_t>(count) * sizeof(int32_t));
  *barlineCount = static_cast<uint32_t>(count);
  flags4[0] = g_TimeSelectionShown;
  flags4[1] = g_InstrumentLabelSelected;
  flags4[2] = g_TimeSignatureSelected;
  flags4[3] = g_KeySignatureSelected;
  *previewScroll = g_WaveviewState.PreviewScroll;
}

void Shell_RestoreUndoPreviewScroll(int32_t previewScroll) { SetWaveviewPreviewScroll(previewScroll); }
