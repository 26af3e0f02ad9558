// The waveform window as the main window holds it: which real window shows it, the sizes of its
// panes, and the text of `dump waveview` (the
// visible time span, the zoom, the current track and the notes in view).
//
// Global records: none of its own; sets `WaveviewWindowHandle`, the content area and the preview
// pane's height (waveview_state.h) and reads the window layer's horizontal offset
// (`g_WaveScrollX`). Main task only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/windows/window_table.h"

// The real window that shows the waveform window's panes (0: none, the handle goes back to its
// symbolic 3). A newly shown window gets the view's extent and scrollers.
void Waveview_SetWindow(HWND window);

// The panes' sizes as the window lays them out (the content is `width` wide and the panes'
// heights plus the status bar high; the preview pane's height is kept), with the scrollers
// updated when they changed; the time scroll is taken from the window layer's horizontal offset,
// which the scroller actions move.
void Waveview_LayoutPanes(int32_t width, int32_t performanceHeight, int32_t previewHeight);

// The lines of `dump waveview`: the time span, zoom, scale and note modes, the note numbers at the
// performance pane's bottom and top edges, the current track, and one line per note of the
// current track in view (index, start and end seconds, note name and
// number, measured frequency), the selected notes' indices ("selected notes: 2 3", or "none"),
// then the status line's five texts ("status: ...").
std::string Waveview_DumpText();
