// The barline being dragged in the waveform window (waveview_globals.h), put back by the view's
// reset (`Waveview_ResetGlobals`). The rows and bars of waveview_rows.h are laid out with the
// view's layout values (waveview_state.cpp); the current bar length and the barline selection are
// the track editor's (editing/shared_edits.cpp, editing/edit_frame.cpp).
#include "waveview/waveview_globals.h"

int32_t g_WaveviewDraggedBarline = -1;
