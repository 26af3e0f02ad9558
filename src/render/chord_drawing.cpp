// Chord drawing: placement, seconds, accidental columns, ledger lines, dots, stems, flags,
// articulations, TAB fret numbers and the chord's box.
#include "render/chord_drawing.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/text/text.h"
#include "render/clef_glyphs.h"
#include "render/notation_glyphs.h"
#include "render/page_walk.h"
#include "render/render_globals.h"
#include "render/score_draw_state.h"
#include "render/spanner_collection.h"
#include "render/text_objects.h"
#include "render/text_styles.h"
#include "score/files/score_undo_slot.h"
#include "score/pages/score_pages.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/score_object.h"
#include "score/view/score_view.h"

namespace {

// Draws one chord from its stream bytes and leaves behind what later objects need. DrawChordObject
// unpacks the bytes with ReadChord, settles the x position and the stem, lets the displaced-head
// and accidental passes choose columns, then draws heads, dots, stem and marks while a running
// extent grows. That extent in turn places the dots, the marks, a waiting fingering, the object
// box and the pen, so the order of the steps matters. Beamed stems go to a collector in the draw
// context, and the walk carries the previous chord's position for a chord that shares its x.
constexpr int kTabTextStyle = 28;

// The chord's fields as the drawing reads them.
struct ChordFields {
  int heads = 0;
  bool shares = false;
  int duration = 5;
  int dots = 0;
  int cross = 0;
  int articulation = 0;
  std::uint8_t marks = 0;  // byte 3
  bool small = false;
  int headType = 0;
  bool grace = false;
  int voice = 0;
  bool stemDown = false;
  bool beamed = false;
  int positions[kMaxChordHeads] = {};
  int accidentals[kMaxChordHeads] = {};
};

ChordFields ReadChord(const std::uint8_t* c, int length) {
  ChordFields f;
  // The count is cut to the bytes that follow the five fixed ones: a count of 6 in a 9-byte object
  // reads 4 heads.
  f.heads = std::min(c[0] >> 3, std::max(0, length - 5));
  f.shares = c[1] & 1;
  f.duration = std::min((c[1] >> 2) & 15, 8);
  f.dots = c[1] >> 6;
  f.cross = (c[2] >> 3) & 3;
  f.articulation = c[2] >> 5;
  f.marks = c[3];
  f.small = (c[3] & 0x80) != 0;
  f.headType = c[4] & 3;
  f.grace = (c[4] & 4) != 0;
  f.voice = (c[4] >> 3) & 3;
  f.stemDown = (c[4] & 0x20) != 0;
  f.beamed = (c[4] & 0x40) != 0;
  for (int i = 0; i < f.heads; ++i) {
    // Each head byte holds a position from 0 to 31 and a 3-bit accidental. The drawing takes the
    // positions as ascending: the first head is the lowest, the last the highest.
    f.positions[i] = c[5 + i] & 0x1F;
    f.accidentals[i] = c[5 + i] >> 5;
  }
  return f;
}

// The chord's extents while it is drawn (document units, y up).
struct Extent {
  double left = 1e9, right = -1e9, top = -1e9, bottom = 1e9;
  void Take(double x0, double x1, double y0, double y1) {
    left = std::min({left, x0, x1});
    right = std::max({right, x0, x1});
    top = std::max({top, y0, y1});
    bottom = std::min({bottom, y0, y1});
  }
};

// The left edge of a head: displaced heads of seconds stand a head width beyond the stem.
double HeadLeft(double normalLeft, double w, bool stemDown, bool displaced) {
  if (!displaced) return normalLeft;
  return stemDown ? normalLeft - w : normalLeft + w;
}

bool OnLine(const StaffMeasures& staff, int position) {
  return ((position - (20 - 2 * (staff.lines - 1))) & 1) == 0;
}

// The first matching case wins: selection, then an item valued -1 in performance, then voice
// colours, then the walk's own colour. Voice colours replace only colour 7, and not in print or
// performance, so an object of another colour keeps it.
void HeadColour(const PageWalk& walk, const ChordFields& f, int head) {
  // A selected chord, or a head of the caret chord selected on its own while nothing else is.
  const bool headSelected = walk.isCaret && g_ScoreCaretState.selectionCount == 0 && head >= 0 &&
                            head < kHeadFlagCount && g_HeadFlags[head] != 0;
  if (walk.selected || headSelected) {
    SelectScoreColour(g_ScoreViewFacts.selectionColour + f.voice);
    return;
  }
  if (walk.performance && walk.layout != nullptr && walk.objectNumber < kMaxObjectBoxes &&
      walk.layout->itemValues[walk.objectNumber] == -1) {
    SelectScoreColour(54);
    return;
  }
  if (g_ScoreViewOptions.voiceColours && !g_ScoreDraw.printing && !walk.performance && walk.colour == 7) {
    SelectScoreColour(60 + f.voice);
    return;
  }
  SelectScoreColour(walk.colour);
}

void DrawLedgerLines(const PageWalk& walk, const ChordFields& f, double headLeft, double w,
                     const bool* displaced, Extent* extent) {
  const StaffMeasures& staff = walk.staff;
  if (staff.lines < 5 || f.heads == 0) return;
  SelectScoreColour(walk.defaultColour);
  const double lineLeft = headLeft - ScaleForCue(ScaleForStaffSize(2));
  const double length = w + 4;
  // With five lines the first ledger positions are 22 and 10, one line beyond 20 and 12. A highest
  // head at 25 gets lines at 22 and 24; one at 21 gets none.
  const int topLedger = staff.lines + 17;
  const int bottomLedger = 15 - staff.lines;
  const int highest = f.positions[f.heads - 1];
  const int lowest = f.positions[0];
  // A second beyond the staff widens the lines under both columns.
  bool wideAbove = false, wideBelow = false;
  for (int i = 0; i < f.heads; ++i) {
    if (!displaced[i]) continue;
    if (f.positions[i] >= topLedger - 1) wideAbove = true;
    if (f.positions[i] <= bottomLedger + 1) wideBelow = true;
  }
  const double shift = f.stemDown ? -w : 0;  // the displaced column lies left of a down-stem
  for (int p = topLedger; p <= highest; p += 2) {
    const double y = StaffPositionY(staff, p);
    const double x0 = wideAbove ? lineLeft + std::min(0.0, shift) : lineLeft;
    const double len = wideAbove ? length + w : length;
    ScoreLine(x0, y, x0 + len, y, 0.8);
    extent->Take(x0, x0 + len, y, y);
  }
  for (int p = bottomLedger; p >= lowest; p -= 2) {
    const double y = StaffPositionY(staff, p);
    const double x0 = wideBelow ? lineLeft + std::min(0.0, shift) : lineLeft;
    const double len = wideBelow ? length + w : length;
    ScoreLine(x0, y, x0 + len, y, 0.8);
    extent->Take(x0, x0 + len, y, y);
  }
}

// The articulations, stacked outward from the chord's extent on their sides. With a beam voice
// (`beamVoice` not -1: the chord's stem went to its beam collector) a mark on the stem side is
// handed to the collector with its code, and the beam drawer puts it beyond the beam.
void StackArticulations(PageWalk& walk, const ChordFields& f, double centreX, bool simultaneous,
                        int beamVoice, Extent* extent) {
  const double s = walk.staff.s;
  double above = std::max(extent->top, walk.staff.top) + 2;
  double below = std::min(extent->bottom, walk.staff.top - walk.staff.height) - 2;
  const bool notesAbove = f.stemDown;  // the notehead side of a stem-down chord is above
  // These marks sit on the notehead side unless the voice settles it: voices 1 and 3 go below,
  // voice 2 above, and voice 0 above when `simultaneous` is set.
  bool sideAbove = notesAbove;
  if (f.voice == 1 || f.voice == 3) sideAbove = false;
  if (f.voice == 2) sideAbove = true;
  if (f.voice == 0 && simultaneous) sideAbove = true;
  const bool markAbove = f.voice == 0 || f.voice == 2;
  // `code`: the mark's code for the beam collector (a byte-2 articulation shifted left 8 bits, or
  // its byte-3 bit).
  const auto place = [&](const char* name, bool up, double step, bool inSpace, int code) {
    // y is the middle of the mark's slot. From above = 100 a step of 6 puts the mark at 103 and
    // moves the edge to 107, leaving one unit before the next.
    double y = up ? above + step / 2 : below - step / 2;
    const double staffTop = walk.staff.top, staffBottom = walk.staff.top - walk.staff.height;
    if (inSpace && y < staffTop && y > staffBottom) {
      // Inside the staff: the middle of the nearest space.
      const double k = std::floor((staffTop - y) / s);
      y = staffTop - (k + 0.5) * s;
    }
    // The stem side is up for an up-stem and down for a down-stem. A mark handed over still takes
    // its slot in the stack and the extent, although the beam drawer may move it later.
    if (beamVoice >= 0 && up != f.stemDown) {
      CollectBeamMark(walk.draw, beamVoice, centreX - 2, y, code);
    } else {
      PlotGlyph(name, 0, -1, centreX - 2, y);
    }
    if (up) {
      above = std::max(above, y + step / 2) + 1;
    } else {
      below = std::min(below, y - step / 2) - 1;
    }
    extent->Take(centreX - 4, centreX + 4, y + step / 2, y - step / 2);
  };
  // The call order is the stacking order, from the head outward, so the fermata has to stay last.
  if (f.articulation == 6) place(sideAbove ? "staccatissu" : "staccatissd", sideAbove, 10, true, 6 << 8);
  if (f.articulation == 5) place("dot", sideAbove, 5, true, 5 << 8);
  if (f.marks & 0x04) place("tenuto", sideAbove, 6, true, 0x04);
  if (f.marks & 0x01) place("accent", sideAbove, 8, false, 0x01);
  if (f.marks & 0x02) place(markAbove ? "marcatou" : "marcatod", markAbove, 8, false, 0x02);
  if (f.marks & 0x20) place("harmonic", true, 8, false, 0x20);
  if (f.marks & 0x40) place("plus", true, 10, false, 0x40);
  if (f.marks & 0x08) place("upbow", true, 14, false, 0x08);
  if (f.marks & 0x10) place("downbow", true, 12, false, 0x10);
  if (f.articulation == 1) place(markAbove ? "fermatau" : "fermatad", markAbove, 14, false, 1 << 8);
}

void DrawTabHeads(PageWalk* walk, const ChordFields& f, double stemX, Extent* extent) {
  const StaffMeasures& staff = walk->staff;
  for (int i = 0; i < f.heads; ++i) {
    const int string = f.accidentals[i];  // bits 5-7 on a TAB staff
    const int fret = f.positions[i];
    // String 0 is the bottom line: on six lines it lies 5 spacings below the top, and string 5
    // lies on the top line.
    const double y = staff.top - (staff.lines - string - 1) * staff.t;
    if (f.headType == 1) {
      HeadColour(*walk, f, i);
      PlotGlyph("xhead", 1, -1, stemX + 4, y);
      extent->Take(stemX, stemX + 8, y + 3, y - 3);
      continue;
    }
    const std::string digits = std::to_string(fret);
    const double width = 4.0 * static_cast<double>(digits.size());
    // Counting 4 units a digit, fret 5 starts at stemX + 0.5 and fret 12 at stemX - 1.5, so both
    // have their middle at stemX + 2.5.
    const double x = stemX - ((width + 1) / 2 - 3);
    if (walk->layout != nullptr && walk->layout->staffEntryCount > 0 && !walk->editingRow) {
      SetScoreColourRGB(walk->paper);
    } else {
      SelectScoreColour(0);
    }
    // Blanks the string line behind the number, so it has to come before the text.
    ScoreFillRect(x - 3, y + staff.t / 4, width + 2, -staff.t / 2);
    HeadColour(*walk, f, i);
    const std::u16string text = Str_Utf8ToUtf16(digits);
    DrawStyledTextRun(text.c_str(), walk->colour, kTabTextStyle, false, false, false, x, -(y - 3), true,
                      false, true);
    extent->Take(x - 3, x + width, y + staff.t / 2, y - staff.t / 2);
  }
}

}  // namespace

