// The waveform window's Edit commands that work on the note clipboard and on deletion: Select
// All, Copy, Cut, Delete and Paste, as the command dispatcher (`WaveviewCommand`, codes 1, 3, 24,
// 127 and 22) and the Edit menu run them on the current track and the current selection.
//
// Global records: the current selection and the waveview's selection state (editing_globals.h),
// the clipboard kinds, the current track. Main thread; each takes the track lock where it edits.
#pragma once

// Select All (1): empties the selection and its time range and selects every shown note of the
// current track; the barline selection is emptied.
void WaveviewSelectAll();
// Copy (3): `ClipboardKind` becomes the kind of the current selection's span; a span longer than
// half a frame period is copied (`TLCopyTimeRange`) and a waiting paste is dropped. Nothing
// while input is busy.
void WaveviewCopy();
// Cut (24): Copy, then Delete.
void WaveviewCut();
// Delete (127): deletes the notes and time of a shown time selection (or of a span without
// notes), else the selected notes, each with an undo step; then removes the first selected
// barline when the two bars it divides hold few enough notes. Nothing while input is busy or in
// time-range mode.
void WaveviewDelete();
// Paste (22): pastes the clipboard at the start of the current span (a time-range clipboard
// replaces the span's time), with an undo step; without a span, at the time selection's bar
// position (time ranges) or at the next click (`PendingPasteKind`). Nothing while input is busy
// or with an empty clipboard.
void WaveviewPaste();
