// Notes > Join Notes: merges the selected notes of the current track into the first of them,
// whose analysis takes in the pitch curves, pan and harmonic components of the others frame by
// frame (energy-weighted, components joined where their phases continue each other).
//
// Global records read and written: the current track's notes and analyses (`g_TLTracks`), the
// current selection (`g_NoteSelectionList`), the undo ring. Main thread only.
#pragma once

#include <cstdint>

// Whether the current selection can be joined: at least two notes, neighbouring entries alike in
// time stretch (within 0.001), all percussive or all harmonic, percussive ones of one first-frame
// frequency. With `report`, a refusal after the first test shows its text in an error box.
bool CanJoinSelectedNotes(uint8_t report);
// Joins the selected notes (one undo step of their index range); nothing when refused, when
// input is busy or when the current track has no frames.
void TLJoinSelectedNotes();