// Codes 7 and up have no stem. Codes 3 to 6 use 3.5 spacings, or 2.5 in a beam; below 3 the stem
// grows with the flag count 5 - d. With s = 8, code 3 gives 28, code 2 gives 20 + 15 = 35, and
// code 2 in a beam 12 + 12 = 24. Below 3, `small` scales only the flag part: code 2 then gives 20
// + 10 = 30.
double ChordStemLength(int d, bool beamed, double s, bool small) {
  if (d >= 7 || d < 0) return 0;
  const double cue = small ? 2.0 / 3.0 : 1.0;
  if (d >= 3) {
    double length = std::round((beamed ? 2.5 : 3.5) * s);
    if (d >= 4) length *= cue;
    return length;
  }
  const int flags = 5 - d;
  if (beamed) return std::floor(1.5 * s) + (20 - 4 * d) * cue;
  return std::floor(2.5 * s) + 5 * flags * cue;
}

// Positions must ascend. In each run of neighbours at most one position apart the columns
// alternate, starting on the normal side at the bottom for an up-stem and at the top for a
// down-stem. Positions 12, 13, 14 displace only the 13; the pair 12, 13 displaces the 13 on an
// up-stem and the 12 on a down-stem.
void FindDisplacedHeads(const int* positions, int count, bool stemDown, bool* displaced) {
  for (int i = 0; i < count; ++i) displaced[i] = false;
  int start = 0;
  while (start < count) {
    int end = start;
    while (end + 1 < count && positions[end + 1] - positions[end] <= 1) ++end;
    for (int i = start; i <= end; ++i) {
      const int k = stemDown ? end - i : i - start;
      displaced[i] = (k & 1) != 0;
    }
    start = end + 1;
  }
}

