// The waveform window's command dispatcher (`WaveviewCommand`), through which its keys and the
// Edit menu reach the track editor, and the Edit commands it runs on the current track and the
// current selection: Select All, Copy, Cut, Delete and Paste.
//
// Global records: the current selection and the waveview's selection state (editing_globals.h),
// the clipboard kinds, the current track. Main thread; each takes the track lock where it edits.
#pragma once

#include <cstdint>

// Runs command `code` (the window API's key codes, which the Edit menu's items share): 1 Select
// All, 3 Copy, 24 Cut, 8 and 127 Delete, 22 Paste, 26 Undo and 25 Redo (not while input is busy),
// 27 Escape (the first that applies: input running, a wave recording stopped; a drag ended; a
// pending paste dropped; playback stopped; with nothing selected the track marks cleared; else the
// whole selection emptied), 7 Group and 263 Ungroup the selected notes (one note edit with an undo
// step), 13 move the selected notes to the marked tracks (Shift held: copy), 11 cancel all
// ripping, 79 play the original audio, 394 and 397 select the next shown note, 396 and 410 the
// previous one, 429 the first note of the next bar and 428 the last of the previous bar, 399 and
// 398 transpose the selected notes a semitone up and down and 431 and 430 an octave, 412 and 413
// extend the selection by a note to the left and right and 444 and 445 to the edge of the bar,
// 140 zooms in by a third. Every other code, and every code while the live (MIDI) input mode is
// on, is ignored. `fromKeyboard` (1 key, 0 menu) changes nothing. Always 0.
int32_t WaveviewCommand(int32_t code, int32_t fromKeyboard);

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
