// Chord head order, value units and the accidental of a placed note.
#include "scorebuild/head_order.h"

#include <utility>

#include "score/files/score_undo.h"
#include "score/pointer/score_mouse_editing.h"
#include "score/score_globals.h"
#include "scorebuild/placed_items.h"

void SortChordNoteBytes(uint8_t* object, int32_t first, int32_t last, int32_t mode) {
  if (mode != 0 && mode != 1 && mode != 2) return;
  if (first >= last) return;
  const auto key = [mode](uint8_t head) { return mode == 1 ? head >> 5 : head & 0x1F; };
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (int32_t o = first; o < last; ++o) {
      if (key(object[o]) <= key(object[o + 1])) continue;
      std::swap(object[o], object[o + 1]);
      // The flag of the head at offset o is at o - 5; heads before the header have none.
      if (o >= 5 && o - 4 < kHeadFlagCount) SwapHeadFlags(o - 5, o - 4);
      swapped = true;
    }
  }
}

int32_t DottedValueUnits(int32_t shift, int32_t dots) {
  if (shift == kValueWithoutLength) return 1;
  if (dots < 0 || shift < 0 || shift > 30) return 0;
  const int32_t v = 1 << shift;
  int32_t units = 0;
  for (int32_t d = 0; d <= dots && d <= 30; ++d) units += v >> d;
  return units;
}

int32_t NoteAccidentalCode(const PlacedNote* notes, int32_t note) {
  const PlacedNote& placed = notes[note];
  for (int16_t i = 0; i < placed.attachmentCount && i < kMaxItemAttachments; ++i) {
    const uint16_t kind = placed.attachments[i].kind;
    if (kind >= 0x80 && kind <= 0x86) return kind - 127;
  }
  return 0;
}
