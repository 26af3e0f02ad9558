// Placing new texts, lines and symbols on the caret note (the second step of a creation command):
// each operation takes the template object, checks that it fits the caret item, sets its own
// fields and the anchor from the caret's box in the page's object list, and inserts it next to the
// caret through the staff stream editor with an undo snapshot; then the object's dialog opens
// unless the clipboard paste runs. Page texts are placed at a clicked point of the page.
//
// Reads and writes `g_ScoreEditor` (score_edit_state.h), `g_ScoreCaretState`, the item table of
// the current page and the placement flags (placement_mode.h). Main thread only.
#pragma once

#include <cstdint>

// Texts of sub-kinds 0, 1, 4, 21, 22, 23 after the caret note, at its top or bottom.
void AttachNoteText(uint8_t* text);
// Chord symbols and diagrams (sub-kind 14) after the caret note, at its top.
void AttachChordText(uint8_t* text);
// Fingerings (sub-kind 15) before the caret note, above it.
void AttachFingering(uint8_t* text);
// Repeat endings (sub-kind 12) and hairpins (18, 19) before the caret note.
void AttachLineText(uint8_t* text);
// A tuplet symbol before the caret chord or rest; refused with "ER_nesttupl" or "ER_nestbadf"
// when it would nest (silently with a multi-selection).
void AttachTuplet(uint8_t* symbol, const uint8_t* note);
// A slur before the caret chord, spanning to the next chord of its voice or to the last selected.
void AttachSlur(uint8_t* symbol, const uint8_t* note);
// Pedal marks and ornaments (symbol sub-kinds 10, 12) before the caret chord; coda and segno
// texts (sub-kinds 9, 10) after the caret note.
void AttachSign(uint8_t* object, const uint8_t* note);
// A page text at document position (x, y) when there is no caret.
void PlacePageText(uint8_t* text, int32_t x, int32_t y);
