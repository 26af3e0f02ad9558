// The placement state shared by the creation commands, the attach operations, the clipboard paste
// and the mouse editing: placement mode (a built object, the clipboard or a keypad note waits for
// the next click), the clipboard's paste flag (the attach operations open no dialog while it is
// set), the keypad-note placement mark, the first and last selected items and the head flags.
//
// Global records: `g_PlacementMode`, `g_ClipboardPasting`, `g_KeypadNotePlacing` (placement_mode.cpp,
// declared in score_globals.h; reset by ResetPlacementModeForTests). Main thread only.
#pragma once

#include <cstdint>

#include "score/score_globals.h"

// Arms placement: a caret whose edited copy is not a chord or rest is dropped (its extent
// redrawn), `g_PlacementMode` is set, the placing pointer shown, the paste flag cleared and the
// score window redrawn.
void EnterPlacementMode();

// The smallest and the largest item index of the multi-selection; the caret when it is empty.
int SelectionFirstItem();
int SelectionLastItem();

// Sets all 31 head-selection flags.
void SelectAllHeads();

// True when the new object may take the place of the existing one: a barline only a barline, a
// clef, key signature, chord or rest any of these four, a time signature a time signature, a
// symbol a symbol of the same sub-kind, a text a text of the same sub-kind.
bool CanReplaceItem(const uint8_t* newObject, const uint8_t* existing);

void ResetPlacementModeForTests();
