// Clefs, key signatures, time signatures, barlines and symbols of a staff stream. Every drawer
// reads only the bytes of its object that lie inside the stream: a damaged object records an empty
// box and the walk goes on.
#include "render/staff_objects.h"

#include <algorithm>
#include <cmath>

#include "render/clef_glyphs.h"
#include "render/layout_aids.h"
#include "render/page_walk.h"
#include "render/score_draw_state.h"
#include "render/spanner_collection.h"
#include "render/staff_draw_context.h"
#include "render/staff_names.h"
#include "render/staff_rows.h"
#include "render/text_objects.h"
#include "score/score_globals.h"
#include "score/score_object.h"
#include "score/view/score_view.h"

// Draws the objects of a staff stream one call at a time, at the position held in
// StaffDrawContext. The clef, key and time drawers decode bit fields, draw if the context allows
// it, record a box and normally move penX on for the next object; symbols are only registered with
// the spanner code. Objects act on later ones through shared state: a clef stores its type for its
// slot, the key signature uses it to place accidentals, and the remembered key decides which
// naturals a later empty key shows. A barline leaves its x and sub-kind for the clefs and repeat
// endings that follow.
const std::int8_t KeySignatureSharpPositions[8][7] = {
    {7, 4, 8, 5, 9, 6, 10}, {9, 6, 10, 7, 4, 8, 5}, {4, 8, 5, 9, 6, 10, 7}, {6, 3, 7, 4, 8, 5, 9},
    {8, 5, 9, 6, 3, 7, 4},  {3, 7, 4, 8, 5, 9, 6},  {5, 9, 6, 10, 7, 4, 8}, {7, 4, 8, 5, 2, 6, 3},
};
// Both tables are indexed by clef type, 0 to 7, and then by the accidental's place in the
// signature. The values are steps for KeySignatureStepY, where a larger step lies higher.
const std::int8_t KeySignatureFlatPositions[8][7] = {
    {3, 6, 2, 5, 8, 4, 7}, {5, 8, 4, 7, 3, 6, 2}, {7, 10, 6, 9, 5, 8, 4}, {9, 5, 8, 4, 7, 3, 6},
    {4, 7, 3, 6, 2, 5, 1}, {6, 9, 5, 8, 4, 7, 3}, {8, 4, 7, 3, 6, 2, 5},  {3, 6, 2, 5, 1, 4, 0},
};

// Gives an offset from the staff top, half a space per step, with step 9 on the top line. With a
// spacing of 8, step 7 gives 28 - 36 = -8, one space below it. Each term is cut to a whole number
// by itself.
double KeySignatureStepY(int step, double lineSpacing) {
  return static_cast<int>(step * lineSpacing / 2) - static_cast<int>(4.5 * lineSpacing);
}

namespace {

// The object's first `need` bytes, or null when they do not lie inside the stream.
const std::uint8_t* ObjectBytes(const StaffDrawContext& c, int need) {
  // `need` must cover the highest byte the caller reads, since nothing checks the later accesses.
  if (c.stream == nullptr || c.offset < 0 || c.offset + need > c.streamLength) return nullptr;
  return c.stream + c.offset;
}

double Bottom(const StaffDrawContext& c) { return c.staffTop - c.staffHeight; }

}  // namespace

// ---- Clefs ----------------------------------------------------------------------------------

