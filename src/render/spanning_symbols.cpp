// Slur and tie curves, pedal and ornament signs, and tuplet numbers with their brackets.
#include "render/spanning_symbols.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "render/layout_aids.h"
#include "render/score_draw_state.h"
#include "render/spanner_records.h"
#include "render/staff_draw_context.h"
#include "render/text_styles.h"
#include "score/score_globals.h"
#include "score/score_object.h"
#include "score/view/score_view.h"
#include "score/walk/voice_timing.h"

namespace {

// The y of a head byte of a chord on the context's staff (its position, or its string on TAB).
double HeadY(const StaffDrawContext& c, std::uint8_t head) {
  // The string number sits in the top three bits and counts up from the bottom line: with 6 lines,
  // string 5 lies at staffTop and string 0 lies 5 t lower.
  if (c.tab) return c.staffTop - (c.lines - (head >> 5) - 1) * c.t;
  // Each position is half a line spacing. With 5 lines, position 20 is the top line and position
  // 12 is 4 s below it, the bottom line.
  return c.staffTop - (c.lines + 15 - (head & 0x1F)) * c.s / 2;
}

// The head bytes of the chord at `offset`, when a whole chord lies there; else 0 heads.
int ChordHeads(const StaffDrawContext& c, std::int32_t offset, const std::uint8_t** heads) {
  if (offset < 0 || offset >= c.streamLength) return 0;
  const std::uint8_t* object = c.stream + offset;
  if (ScoreObjectKindOf(object[0]) != ScoreObjectKind::kChord) return 0;
  const int length = ScoreObjectLengthIn(object, static_cast<size_t>(c.streamLength - offset), c.version);
  // Heads start at byte 5, so a shorter object has none to read. On every return of 0 the caller's
  // pointer is left as it was.
  if (length < 5 || length > c.streamLength - offset) return 0;
  *heads = object + 5;
  // The count in the upper five bits is capped by the bytes present: an object of 8 bytes yields
  // at most 3 heads.
  return std::min(object[0] >> 3, length - 5);
}

// The head's key for matching a tie's ends: its position, or its string on TAB.
int HeadKey(const StaffDrawContext& c, std::uint8_t head) { return c.tab ? head >> 5 : head & 0x1F; }

const char* kOrnamentGlyphs[5] = {"trill", "mordentu", "mordentl", "turn", "turni"};

}  // namespace

void DrawSlurCurve(int apexPosition, int curvature, double x0, double x1, double y0, double y1, double* top,
                   double* bottom, double heightLimit) {
  const double deviceUnits = DocLengthToScreen(1) * GetTextScale();
  const int deviceDistance = static_cast<int>(std::fabs(x1 - x0) * deviceUnits);
  // Very short curves are widened at both ends so that they stay visible. At 2 device units per
  // document unit, a distance of 4 moves each end by 3 / 2 + 0.5 = 2 units. The test for a
  // positive scale also guards the division.
  if (deviceDistance <= 9 && deviceUnits > 0) {
    const double move = ((10 - deviceDistance) / 2) / deviceUnits + 0.5;
    x0 -= move, x1 += move;
  }
  const double span = x1 - x0;
  int k = curvature & 0x7F;
  if (span > 30) {
    const int thirties = static_cast<int>(span / 30);
    // Dividing by the whole thirties in the span keeps long curves from growing ever higher.
    // Curvature 32 over 90 units becomes 10, about 7.1 units high, against 7.6 over 30 units.
    if (thirties > 0) k = std::max(1, k / thirties);
  }
  double height = k * span / 127;
  if (heightLimit >= 0) height = std::min(heightLimit, height);
  const bool above = (curvature & 0x80) != 0;
  const double apexX = x0 + span * apexPosition / 127;
  const double apexY = (y0 + y1) / 2 + (above ? height : -height);
  ScoreFillSlur(x0, y0, apexX, apexY, x1, y1, above ? 2 : -2);
  *top = std::max({y0, y1, apexY});
  *bottom = std::min({y0, y1, apexY});
}