// Works from the top head down, since each choice depends on the one above. Accidentals at 12, 14
// and 16, with no seconds, give the top offset 0, the middle the width of the top one, and the
// bottom 0 again, because the head just above it has already moved. Offsets are distances to the
// left, before scaling.
void ComputeAccidentalOffsets(const int* positions, const int* accidentals, int count, bool stemDown,
                              const bool* displaced, int* offsets) {
  bool moved[kMaxChordHeads] = {};
  count = std::min(count, kMaxChordHeads);
  for (int i = count - 1; i >= 0; --i) {
    offsets[i] = 0;
    if (accidentals[i] == 0) continue;
    int above = -1;
    for (int j = i + 1; j < count; ++j) {
      if (accidentals[j] != 0) {
        above = j;
        break;
      }
    }
    int width = 0;
    if (above >= 0 && positions[above] - positions[i] <= 4) {
      const bool directlyAboveMoved = i + 1 < count && accidentals[i + 1] != 0 && moved[i + 1];
      if (!directlyAboveMoved) {
        moved[i] = true;
        width = GetAccidentalWidth(accidentals[above]);
        offsets[i] = width;
      }
    }
    if (width == 0) width = GetAccidentalWidth(accidentals[i]);
    bool further = false;
    for (int j = 0; j < count; ++j) {
      if (j == i || std::abs(positions[j] - positions[i]) > 1) continue;
      // A head within one position can force a second shift. With a down-stem it is enough that
      // this head is displaced, or that the neighbour is lower or has an accidental; with an
      // up-stem this head must be displaced and the neighbour above it.
      if (stemDown) {
        if (displaced[i] || j < i || accidentals[j] != 0) further = true;
      } else if (displaced[i] && j > i) {
        further = true;
      }
    }
    if (further) offsets[i] += width;
  }
}

