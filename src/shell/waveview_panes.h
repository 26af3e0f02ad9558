// The waveform window's panes inside the main window's document area: the performance pane,
// the score preview under it and the status bar, each painted by the engine at its place.
//
// Global records: none of its own. Main task only, inside the main window's drawing pass.
#pragma once

#include <cstdint>

// Paints the panes at (left, top) of the current drawing context, `width` wide: the performance
// pane `performanceHeight` high, the preview `previewHeight` under it, then the status bar.
void Shell_PaintWaveviewPanes(int32_t left, int32_t top, int32_t width, int32_t performanceHeight,
                              int32_t previewHeight);