// The end offset matters only for ties, whose heads are compared at both chords; the other types
// are drawn from the slot's coordinates alone.
void DrawSpanningSymbol(StaffDrawContext& c, const SpannerSlot& slot, std::int32_t endOffset) {
  SelectScoreColour(slot.colour);
  // The ends the renderer found at its chords, unless the page layout stores the symbol's own:
  // its entry holds the start point (left, top) and the end point (right, bottom).
  double startX = slot.startX, startY = slot.startY, endX = slot.endX, endY = slot.endY;
  GetLayoutEntryBox(c.layout, slot.objectNumber, c.reduced, c.staffTop, &startX, &endX, &startY, &endY);
  double top = std::max(startY, endY), bottom = std::min(startY, endY);
  double left = std::min(startX, endX), right = std::max(startX, endX);
  const int kind = slot.byte3 & 0x0F;
  switch (slot.type) {
    case kSpannerSlur: {
      // Zero in the low seven bits means no apex was stored, and 64 of 127 puts it near the
      // middle.
      const int apex = slot.byte3 & 0x7F ? slot.byte3 & 0x7F : 64;
      DrawSlurCurve(apex, slot.byte4, startX, endX, startY, endY, &top, &bottom, -1);
      break;
    }
    case kSpannerTie: {
      const std::uint8_t *from = nullptr, *to = nullptr;
      const int fromCount = ChordHeads(c, slot.startChordOffset, &from);
      const int toCount = ChordHeads(c, endOffset, &to);
      const bool endIsChord = toCount > 0;
      const int firstAbove = slot.byte3 >> 4;  // the tie's first byte, bits 4-7
      for (int h = 0; h < fromCount; ++h) {
        // When no chord with heads lies at the end offset there is nothing to match, so every head
        // of the start chord gets its curve.
        bool found = !endIsChord;
        // Heads are matched by position or string rather than by index, because the two chords may
        // hold different numbers of heads.
        for (int g = 0; g < toCount && !found; ++g) found = HeadKey(c, to[g]) == HeadKey(c, from[h]);
        if (!found) continue;
        // The upper four bits give the first head whose tie curves upwards: with byte3 0x20, heads
        // 0 and 1 curve down and the rest up.
        const bool above = h >= firstAbove;
        double y = HeadY(c, from[h]);
        if (above) y += ScaleIntForStaffSize(3) + c.s;
        double curveTop = y, curveBottom = y;
        // Both values carry curvature 32, with bit 7 added for a tie above. The limit of 1 unit
        // keeps ties flat: over 30 units the height would otherwise be about 7.6.
        DrawSlurCurve(64, above ? 0xA0 : 0x20, startX, endX, y, y, &curveTop, &curveBottom, 1);
        top = std::max(top, curveTop), bottom = std::min(bottom, curveBottom);
      }
      break;
    }
    case kSpannerPedal:
      PlotGlyph(kind == 0 ? "pedalengage" : "pedalrelease", 0, -1, startX, startY);
      break;
    case kSpannerOrnament:
      if (kind < 5) PlotGlyph(kOrnamentGlyphs[kind], 0, -1, startX, startY);
      break;
    default:
      // Hairpins and free slots leave here, before the object box is touched.
      return;
  }
  // Boxes count downwards from the page top, hence the negated y values.
  SetObjectBox(static_cast<int>(left), static_cast<int>(right), static_cast<int>(-top),
               static_cast<int>(-bottom), c.row, slot.boxNumber);
  SelectScoreColour(c.colour);
}

