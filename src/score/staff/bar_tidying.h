// Bar tidying after edits: within the caret's bar, every chord comes before the rests of its
// column (`OrderChordsBeforeRests`) and the items that sound together in other voices carry the
// same-column flag (`MarkColumnMates`); over one staff row, slurs, pedal marks, ornaments and
// texts stand next to the note they are drawn at (`ReattachLineItems`); `TidyAllBars` runs all
// three over every bar of the current page.
//
// The passes read the anchor boxes of the page's object list (`g_PageLayout.objectBoxes`, page
// pixels) and change only the caret's staff stream, the item table and object list, the staff
// rows' first items and the caret, hover and selection indices: bytes are moved, never added, so
// no stream length or page start changes. Main thread only.
#pragma once

#include <cstdint>

// In the caret's bar every chord comes before the rests of its column; `keep` (an item index or
// -1) follows the moves like the caret. True when a chord moved.
bool OrderChordsBeforeRests(int keep);
// Sets or clears the same-column flags (chord byte 1 bit 0, rest byte 0 bit 7) of the caret's bar.
void MarkColumnMates();
// Gives each slur, pedal mark and ornament of staff row `line` of `staff` its nearest note and
// moves it before that note when it stands elsewhere; fingering and hairpins (and with
// `includeTexts` the staff texts) likewise, texts behind their note with their horizontal offset
// taken from the page.
void ReattachLineItems(int staff, int line, bool includeTexts);
// The three passes over every bar of the current page that holds a chord, the caret restored and
// the page data written after. True when any bar changed order.
bool TidyAllBars(bool includeTexts);
