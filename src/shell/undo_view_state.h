// The waveview state that an undo step keeps and that the song's undo store may not read: the
// window side's answers to the engine hooks `captureUndoViewExtras` and `restoreUndoPreviewScroll`
// (platform/hooks.h).
//
// Global records: none of its own; reads the track editor's selection state
// (editing/editing_globals.h) and reads and writes the waveform view's state
// (waveview/waveview_state.h). Main thread only.
#pragma once

#include <cstdint>

// Fills the barline selection, the four selection flags (time selection shown, instrument label,
// time signature, key signature selected) and the score preview's scroll offset.
void Shell_CaptureUndoViewExtras(int32_t* barlines, uint32_t* barlineCount, uint8_t* flags4,
                                 int32_t* previewScroll);
// Puts the score preview's scroll offset back (limited to its range by the scroll-bar update
// that follows).
void Shell_RestoreUndoPreviewScroll(int32_t previewScroll);
