// The waveform window's presses and drags as the shell measures them against the view: a press
// in a pane (`WaveviewMouseDown`) becomes a `WaveviewClick` for the track editor
// (editing/waveview_mouse_down.h), and the drags it starts read the pointer, scroll the time axis
// at the window's edges and hand seconds and hertz to the editor's note drags
// (editing/waveview_note_drags.h) and rubber band (editing/rubber_band.h), or pan the view.
//
// Global records read: the hover state, the drag and band states (editing_globals.h), the
// waveview's layout, zoom and scrolls. Main thread only.
#pragma once

#include <cstdint>

struct WimpMouseClickBlock;

// A press at (x, y) of pane `section` (1 performance, 2 score preview; y down from the pane's
// top) with the button code of the waveview's click translation (editing/waveview_mouse_down.h)
// and the main window's click block (the press in the window's content, y negated: where the
// pane lies for the drags; a context menu pops up there). True when the press was taken by a
// scroll target or a context menu.
bool WaveviewMouseDown(int32_t section, int32_t x, int32_t y, int32_t code, const WimpMouseClickBlock& block);

// The button code of a click block of the window layer with the modifier keys held now.
int32_t WaveviewClickCode(int32_t buttons);

// The drag callbacks that `WaveviewMouseDown` installs (public for the tests, which move the
// pointer and call them as the drag machinery does).
void WaveviewNoteDragUpdate();
void WaveviewSelectDragUpdate();
void WaveviewPanDragUpdate();
