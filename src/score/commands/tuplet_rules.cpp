// Note durations and voices, and the tuplet nesting rules over the current page's item table.
#include "score/commands/tuplet_rules.h"

#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/view/score_view.h"

namespace {

// Decodes note values and voices from the object bytes and uses them to measure tuplets along the
// page's item table. Both tuplet queries walk items of one staff, stop at an object of class 0,
// and add up the durations that count for the voice until the span is used up. One looks back for
// a tuplet already running, the other ahead for one about to start. They only read, so the item
// table must match the streams when they are called.
bool IsChord(const uint8_t* o) { return o != nullptr && (o[0] & 7) == 4; }
bool IsPlainRest(const uint8_t* o) { return o != nullptr && (o[0] & 7) == 5 && (o[0] & 8) == 0; }

bool IsTupletSymbol(const uint8_t* o) { return o[0] == 0x86; }
// The span is in written units, the same that NoteDuration returns: byte 3 of 16 and byte 4 of 2
// give 16 * 3 = 48, which three eighths use up.
int32_t TupletSpan(const uint8_t* o) { return (o[3] & 0x7F) * (o[4] + 1); }
// Voice 2 counts towards whichever voice is asked for. Objects without a duration are left out.
bool CountsForVoice(const uint8_t* o, int voice) {
  const int v = NoteVoice(o);
  return NoteDuration(o) > 0 && (v == voice || v == 2);
}

}  // namespace

int32_t NoteDuration(const uint8_t* o) {
  int32_t d = 0, dots = 0;
  if (IsChord(o)) {
    // The value is stored as a power of two: exponent 5 is a quarter, 32. With two dots the loop
    // below adds 16 and 8, giving 56.
    d = 1 << (o[1] >> 2 & 15);
    dots = o[1] >> 6;
  } else if (IsPlainRest(o)) {
    d = 1 << (o[0] >> 4 & 7);
    dots = o[1] & 3;
  } else {
    return 0;
  }
  int32_t total = d;
  for (int k = 1; k <= dots; ++k) total += d >> k;
  return total;
}

int NoteVoice(const uint8_t* o) {
  if (IsChord(o)) return o[4] >> 3 & 3;
  if (o != nullptr && (o[0] & 7) == 5) return o[1] >> 6;
  return -1;
}

bool IsInsideTuplet(int index, int voice) {
  // An index equal to the count is accepted as the position after the last item, and the staff is
  // then taken from the item before it.
  if (index < 0 || index > g_ScorePageBoxes.count) return false;
  const int slot = index < g_ScorePageBoxes.count ? g_ScorePageBoxes.boxes[index].staffSlot
                                                  : g_ScorePageBoxes.boxes[index - 1].staffSlot;
  int tuplet = -1;
  for (int i = index - 1; i >= 0 && g_ScorePageBoxes.boxes[i].staffSlot == slot; --i) {
    const uint8_t* o = PageItemObject(i);
    if ((o[0] & 7) == 0) return false;
    if (IsTupletSymbol(o) && (o[2] >> 6) == voice) {
      tuplet = i;
      break;
    }
  }
  if (tuplet < 0) return false;
  if (tuplet == index - 1) return true;
  const int32_t span = TupletSpan(PageItemObject(tuplet));
  int32_t sum = 0;
  for (int i = tuplet + 1; i < index; ++i) {
    const uint8_t* o = PageItemObject(i);
    if (CountsForVoice(o, voice)) sum += NoteDuration(o);
    // The end is exclusive: with a span of 48 and eighths of 16, the position after two notes (32)
    // is inside, the one after three (48) is not.
    if (sum >= span) return false;
  }
  return true;
}

bool TupletStartsWithin(int index, int voice, int32_t span) {
  if (index < 0 || index >= g_ScorePageBoxes.count) return false;
  const int slot = g_ScorePageBoxes.boxes[index].staffSlot;
  int32_t sum = 0;
  for (int i = index; i < g_ScorePageBoxes.count && g_ScorePageBoxes.boxes[i].staffSlot == slot; ++i) {
    const uint8_t* o = PageItemObject(i);
    if ((o[0] & 7) == 0) return false;
    // Tested before any duration is added, so a tuplet symbol at `index` itself counts. One
    // starting exactly at the span does not: for span 32, a quarter followed by a tuplet gives
    // false, an eighth followed by one gives true.
    if (IsTupletSymbol(o) && (o[2] >> 6) == voice) return true;
    if (CountsForVoice(o, voice)) sum += NoteDuration(o);
    if (sum >= span) return false;
  }
  return false;
}
