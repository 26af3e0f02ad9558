// The waveform window's panes inside the main window's document area: the performance pane,
// the score preview under it and the status bar, each painted by the engine at its place; and the
// painting of a child window's content at its place.
//
// Global records: none of its own. Main task only, inside the main window's drawing pass.
#pragma once

#include <cstdint>
#include <functional>

// Runs `paint` with the current context moved to (left, top) and clipped to `width` x `height`
// (a child window's content painted at its place in the main window).
void Shell_PaintChildArea(int32_t left, int32_t top, int32_t width, int32_t height,
                          const std::function<void()>& paint);
// Paints the panes at (left, top) of the current drawing context, `width` wide: the performance
// pane `performanceHeight` high, the preview `previewHeight` under it, then the status bar.
void Shell_PaintWaveviewPanes(int32_t left, int32_t top, int32_t width, int32_t performanceHeight,
                              int32_t previewHeight);
