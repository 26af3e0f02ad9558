// The waveview state that an undo step keeps and that neither the song's undo store nor the
// track editor may read in both programs: the window side's answers to the engine hooks
// `captureUndoViewExtras` and `restoreUndoViewExtras` (platform/engine_hooks.h).
//
// Global records: none of its own; reads and writes the waveform view's state
// (waveview/waveview_state.h). Main thread only.
#pragma once

#include <cstdint>

// Fills the barline selection (none is kept yet: count 0), the three selection flags (0) and the
// score preview's scroll offset.
void Shell_CaptureUndoViewExtras(int32_t* barlines, uint32_t* barlineCount, uint8_t* flags3,
                                 int32_t* previewScroll);
// Puts the score preview's scroll offset back (limited to its range by the scroll-bar update
// that follows).
void Shell_RestoreUndoViewExtras(const int32_t* barlines, uint32_t barlineCount, const uint8_t* flags3,
                                 int32_t previewScroll);