void DrawClefObject(StaffDrawContext& c) {
  const std::uint8_t* object = ObjectBytes(c, 2);
  if (object == nullptr) {
    RecordEmptyBox(c);
    return;
  }
  // The type sits in bits 3 to 6 of the first byte, so 0x50 gives type 10; the octave code is the
  // low three bits of the second.
  const int type = (object[0] >> 3) & 0x0F;
  const int octave = object[1] & 7;
  const double x = c.x;
  // A clef further than six spaces into the staff is a change of clef and drawn small, for example
  // beyond 48 units with a spacing of 8. After a barline of sub-kind 9, which starts the staff
  // again, it keeps its full size.
  const bool small = x > c.staffLeft + 6 * c.s && c.lastBarSubKind != 9;
  // Stored even when the music is not visible, because the key signatures after it still need the
  // clef.
  if (c.slot >= 0 && c.slot < kMaxStaffSlots) c.memory->clefType[c.slot] = type;
  SelectScoreColour(c.colour);
  // Size index 2 is the last one used, so at that index a small clef gets the same glyph size as a
  // full one.
  const int sizeIndex = std::min(2, GetGlyphSizeIndex() + (small ? 1 : 0));
  double top = c.staffTop, bottom = Bottom(c), width = small ? 14 : 21;
  if (type >= 8) {
    if (type == 10) {
      // Type 10 is two upright bars, two spaces high. With a spacing of 7 each is 4 wide and the
      // second starts 6.125 to the right of the first.
      const double barWidth = std::floor(4 * c.s / 7), barHeight = 2 * c.s;
      if (StaffMusicVisible(c)) {
        ScoreFillRect(x + 4, StaffMiddleY(c) - c.s, barWidth, barHeight);
        ScoreFillRect(x + 4 + 0.875 * c.s, StaffMiddleY(c) - c.s, barWidth, barHeight);
      }
    } else if (StaffMusicVisible(c)) {
      PlotGlyph(type == 8 ? "tabs" : "tab", 0, sizeIndex, x, Bottom(c));
    }
    width = ScaleForStaffSize(type == 8 ? (small ? 5 : 8) : (small ? 8 : 12));
  } else {
    const char* name = nullptr;
    double gx, gy, x2, y2;
    int placement = 0, lineOffset = 0;
    GetClefGlyph(&name, &gx, &gy, &x2, &y2, &placement, &lineOffset, type, x, c.staffTop, Bottom(c), c.s,
                 small);
    const double lineY = c.staffTop - ClefLineBelowTop(name, lineOffset) * c.s;
    if (StaffMusicVisible(c)) PlotGlyph(name, 0, sizeIndex, x, lineY);
    // The box is widened to 4 spaces above and 3 below the clef's line but does not shrink inside
    // the staff. The octave mark below is placed from these widened edges, so this has to come
    // first.
    top = std::max(top, lineY + 4 * c.s);
    bottom = std::min(bottom, lineY - 3 * c.s);
    double markHeight = 0, markWidth = 0;
    if (StaffMusicVisible(c) && octave >= 1 && octave <= 4) {
      // A clef that sounds lower than written (codes 1 and 3) carries its mark just below the
      // clef, one that sounds higher (2 and 4) just above it; the mark hangs from the point given.
      const double d = small ? 6.66 : ScaleForStaffSize(10);
      DrawClefOctaveMark(octave, &markHeight, &markWidth, c.colour, small, x + 7, top + d + 2, x + 7,
                         bottom - 2 + d);
    }
  }
  RecordBox(c, x, x + width, top, bottom);
  // The advance is the same for small and full clefs; the width only affects the box.
  c.penX = x + 28;
}

// ---- Key signatures ---------------------------------------------------------------------------