void DrawTupletMark(StaffDrawContext& c, const TupletCounter& tuplet, int voice, double x0, double x1,
                    bool marking) {
  int colour = tuplet.colour;
  if (marking && colour == 7) colour = 11;
  SelectScoreColour(colour);
  const int n = tuplet.number & 0x7F;
  // A number below 2 has no standard length to compute, so its own length is used and the mark
  // stays a plain number.
  const int standard = n >= 2 ? TupletScaledValue(n, tuplet.written) : tuplet.ratio;
  const bool plain = tuplet.ratio == standard || tuplet.written <= 0;
  // The second figure is the actual length counted in written notes: n = 5, written 320 and ratio
  // 192 give 3, shown as 5:3. A written length of zero or less already counts as plain, so it
  // never divides, and the wide product cannot overflow.
  const int m = plain ? 0 : static_cast<int>(static_cast<long long>(tuplet.ratio) * n / tuplet.written);
  TCHAR text[24];
  char narrow[24];
  if (plain)
    std::snprintf(narrow, sizeof narrow, "%d", n);
  else
    std::snprintf(narrow, sizeof narrow, "%d:%d", n, m);
  int length = 0;
  for (; narrow[length]; ++length) text[length] = static_cast<TCHAR>(narrow[length]);
  text[length] = 0;

  // Distances counted downwards from the page top.
  const double t = -c.staffTop, d = c.s;
  double left = 0, right = 0, entryTop = 0, entryBottom = 0;
  const bool hasEntry = GetLayoutEntryBox(c.layout, tuplet.objectNumber, c.reduced, c.staffTop, &left, &right,
                                          &entryTop, &entryBottom);
  bool below = voice == 1 || voice == 3;
  // A stored position overrides the voice's side: the mark counts as below when its centre lies
  // more than two line spacings under the top line.
  if (hasEntry) below = -(entryTop + entryBottom) / 2 > t + 2 * d;
  double level, lineDown, baselineDown, hook;
  if (below) {
    level = hasEntry ? -entryTop : t + 4 * d + 4;
    lineDown = level + 8, baselineDown = level + 14, hook = -8;
  } else {
    level = hasEntry ? -entryBottom : t - 4;
    lineDown = level - 8, baselineDown = level - 3, hook = 8;
  }
  // This is half the room kept for the text, less 4 for each digit not used: 3 gives 4, 12 gives 8
  // and 5:3 gives 10.
  double half = plain ? 12 : 26;
  if (n < 10) half -= 4;
  if (n < 100) half -= 4;
  if (!plain && m < 10) half -= 4;
  if (!plain && m < 100) half -= 4;
  const double numberX = (x0 + x1) / 2 - half;
  if (tuplet.number & 0x80) {
    const double y = -lineDown;
    // The bracket is broken around the number, with 2 units of air on either side.
    ScoreLine(x0, y, numberX - 2, y, 0.4);
    ScoreLine(numberX + 2 * half + 2, y, x1, y, 0.4);
    // The hook is a downward distance like the levels; y is up.
    ScoreLine(x0, y, x0, y - hook, 0.4);
    ScoreLine(x1, y, x1, y - hook, 0.4);
  }
  DrawRichText(text, colour, 23, nullptr, true, false, numberX, -baselineDown, true, -1);
  const bool highlighted =
      colour == g_ScoreViewFacts.selectionColour || colour == g_ScoreViewFacts.hoverColour;
  if (g_ScoreViewOptions.attachment && highlighted) {
    ScoreDottedLine((x0 + x1) / 2, -lineDown, 0,
                    below ? -lineDown - c.staffTop + c.staffHeight : c.staffTop + lineDown, 0.4);
  }
  // The box covers both the line and the text, taken as 10 units above the baseline to 2 below.
  // These values already count downwards, so they are stored without a change of sign.
  const double markTop = std::min(lineDown, baselineDown - 10),
               markBottom = std::max(lineDown, baselineDown + 2);
  SetObjectBox(static_cast<int>(x0), static_cast<int>(x1), static_cast<int>(markTop),
               static_cast<int>(markBottom), c.row, tuplet.boxNumber);
  SelectScoreColour(c.colour);
}
