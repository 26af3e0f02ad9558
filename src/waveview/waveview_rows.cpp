// The barline and the track row being dragged in the waveform window (waveview_globals.h), put
// back by the view's reset (`Waveview_ResetGlobals`); in both programs, as the track editor that
// sets them is. The rows and bars of waveview_rows.h are laid out with the
// view's layout values (waveview_state.cpp); the current bar length and the barline selection are
// the track editor's (editing/shared_edits.cpp, editing/edit_frame.cpp).
#include "waveview/waveview_rows.h"

#include <algorithm>

#include "song/song_globals.h"
#include "waveview/waveview_globals.h"

int32_t g_WaveviewDraggedBarline = -1;
TrackRowDragRows g_TrackRowDragRows;

void SetTrackRowDragRows(int32_t source, int32_t target) {
  const int32_t count = static_cast<int32_t>(g_TLTrackCount);
  if (source < 0 || source >= count) {
    g_TrackRowDragRows = TrackRowDragRows{};
    return;
  }
  g_TrackRowDragRows.source = source;
  g_TrackRowDragRows.target = std::clamp(target, 0, count);
}