void DrawKeySignatureObject(StaffDrawContext& c) {
  const std::uint8_t* object = ObjectBytes(c, 1);
  const bool validSlot = c.slot >= 0 && c.slot < kMaxStaffSlots;
  // The slot is checked up front because both the clef type and the key memory are indexed by it.
  if (object == nullptr || !validSlot) {
    RecordEmptyBox(c);
    return;
  }
  // 0x38 reads as three sharps and 0x30 as three flats; bit 7 hides the signature.
  const int count = (object[0] >> 4) & 7;
  const bool sharps = (object[0] & 0x08) != 0;
  const bool hidden = (object[0] & 0x80) != 0;
  KeyMemory& memory = c.memory->keys[c.slot];
  const int clef = c.memory->clefType[c.slot];
  const double x = c.x;
  const double top = c.staffTop + 2 * c.s, bottom = c.staffTop - 6 * c.s;
  if (hidden) {
    RecordBox(c, x, x + 4, c.staffTop, Bottom(c));
    // A hidden key is remembered so that a later empty key can cancel it. A hidden empty key
    // leaves the earlier one remembered, and neither moves penX.
    if (count > 0) memory = KeyMemory{count, sharps};
    return;
  }
  auto drawRow = [&](const char* glyph, const std::int8_t* steps, int n) {
    for (int k = 0; k < n; ++k)
      PlotGlyph(glyph, 0, -1, x + 7 * k, c.staffTop + KeySignatureStepY(steps[k], c.s));
  };
  // This test also guards the position tables, which have rows for clef types 0 to 7 only.
  const bool ordinaryClef = clef >= 0 && clef < 8;  // TAB and percussion staves show no accidentals
  int drawn = 0;
  SelectScoreColour(c.colour);
  if (count > 0) {
    if (ordinaryClef && StaffMusicVisible(c))
      drawRow(sharps ? "sharp" : "flat",
              sharps ? KeySignatureSharpPositions[clef] : KeySignatureFlatPositions[clef], count);
    // Counted even when no accidental is plotted, so the space taken does not depend on the clef
    // or on visibility.
    drawn = count;
    memory = KeyMemory{count, sharps};
  } else {
    if (memory.count > 0) {
      // An empty key after a real one shows naturals at the old key's positions, so it must read
      // the memory before that is cleared.
      if (ordinaryClef && StaffMusicVisible(c))
        drawRow("natural", memory.sharps ? KeySignatureSharpPositions[clef] : KeySignatureFlatPositions[clef],
                memory.count);
      drawn = memory.count;
    } else if (memory.count < 0 && !c.printing && !c.performance && ordinaryClef && StaffMusicVisible(c)) {
      // The marker of an empty key, on screen only.
      SelectScoreColour(kShadedColourMap[7]);
      PlotGlyph("natural", 0, -1, x, c.staffTop + KeySignatureStepY(KeySignatureFlatPositions[clef][0], c.s));
      SelectScoreColour(c.colour);
    }
    // A second empty key finds 0 here and shows nothing. A negative count is cleared too, so the
    // on-screen marker is not repeated by the next empty key.
    memory.count = 0;
  }
  const double lastX = x + 7 * std::max(0, drawn - 1);
  RecordBox(c, x, std::max(lastX, x + 4), top, bottom);
  // Three accidentals at x = 100 stand at 100, 107 and 114 and move the pen to 131; an empty
  // signature moves it to 110.
  c.penX = x + 7 * drawn + 10;
}

// ---- Time signatures ----------------------------------------------------------------------------

void DrawTimeSignatureObject(StaffDrawContext& c) {
  const std::uint8_t* object = ObjectBytes(c, 2);
  // At least two spaces either side of the middle, so a staff with few lines still gets a box as
  // tall as four spaces.
  const double middle = StaffMiddleY(c), halfHeight = std::max(c.staffHeight, 4 * c.s) / 2;
  // With bit 7 set the box goes to x = -100 but keeps its height, and penX stays put. AddObjectBox
  // gets y counted downwards, hence the signs.
  if (object == nullptr || (object[1] & 0x80)) {
    AddObjectBox(-100, -100, static_cast<int>(-(middle + halfHeight)),
                 static_cast<int>(-(middle - halfHeight)), c.row, c.slot, c.offset);
    return;
  }
  const int numerator = object[0] >> 3;
  // The low three bits count down from 128: 7 gives 1, 5 gives 4, 4 gives 8 and 0 gives 128.
  const int denominator = 1 << (7 - (object[1] & 7));
  const bool screenOnly = (object[1] & 0x08) != 0, plus = (object[1] & 0x10) != 0;
  const bool symbol = (object[1] & 0x20) != 0, flagged = (object[1] & 0x40) != 0;
  const double x = c.x;
  if (screenOnly && c.printing) {
    RecordEmptyBox(c);
    return;
  }
  // The first matching case decides: screen-only before flagged, flagged before hidden tablature
  // rhythm.
  int colour = c.colour;
  if (screenOnly)
    colour = kShadedColourMap[7];
  else if (flagged && !c.printing)
    colour = 11;
  else if (c.tab && g_TabRhythmHidden)
    colour = kShadedColourMap[7];
  // Hidden tablature rhythm is still drawn, shaded, on the ordinary screen and left out in print
  // and performance. The space is reserved either way.
  const bool rhythmShown = !c.tab || !g_TabRhythmHidden || (!c.printing && !c.performance);
  const bool draw = StaffMusicVisible(c) && rhythmShown;
  SelectScoreColour(colour);
  const int numeratorDigits = numerator >= 10 ? 2 : 1;
  const int denominatorDigits = denominator < 10 ? 1 : denominator < 100 ? 2 : 3;
  double right = x + 9;
  if (symbol) {
    if (draw && (numerator == 4 || numerator == 2)) PlotGlyph(numerator == 4 ? "44" : "24", 0, -1, x, middle);
    right = x + 20;
  } else {
    const double digit = ScaleForStaffSize(5);
    const int difference = numeratorDigits - denominatorDigits;
    // The shorter number moves right by half a digit width for each digit it lacks, which centres
    // it. In 4/16 the numerator moves by 5 units before scaling, in 12/8 the denominator does.
    const double numeratorX = x + (difference < 0 ? -difference * digit : 0);
    const double denominatorX = x + (difference > 0 ? difference * digit : 0);
    if (draw) {
      DrawTimeSigNumber(numeratorX, middle, numerator);
      DrawTimeSigNumber(denominatorX, middle - 2 * c.s, denominator);
    }
    right = x + ScaleIntForStaffSize(10) * std::max(numeratorDigits, denominatorDigits) + 9;
  }
  if (plus && draw) PlotGlyph("ts+", 0, -1, right + 4, middle);
  SelectScoreColour(c.colour);
  RecordBox(c, x, right, middle + halfHeight, middle - halfHeight);
  double advance = 28;
  // 4/4 advances by 28, 12/8 by 38 and 4/128 by 48, with 4 more for a plus sign.
  if (numeratorDigits >= 2 || denominatorDigits >= 2) advance += 10;
  if (denominatorDigits >= 3) advance += 10;
  if (plus) advance += 4;
  c.penX = x + advance;
}

