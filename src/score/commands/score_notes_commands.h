// The Notes menu commands that change the selected notes and rests in place: Toggle
// Invisibility and Move Up/Down a Staff and their per-item workers (the staff pop-up's choice of
// the staff a line's music moves to is staff_instrument_change.h).
//
// Reads and writes the staff streams through the item table of the current page
// (`g_ScorePageBoxes`), the caret and selection (`g_ScoreCaretState`), `g_ScoreUndoUpToDate` and
// `g_RewriteNotes` (score_globals.h). Main thread only.
#pragma once

#include <cstdint>

// Hides a chord (cross-staff code 3) or a plain rest (byte 1 bit 5), or shows it again. A
// multi-bar rest and every other kind are left alone. Takes an undo snapshot first unless the
// last one is still current. True when the object changed.
bool ToggleItemInvisibility(int32_t item);
// Moves a chord a staff up (-1) or down (+1) by its cross-staff code: a chord moved the other way
// comes back to its own staff. Hidden chords and a chord already moved that way are left alone;
// direction 0 changes nothing. True when the code was written.
bool MoveItemToStaff(int32_t item, int32_t direction);
// The menu commands: the worker for every selected item, or for the caret item without a
// selection; the caret's edit buffer is loaded again afterwards. Nothing without caret or
// selection.
void ToggleSelectionInvisibility();
void MoveSelectionToStaff(int32_t direction);
// The score views' anti-aliasing flag, which nothing sets.
bool IsAntiAliasOn();