// Tests the chord's own byte 1 bit first, then steps over objects to the next one of kind 4 or 5,
// which settles the answer. Reaching the end of the stream, or an object length that does not fit,
// gives false.
bool HasSimultaneousNext(const std::uint8_t* stream, std::int32_t endOffset, std::int32_t offset) {
  if (offset < 0 || offset >= endOffset) return false;
  if (offset + 1 < endOffset && (stream[offset + 1] & 1)) return true;
  const int first =
      ScoreObjectLengthIn(stream + offset, static_cast<size_t>(endOffset - offset), g_ScoreStreamVersion);
  if (first < 1) return false;
  std::int32_t at = offset + first;
  while (at < endOffset) {
    const std::uint8_t b = stream[at];
    const int kind = b & 7;
    if (kind == 4) return at + 1 < endOffset && (stream[at + 1] & 1);
    if (kind == 5) return (b & 0x80) != 0 && (b & 0x08) == 0;
    const int length =
        ScoreObjectLengthIn(stream + at, static_cast<size_t>(endOffset - at), g_ScoreStreamVersion);
    if (length < 1 || length > endOffset - at) return false;
    at += length;
  }
  return false;
}

void DrawChordObject(PageWalk* walk, const std::uint8_t* chord, int length) {
  const ChordFields f = ReadChord(chord, length);
  const StaffMeasures& staff = walk->staff;
  const double s = staff.s;
  // The cue size is shared state that ScaleForCue depends on; both ways out of this method reset
  // it to false.
  SetCueSize(f.small);
  double x = walk->objectX;
  if (!walk->hasXTable) {
    for (int i = 0; i < f.heads; ++i) {
      if (!staff.tab && f.accidentals[i] != 0) {
        x += 8;
        break;
      }
    }
  }
  if (f.shares && walk->previousWasChord) {
    x = walk->previousX;
    // After a chord spanning 14 to 16, a lowest head at 17 still counts as touching and the chord
    // is shifted aside; at 18 it is not.
    if (f.heads > 0 && f.positions[0] <= walk->previousHigh + 1 &&
        f.positions[f.heads - 1] >= walk->previousLow - 1) {
      x += f.stemDown ? 8 : -6;
    }
  }
  if (f.small) x -= 2;
  if (f.heads == 0) {
    // A chord without heads still gets a box, 8 units wide over the staff height, and moves the
    // pen. It returns before the beam and spanner steps, which read its first and last head.
    AddObjectBox(static_cast<int>(x), static_cast<int>(x + 8), static_cast<int>(-staff.top),
                 static_cast<int>(-staff.top + staff.height), staff.row, staff.slot, walk->offset);
    walk->penX = x + 8;
    SetCueSize(false);
    return;
  }
  // Cross-staff chords take their reference from the neighbouring row.
  StaffMeasures drawn = staff;
  // middleY counts downwards, hence the minus; half a staff height up from the middle gives the
  // top. The box is still filed under the chord's own row.
  if (f.cross == 1 && staff.row > 0 && staff.row - 1 < g_ScoreStaffRows.count) {
    drawn.top = -g_ScoreStaffRows.rows[staff.row - 1].middleY + staff.height / 2;
  }
  const double w = ScaleForCue(ScaleForStaffSize(8));
  bool displaced[kMaxChordHeads] = {};
  if (!staff.tab) FindDisplacedHeads(f.positions, f.heads, f.stemDown, displaced);
  bool hasSecond = false;
  for (int i = 0; i < f.heads; ++i) hasSecond = hasSecond || displaced[i];
  const bool hasStem = f.duration < 7;
  if (!f.stemDown || !hasStem) x -= 1;
  if (hasSecond && f.stemDown && hasStem) x -= w;
  const double stemX =
      SnapXToPixel(staff.tab ? x + 6 - w / 2 : (f.stemDown && hasStem ? x + 5 - w / 2 : x + 5 + w / 2));
  // Normal-side head left edge: left of an up-stem, right of a down-stem.
  const double headLeft = f.stemDown && hasStem ? stemX : stemX - w;
  Extent extent;
  const bool drawRhythm = !staff.tab || walk->tabRhythmShown;

  const bool wasMeasuring = g_ScoreDraw.measuring;
  // With the music off or the row hidden, the steps below still run in measuring mode, because the
  // extent, box, pen and spanner state are needed. The old value is put back near the end.
  if (!walk->drawMusic || !walk->rowShown) g_ScoreDraw.measuring = 1;

  if (staff.tab) {
    DrawTabHeads(walk, f, stemX, &extent);
  } else {
    DrawLedgerLines(*walk, f, headLeft, w, displaced, &extent);
    int offsets[kMaxChordHeads] = {};
    ComputeAccidentalOffsets(f.positions, f.accidentals, f.heads, f.stemDown, displaced, offsets);
    const char* head = f.headType >= 2 ? nullptr : (f.headType == 1 ? "xhead" : NoteheadGlyph(f.duration));
    for (int i = 0; i < f.heads; ++i) {
      const double y = StaffPositionY(drawn, f.positions[i]);
      const double left = HeadLeft(headLeft, w, f.stemDown, displaced[i]);
      HeadColour(*walk, f, i);
      if (head != nullptr) PlotGlyph(head, displaced[i] && f.headType == 1 ? 1 : 0, -1, left, y);
      const double extra = f.duration == 8 ? 3 : (f.duration == 7 ? 2 : 0);
      extent.Take(left, left + w + extra, y + s / 2, y - s / 2);
      if (const char* accidental = AccidentalGlyph(f.accidentals[i])) {
        // Accidentals are placed from the normal head column, not from their own head, so a
        // displaced head does not pull its accidental out of its column.
        double ax = headLeft + 1 - ScaleForCue(ScaleForStaffSize(9 + offsets[i]));
        if (f.stemDown && hasSecond) ax = std::min(ax, headLeft - w + 1 - ScaleForCue(ScaleForStaffSize(9)));
        if (f.accidentals[i] == 1 || f.accidentals[i] == 3) ax += 1;
        if (f.accidentals[i] >= 5) ax -= 4;
        PlotGlyph(accidental, 0, -1, ax, y);
        extent.Take(ax, ax, y + s, y - s);
      }
    }
    // Dots, in the space above a head on a line.
    if (f.dots > 0 && drawRhythm) {
      SelectScoreColour(walk->colour);
      // Starts from the right edge the head loop has built up, so the dots clear displaced heads
      // and stand in one column; it has to follow that loop.
      double dotX = extent.right + ScaleForCue(ScaleForStaffSize(std::floor(0.5 * s)));
      if (f.duration == 7) dotX += 2;
      if (f.duration == 8) dotX += 4;
      for (int i = 0; i < f.heads; ++i) {
        const int p = OnLine(drawn, f.positions[i]) ? f.positions[i] + 1 : f.positions[i];
        const double y = StaffPositionY(drawn, p);
        for (int k = 0; k < f.dots; ++k) {
          const double dx = dotX + k * (std::floor(s / 2) + 1);
          PlotGlyph("dot", 0, -1, dx, y);
          extent.Take(dx, dx + 2, y + 1, y - 1);
        }
      }
    }
  }

  // Stem and flag, or the stem handed to the beam collector of the chord's beam voice.
  SyncDrawContext(walk);
  StaffDrawContext& draw = walk->draw;
  // Grace chords use beam voices 4 to 7, so a grace group does not break the main beam of the same
  // voice.
  const int beamVoice = f.voice + (f.grace ? 4 : 0);
  const bool newGroup = (chord[4] & 0x80) != 0;
  if (BeamVoiceHoldsEntries(draw, beamVoice) && (f.duration > 4 || !f.beamed || newGroup)) {
    FlushBeamVoice(draw, beamVoice);
  }
  bool beamed = false;  // the stem went to the beam collector
  if (hasStem && (drawRhythm || g_ScoreDraw.measuring)) {
    beamed = f.beamed && f.duration <= 4;
    const double length = ChordStemLength(f.duration, beamed, s, f.small);
    const double lowY = staff.tab ? staff.top - staff.height : StaffPositionY(drawn, f.positions[0]);
    const double highY = staff.tab ? staff.top : StaffPositionY(drawn, f.positions[f.heads - 1]);
    // Stems reach at least two spacings below the staff top. With the top at 100 and s = 8 that is
    // 84: a down-stem of 28 from a head at 130 would end at 102 and is drawn on to 84.
    const double middle = drawn.top - 2 * s;
    double from, to;
    if (f.stemDown) {
      from = highY;
      to = std::min(lowY - length, middle);
    } else {
      from = lowY;
      to = std::max(highY + length, middle);
    }
    if (staff.tab) {
      from = f.stemDown ? staff.top - staff.height - 2 : staff.top + 2;
      to = f.stemDown ? from - length : from + length;
    }
    // A beamed stem is drawn at its own (shorter) length too; the beam drawer carries it on from
    // its end to the beam line.
    if (beamed && !CollectBeamStem(draw, beamVoice, stemX, to, 5 - f.duration, walk->colour,
                                   walk->objectNumber, f.stemDown, newGroup)) {
      beamed = false;  // a full beam voice: an ordinary flag
    }
    SelectScoreColour(walk->defaultColour == 7 ? walk->colour : walk->defaultColour);
    if (drawRhythm) ScoreLine(stemX, from, stemX, to, 0.8);
    extent.Take(stemX, stemX, from, to);
    if (!beamed && f.duration <= 4 && drawRhythm) {
      SelectScoreColour(walk->colour);
      PlotGlyph(FlagGlyph(f.stemDown, 5 - f.duration), 0, -1, stemX - 0.4, to);
      extent.Take(stemX, stemX + 6, to, to);
    }
    walk->stemX = stemX;
    walk->stemEndY = to;
  }
  if (drawRhythm && !staff.tab) {
    // Runs after the stem, so the marks stack beyond its end, and passes a beam voice only when
    // the collector took the stem.
    const bool simultaneous = HasSimultaneousNext(walk->bytes, walk->streamLength, walk->offset);
    StackArticulations(*walk, f, headLeft + w / 2, simultaneous, beamed ? beamVoice : -1, &extent);
  }
  // A fingering waiting for this chord, then the chord's time for the spanners and tuplets.
  if (draw.memory != nullptr && draw.memory->fingering.offset >= 0) {
    DrawPendingFingering(draw, extent.left, f.stemDown ? extent.bottom : extent.top, !f.stemDown);
  }
  SpanChord span;
  span.x = x;
  span.topHeadY = staff.tab ? staff.top : StaffPositionY(drawn, f.positions[f.heads - 1]);
  span.bottomHeadY = staff.tab ? staff.top - staff.height : StaffPositionY(drawn, f.positions[0]);
  span.stemEndY = walk->stemEndY;
  span.stemDown = f.stemDown;
  span.voice = f.voice;
  span.durationCode = f.duration;
  span.ticks = ChordTimeValue(chord);
  for (int i = 0; i < f.heads; ++i) {
    // Counts the heads that touch a neighbour: 12, 13, 16 gives 2.
    if ((i > 0 && f.positions[i] - f.positions[i - 1] <= 1) ||
        (i + 1 < f.heads && f.positions[i + 1] - f.positions[i] <= 1)) {
      ++span.closeHeads;
    }
  }
  span.grace = f.grace;
  AdvanceSpannersAtChord(draw, span);
  g_ScoreDraw.measuring = wasMeasuring;
  SetCueSize(false);

  // Boxes have y down, so the signs flip; rounding goes outward to whole units so the box covers
  // the full extent.
  AddObjectBox(static_cast<int>(std::floor(extent.left)), static_cast<int>(std::ceil(extent.right)),
               static_cast<int>(std::floor(-extent.top)), static_cast<int>(std::ceil(-extent.bottom)),
               staff.row, staff.slot, walk->offset);
  // The caret's heads.
  if (walk->isCaret) {
    g_ScoreCaret.count = f.heads;
    for (int i = 0; i < f.heads; ++i)
      g_ScoreCaret.headX[i] = static_cast<int>(std::lround(HeadLeft(headLeft, w, f.stemDown, displaced[i])));
    g_ScoreCaret.marks[0] = static_cast<int>(headLeft - 2);
    g_ScoreCaret.marks[1] = static_cast<int>(headLeft - 3);
    g_ScoreCaret.marks[2] =
        static_cast<int>(headLeft + s + 2 + (f.duration == 8 ? 5 : (f.duration == 7 ? 3 : 0)));
  }
  // Read by the next chord when it shares this one's x and has to test whether the heads touch.
  walk->previousX = x;
  walk->previousHigh = f.positions[f.heads - 1];
  walk->previousLow = f.positions[0];
  walk->previousCross = f.cross != 0;
  walk->previousWasChord = true;
  walk->lastHeadsLeft = headLeft;
  // With an x table the pen only moves forward; without one the next line sets it from this chord
  // alone.
  walk->penX = std::max(walk->penX, extent.right + 4);
  if (!walk->hasXTable) walk->penX = extent.right + 10;
}