// ---- Barlines ---------------------------------------------------------------------------------

namespace {

// Whether the barline at the context's offset ends its system: the next object is the
// system-end mark, or a time signature followed by it.
bool EndsSystem(const StaffDrawContext& c) {
  std::int32_t next = NextObjectOffset(c, c.offset, c.streamLength);
  // Looks at two objects at most, so a single time signature may stand before the system end; a
  // second one gives false.
  for (int step = 0; step < 2 && next >= 0 && next < c.streamLength; ++step) {
    const std::uint8_t first = c.stream[next];
    if (first == LayoutMarkSystemEnd) return true;
    if (ScoreObjectKindOf(first) != ScoreObjectKind::kTimeSignature) return false;
    next = NextObjectOffset(c, next, c.streamLength);
  }
  return false;
}

// How far before the staff end a barline of this sub-kind lands at the end of a system.
double EndOfSystemInset(int subKind) {
  switch (subKind) {
    case 0:
      return 0;
    case 2:
      return 14;
    case 3:
      return 11;
    case 4:
      return 21;
    case 7:
      return 6;
    default:
      return 4.85;
  }
}

}  // namespace

double DrawBarline(StaffDrawContext& c) {
  const std::uint8_t* object = ObjectBytes(c, 1);
  if (object == nullptr) {
    RecordEmptyBox(c);
    return c.x;
  }
  // Leaves before anything changes: no box, no flush and no barline counted.
  if (IsLayoutMark(object[0])) return c.x;
  FlushBeamsAndTuplets(c);
  const int subKind = object[0] >> 3;
  double x = c.x;
  // Without a layout the column alignment may move x and is handed the barline counter; with one,
  // x stands and only the counter moves on.
  if (!c.hasLayout)
    AlignColumn(&x, c.system, &c.barlineNumber, c.layout);
  else
    ++c.barlineNumber;
  if (c.hasLayout && EndsSystem(c)) {
    const double target = c.staffEnd - EndOfSystemInset(subKind);
    // Only a barline already within 16 units is pulled to the staff end. For sub-kind 2 and a
    // staff end of 500 the target is 486: x = 475 moves there, x = 460 stays.
    if (std::fabs(x - target) <= 16) x = target;
  }
  x = SnapXToPixel(x);

  // Vertical extent: the staff, a 1-line staff 2 spaces either side, down to the next staff of
  // an instrument group.
  double top = c.staffTop, bottom = Bottom(c);
  if (c.lines == 1) top += 2 * c.s, bottom -= 2 * c.s;
  if (IsGroupedWithNextRow(c.row, g_StaffRows) && c.row + 1 < g_StaffRows.count)
    bottom = std::min(bottom, g_StaffRows.rows[c.row + 1].startY);
  const double height = top - bottom;
  const bool strokes = c.drawFurniture && c.rowDrawn;
  const double thin = GetThinBarlineWidth(), thick = GetThickBarlineWidth();
  // Both helpers return the x where the next part starts, also when nothing is drawn, so their
  // calls can be nested.
  auto stroke = [&](double at, double width) {
    if (strokes) return DrawBarStroke(c.colour, 0, at, 0, 0, -top, height, width);
    return at + 3 + EnforceMinLineWidth(width);
  };
  auto dots = [&](double at) {
    if (strokes) return DrawRepeatDots(at, -c.staffTop, -c.s / 2);
    return at + 5;
  };
  SelectScoreColour(c.colour);
  double boxLeft = x - 2, boxRight = x + 2, advance = 12;
  switch (subKind) {
    case 0:
      stroke(x, thin);
      break;
    case 2:
      // Nested calls run from the inside out, so this reads left to right as thick line, thin
      // line, dots. Sub-kind 3 is its mirror image.
      dots(stroke(stroke(x, thick), thin)), boxLeft = x, boxRight = x + 12, advance = 21;
      break;
    case 3:
      stroke(stroke(dots(x), thin), thick), boxLeft = x, boxRight = x + 12, advance = 21;
      break;
    case 4:
      dots(stroke(stroke(stroke(dots(x), thin), thick), thin));
      boxLeft = x, boxRight = x + 20, advance = 29;
      break;
    case 7:
      stroke(stroke(x, thin), thick), boxLeft = x, boxRight = x + 10, advance = 19;
      break;
    case 1:
    case 6:
    case 8:
      stroke(stroke(x, thin), thin), boxLeft = x, boxRight = x + 3, advance = 15;
      break;
    case 9:
      if (strokes) {
        // Erase the staff lines from the previous object to the barline, then start the staff again.
        SetScoreColourRGB(c.paper);
        // Starts one unit above the staff and ends one below, so the outer lines are erased in
        // their full thickness. The colour must be set back before anything else is drawn.
        ScoreFillRect(c.previousRight, top + 1, x - c.previousRight, -(height + 2));
        SelectScoreColour(c.colour);
        // The restarted staff needs a brace of its own at x. It takes the plain staff edges, not
        // the extent stretched for a one-line staff or a group.
        if (c.braces != nullptr && c.groupTops != nullptr)
          QueueStaffGroupBrace(c.row, 0, 14, 0, c.braces, g_StaffRows, x, c.staffTop, Bottom(c), c.groupTops);
        int staves = 0;
        for (int r = 0; r < g_StaffRows.count; ++r) staves += g_StaffRows.rows[r].system == c.system;
        // Only a system of three or more rows gets a line at the restarted edge.
        if (staves > 2) stroke(x, thin);
      }
      advance = 16;
      break;
    default:
      // Marks an unknown sub-kind: it draws nothing and gets an empty box, yet still advances the
      // pen and becomes the last barline.
      boxLeft = boxRight = -100;
      break;
  }
  if (boxLeft == -100)
    RecordEmptyBox(c);
  else
    RecordBox(c, boxLeft, boxRight, top, bottom);
  // Needs the previous barline's x, so it has to run before lastBarlineX is overwritten.
  ContinueRepeatEnding(c, c.lastBarlineX, x, subKind == 0);
  c.lastBarlineX = x;
  c.lastBarlineIsStaffStart = false;
  c.lastBarSubKind = subKind;
  c.penX = x + advance;
  return x;
}

// ---- Symbols ------------------------------------------------------------------------------------

void DrawSymbolObject(StaffDrawContext& c) {
  const std::uint8_t* object = ObjectBytes(c, 5);
  if (object == nullptr) {
    RecordEmptyBox(c);
    return;
  }
  const int subKind = (object[0] >> 3) & 0x0F;
  const int voice = SymbolVoice(object);
  // Colours above 7 are shifted by voice and capped at 95, so 94 with voice 3 gives 95. The result
  // is written to the context, which the registration calls receive.
  if (c.colour > 7) c.colour = std::min(c.colour + voice, 95);
  // Sub-kind 15, and sub-kinds 0 and 3 with no span, are not registered and only leave an empty
  // box.
  if (subKind == 15 || ((subKind == 0 || subKind == 3) && SymbolSpan(object) == 0)) {
    RecordEmptyBox(c);
    return;
  }
  if (subKind == 0)
    RegisterTuplet(c);
  else
    RegisterSpanningSymbol(c);
}
