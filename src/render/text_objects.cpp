// The counted objects of kind 7 (`TextObjectSubKind`, score_object.h): staff starts, page and staff texts,
// segno and coda, repeat endings, chord symbols and guitar grids, fingerings and hairpins. Every field is
// read only when it lies inside the object, and the object only when it lies inside the stream.
#include "render/text_objects.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/drawing/drawing.h"
#include "platform/drawing/font_layer.h"
#include "platform/files/byte_reader.h"
#include "render/render_globals.h"
#include "render/score_draw_state.h"
#include "render/spanner_collection.h"
#include "render/staff_draw_context.h"
#include "render/text_styles.h"
#include "score/pages/score_pages.h"
#include "score/score_globals.h"
#include "score/score_object.h"
#include "score/theory/chord_symbols.h"
#include "score/view/score_view.h"

namespace {

constexpr int kBarNumberStyle = 31;
constexpr int kFretNumberStyle = 28;
constexpr int kFingeringStyle = 28;
constexpr int kEastAsianStyle = 27;
// Size of the text buffers in units, terminator included, so at most 255 units of a text are kept.
constexpr int kTextUnits = 256;

// The object at the context's offset, whole inside the stream: its bytes, length and field offset.
struct TextObject {
  // Points into the staff's stream and owns nothing, so it is valid only while that stream stays
  // in place.
  const std::uint8_t* bytes = nullptr;
  int length = 0;
  int fields = 0;  // offset of the first field
  int subKind = 0;
  // Field byte i (from the first field), or 0 when it lies outside the object.
  std::uint8_t At(int i) const { return fields + i < length && i >= 0 ? bytes[fields + i] : 0; }
  // True when the first `count` field bytes all lie inside the object. Drawers whose fields must
  // not default to 0 ask this first.
  bool Has(int count) const { return fields + count <= length; }
  // Low byte first: the bytes 0x2C 0x01 give 300. A byte beyond the object counts as 0.
  int Word(int i) const { return At(i) | At(i + 1) << 8; }
};

// Fills `object` only on success. The kind in the low three bits is not checked here, so the
// caller must already know that the offset holds a kind 7 object.
bool ReadTextObject(const StaffDrawContext& c, TextObject* object) {
  if (c.stream == nullptr || c.offset < 0 || c.offset >= c.streamLength) return false;
  const std::uint8_t* at = c.stream + c.offset;
  const int length = ScoreObjectLengthIn(at, static_cast<size_t>(c.streamLength - c.offset), c.version);
  if (length < 1 || length > c.streamLength - c.offset) return false;
  object->bytes = at;
  object->length = length;
  object->fields = TextFieldOffset(c.version);
  // The upper five bits are the sub-kind: a first byte of 0x2F is kind 7, sub-kind 5.
  object->subKind = at[0] >> 3;
  return true;
}

// The characters from field byte `from` to the object's end, terminated (8-bit before version 3).
void ReadText(const StaffDrawContext& c, const TextObject& object, int from, TCHAR* out) {
  const size_t step = c.version >= 3 ? 2 : 1;
  ByteReader units(object.bytes, static_cast<size_t>(object.length));
  units.Skip(object.fields + from);
  int n = 0;
  // Ends at a zero unit, at the object's end or after 255 units, which leaves room for the
  // terminator. A lone last byte of a two-byte text is not read.
  while (units.ok() && units.remaining() >= step && n < kTextUnits - 1) {
    const auto unit = static_cast<TCHAR>(units.Unsigned(step));
    if (unit == 0) break;
    out[n++] = unit;
  }
  out[n] = 0;
}

// Page pixels to document units, as the staff renderer walks the page.
double DocumentScale() {
  // The measured page scale wins, then the general unit scale. With neither set, 300 pixels make
  // 254 units.
  if (g_ScoreMetrics.pixelToDocument > 0) return g_ScoreMetrics.pixelToDocument;
  return g_ScoreMetrics.unitScale > 0 ? g_ScoreMetrics.unitScale : 254.0 / 300;
}

// The width of a text in a style at the view scale 1, in document units (also while measuring).
double MeasureText(const TCHAR* text, int styleIndex) {
  // An empty text returns before the font is touched. In every other case the style's font stays
  // selected afterwards.
  if (text == nullptr || text[0] == 0) return 0;
  const TextStyle style = GetTextStyle(styleIndex);
  Font_SetFont(style.family, style.flags, style.size);
  // While printing the font is set at the text scale's larger size; the width is not.
  return Font_StringWidth(text) / static_cast<double>(GetTextScale());
}

void DrawText(const TCHAR* text, int colour, int style, double x, double baseline) {
  DrawRichText(text, colour, style, nullptr, true, false, x, baseline, true, -1);
}

// "Show attachment": a thin grey line from the staff's middle line at x to the object.
void DrawAttachment(const StaffDrawContext& c, double x, double toX, double toY) {
  if (!g_ScoreViewOptions.attachment || !c.selected || c.printing || !StaffMusicVisible(c)) return;
  SelectScoreColour(2);
  ScoreLine(x, StaffMiddleY(c), toX, toY, 0.4);
  // Puts the object's colour back, because the callers go on drawing after the line.
  SelectScoreColour(c.colour);
}

bool IsEastAsian(const TCHAR* text) {
  for (const TCHAR* p = text; *p; ++p) {
    const unsigned u = *p;
    // CJK ideographs, their extension A, Hangul syllables and Yi. One such character is enough to
    // decide for the whole text.
    if ((u >= 0x4E00 && u <= 0x9FFF) || (u >= 0x3400 && u <= 0x4DBF) || (u >= 0xAC00 && u <= 0xD7A3) ||
        (u >= 0xA000 && u <= 0xA4CF))
      return true;
  }
  return false;
}

// ---- Staff start ----

void DrawStaffStart(StaffDrawContext& c, const TextObject& object, TextObjectResult* result) {
  const double scale = PagePositionScale();
  const double x = object.Word(0) * scale;
  // Stored positions count down the page while drawing counts y upwards, hence the minus: a stored
  // 300 at scale 0.5 becomes -150.
  const double top = -object.Word(2) * scale;
  const PageLayout* layout = c.layout;
  double length = 0;
  if (c.hasLayout && layout != nullptr && c.row >= 0 && c.row < layout->staffEntryCount) {
    // The furthest right end of this row and every following row of its group, so that grouped
    // staves end together.
    for (int r = c.row; r < layout->staffEntryCount && r < kPageMaxStaffEntries; ++r) {
      // Word 5 identifies the group. The rows of a group are taken as consecutive, so the first
      // differing value ends the search.
      if (r > c.row && layout->staffEntries[r].words[5] != layout->staffEntries[c.row].words[5]) break;
      // Word 2 is a right end in page pixels. It is converted first and then measured from this
      // staff's own x, so staves with different left ends still finish at the same place.
      length = std::max(length, layout->staffEntries[r].words[2] * DocumentScale() - x);
    }
  } else {
    const double pageWidth = layout != nullptr && layout->pageWidth > 0 ? layout->pageWidth * DocumentScale()
                                                                        : g_ScoreViewFacts.pageWidth;
    // Without a layout entry for the row the staff runs to 40 units before the page's right edge.
    length = pageWidth - 40 - x;
  }
  length = std::max(0.0, length);
  c.penX = x + 8;
  // A placeholder box outside the page: the staff start still takes its object number, which keeps
  // boxes and objects in step.
  AddObjectBox(-50, -49, 0, 0, c.row, c.slot, c.offset);
  result->staffStart = true;
  result->staffX = x;
  result->staffTop = top;
  result->staffLength = length;
  // Slot 0 and base staves have no lines. The result is already filled in at this point, so the
  // renderer learns of the staff start and does not draw default lines for it.
  const bool lineLess = c.slot == 0 || (c.slot > 0 && c.slot < kScoreStreamCount &&
                                        g_ScoreDocument.descriptors[c.slot].baseStaff != 0);
  result->hasLines = !lineLess;
  StaffWalkMemory& memory = *c.memory;
  if (lineLess) return;
  // Staves with fewer than four lines are spread to twice the spacing: three lines then span 4u,
  // the same height as five lines at the normal spacing.
  const double spacing = c.lines < 4 ? 2 * c.u : c.u;
  const double bottom = top - (c.lines - 1) * spacing;
  const bool furniture = c.drawFurniture && c.rowDrawn;
  SelectScoreColour(c.defaultColour);
  // Joins this staff to the last one with lines in the same system. Staves without lines return
  // before updating the memory, so the stroke passes across them.
  if (furniture && !c.firstStaffOfSystem && memory.lastStaffSystem == c.system)
    ScoreLine(x, memory.lastStaffBottom, x, top, GetThinBarlineWidth());
  if (furniture && c.firstStaffOfSystem) {
    const int bar = CountBarNumber(c.slot, c.offset);
    // Bar numbers appear only at the first staff of a system, and bar 1 is left unnumbered.
    if (bar >= 2) {
      TCHAR text[16];
      char narrow[16];
      std::snprintf(narrow, sizeof narrow, "%d", bar);
      int n = 0;
      for (; narrow[n]; ++n) text[n] = static_cast<TCHAR>(narrow[n]);
      text[n] = 0;
      DrawText(text, c.defaultColour, kBarNumberStyle, x, top + 14);
    }
  }
  if (furniture)
    for (int line = 0; line < c.lines; ++line)
      ScoreLine(x, top - line * spacing, x + length, top - line * spacing, 0.4);
  SelectScoreColour(c.colour);
  // Kept even when nothing was drawn in this pass. The system number stored with it stops the next
  // system's staves from joining to this bottom.
  memory.lastStaffBottom = bottom;
  memory.lastStaffSystem = c.system;
}

// ---- Page texts ----

void DrawPageText(StaffDrawContext& c, const TextObject& object, TextObjectResult* result) {
  TCHAR text[kTextUnits];
  // The text follows the two position words, hence field byte 4.
  ReadText(c, object, 4, text);
  const double scale = PagePositionScale();
  const double x = object.Word(0) * scale, storedY = -object.Word(2) * scale;
  const double baseline = storedY - 13;
  const int style = TextStyleForKind(object.subKind, false);
  // An object under the pointer is shown in colour 7 unless it is selected, since the selection
  // colour takes precedence.
  const int colour = c.hovered && !c.selected ? 7 : c.colour;
  if (c.drawFurniture && c.rowDrawn) DrawText(text, colour, style, x, baseline);
  const double width = MeasureText(text, style);
  RecordBox(c, x, x + width, storedY, baseline - 3);
  result->pageText = true;
  result->left = x;
  result->right = x + width;
  result->measuredWidth = width;
  // Counted from the start of the stream, not of the object, because the caller addresses the x
  // word through the stream.
  result->xFieldOffset = c.offset + object.fields;
}

// ---- Segno and coda ----

void DrawSign(StaffDrawContext& c, const TextObject& object) {
  TCHAR text[kTextUnits];
  ReadText(c, object, 2, text);
  const double offsetScale = OffsetPositionScale();
  const double px = c.x + SignMagnitude8ToInt(object.At(0)) * offsetScale;
  const double py = StaffMiddleY(c) + SignMagnitude8ToInt(object.At(1)) * offsetScale;
  const double baseline = py - 18;
  const bool coda = object.subKind == kTextCoda;
  // A coda always shows its sign; a segno does so only when it has no text, which otherwise
  // replaces the sign.
  const bool sign = coda || text[0] == 0;
  const double signWidth = coda ? 25 : 20;
  const int style = TextStyleForKind(object.subKind, false);
  DrawAttachment(c, c.x, px, py);
  double left = px, right = px;
  if (StaffMusicVisible(c) && sign) PlotGlyph(coda ? "coda" : "segno", 0, -1, px, baseline);
  if (sign) right = px + signWidth;
  if (text[0] != 0) {
    if (coda && text[0] == u'T' && text[1] == u'o') {
      // "To Coda": left of the sign, ending 2 units before it.
      Font_SetFont(u"Times", 0, 11);
      const double width = Font_StringWidth(text) / static_cast<double>(GetTextScale());
      // The text grows to the left and the right end stays at the sign: with px 100 and a width of
      // 30 it starts at 68, and the box still ends at 125.
      left = px - 2 - width;
      if (StaffMusicVisible(c)) DrawText(text, c.colour, style, left, baseline);
    } else {
      // Other coda texts follow the sign by 2 units: with px 100 the text starts at 127. A segno
      // text stands at the stored position itself.
      const double at = sign ? right + 2 : px;
      if (StaffMusicVisible(c)) DrawText(text, c.colour, style, at, baseline);
      right = at + MeasureText(text, style);
    }
  }
  RecordBox(c, left, right, baseline + 13, baseline - 3);
  // The pen only moves forward; a sign placed far to the left must not pull it back over music
  // already laid out.
  c.penX = std::max(c.penX, right);
}

// ---- Repeat ending ----

void DrawRepeatEndingStart(StaffDrawContext& c, const TextObject& object) {
  TCHAR text[kTextUnits];
  ReadText(c, object, 3, text);
  const double y = StaffMiddleY(c) + SignMagnitude8ToInt(object.At(1)) * OffsetPositionScale();
  // After a staff start the ending begins four line spacings further in; after an ordinary barline
  // it begins at the barline.
  const double hookX = c.lastBarlineX + (c.lastBarlineIsStaffStart ? 4 * c.s : 0);
  const int style = TextStyleForKind(kTextRepeatEnding, false);
  if (StaffMusicVisible(c)) {
    SelectScoreColour(c.colour);
    ScoreLine(hookX, y, hookX, y - 12, 0.4);
    DrawText(text, c.colour, style, hookX + 2, y - 10);
  }
  // At least 40 units wide, so that an ending with little or no text keeps a usable box.
  const double right = std::max(hookX + 2 + MeasureText(text, style), hookX + 40);
  RecordBox(c, hookX, right, y, y - 12);
  // Only the opening hook and text are drawn here. The horizontal line is added bar by bar in
  // `ContinueRepeatEnding`, which uses this y, colour and bar count (field byte 2). A new ending
  // replaces one still open on the slot.
  if (c.slot >= 0 && c.slot < kMaxStaffSlots)
    c.memory->endings[c.slot] = OpenEnding{object.At(2), y, c.colour};
}

// ---- Chord items ----

void DrawChordItem(StaffDrawContext& c, const TextObject& object) {
  const int payload = ChordText_PayloadOffsetFor(object.bytes, c.version);
  // The chord data takes five bytes from the payload offset. If they do not all fit, nothing is
  // drawn but the object keeps its number.
  if (payload == 0 || payload + 5 > object.length) {
    RecordEmptyBox(c);
    return;
  }
  const double offsetScale = OffsetPositionScale();
  const double x = c.x + SignMagnitude8ToInt(object.At(0)) * offsetScale;
  // The vertical offset is subtracted here, so a positive value moves the item down, unlike in
  // signs and staff texts, where it moves up.
  const double top = StaffMiddleY(c) - SignMagnitude8ToInt(object.At(1)) * offsetScale;
  const bool grid = ChordText_ShowsDiagram(object.bytes, c.version),
             symbol = ChordText_ShowsSymbol(object.bytes, c.version);
  const double stringGap = c.s / 1.2, fretGap = c.s / 1.4;
  // Six strings leave five gaps: at a line spacing of 6 the strings stand 5 apart and the grid is
  // 25 wide.
  const double width = 5 * stringGap, height = 5 * fretGap;
  double left = x, right = x, high = top, low = top;
  DrawAttachment(c, c.x, x, top);
  SelectScoreColour(c.colour);
  if (grid) {
    std::uint8_t frame[7] = {};
    ChordText_GetFrets(object.bytes, frame, c.version);
    const double thickness = c.printing ? 0.7 : 1;
    if (StaffMusicVisible(c)) {
      for (int i = 0; i < 6; ++i) {
        ScoreFillRect(x + i * stringGap, top, thickness, -height);           // strings
        ScoreFillRect(x, top - i * fretGap, width + thickness, -thickness);  // frets, the nut on top
      }
      for (int string = 0; string < 6; ++string) {
        // Entry 0 of the frame is the number of the first fret shown; entries 1 to 6 belong to the
        // strings from left to right.
        const int value = frame[1 + string];
        const double sx = x + string * stringGap;
        if (value == 0) {
          ScoreDrawCircle(sx, top + fretGap / 2, fretGap / 3);
        } else if (value == 7) {
          const double d = fretGap / 3;
          ScoreLine(sx - d, top + fretGap / 2 - d, sx + d, top + fretGap / 2 + d, 0.4);
          ScoreLine(sx - d, top + fretGap / 2 + d, sx + d, top + fretGap / 2 - d, 0.4);
        } else if (value <= 6) {
          // Values 1 to 6 put the dot in the middle of a fret space: value 2 lies 1.5 fret gaps
          // below the nut. Open strings (0) and muted ones (7) are marked above the nut instead.
          ScoreFillCircle(sx, top - (value - 0.5) * fretGap, fretGap / 3);
        }
      }
      if (frame[0] > 0) {
        TCHAR text[16];
        char narrow[16];
        std::snprintf(narrow, sizeof narrow, "%dfr", frame[0]);
        int n = 0;
        for (; narrow[n]; ++n) text[n] = static_cast<TCHAR>(narrow[n]);
        text[n] = 0;
        DrawText(text, c.colour, kFretNumberStyle, x + width + 1, top - 7);
      }
    }
    // The 12 units beside the grid are kept whether or not a fret number is drawn, so the width
    // does not depend on it.
    right = x + width + 12;
    high = top + fretGap;
    low = top - height;
  }
  if (symbol) {
    const TCHAR* text = FormatChordSymbol(ChordText_GetRoot(object.bytes, c.version),
                                          ChordText_GetType(object.bytes, c.version),
                                          ChordText_GetBass(object.bytes, c.version));
    // Without a grid the chord-symbol style belongs to rows with the style word set.
    const bool rowStyled = c.hasLayout && RowStyleWordSet(c.layout, c.row);
    const int style =
        grid || rowStyled ? TextStyleForKind(kTextChordSymbol, false) : TextStyleForKind(kTextMisc, false);
    const double textWidth = MeasureText(text, style);
    // Centred over the grid, so a symbol wider than the grid sticks out on both sides; the minimum
    // and maximum below widen the box to match.
    const double tx = grid ? x + width / 2 - textWidth / 2 : x;
    // 2.5 fret gaps leave room for the circles and crosses, which reach less than one gap above
    // the nut.
    const double baseline = grid ? top + 2.5 * fretGap : top;
    if (StaffMusicVisible(c)) DrawText(text, c.colour, style, tx, baseline);
    left = std::min(left, tx);
    right = std::max(right, tx + textWidth);
    high = std::max(high, baseline + 13);
    low = std::min(low, baseline - 3);
  }
  RecordBox(c, left, right, high, low);
  c.penX = std::max(c.penX, right);
}

// ---- Staff texts ----

void DrawStaffText(StaffDrawContext& c, const TextObject& object) {
  TCHAR text[kTextUnits];
  ReadText(c, object, 2, text);
  const double offsetScale = OffsetPositionScale();
  const int yOffset = SignMagnitude8ToInt(object.At(1));
  const double x = c.x + SignMagnitude8ToInt(object.At(0)) * offsetScale;
  double y = StaffMiddleY(c) + yOffset * offsetScale;
  if (object.subKind == kTextLyric && yOffset < 0) y -= 1;
  int style = TextStyleForKind(object.subKind, false);
  // Must come before the measurement, since the box and the rehearsal frame use the width in the
  // final style.
  if (object.subKind == kTextExpression && IsEastAsian(text)) style = kEastAsianStyle;
  const double width = MeasureText(text, style);
  DrawAttachment(c, c.x, x, y);
  if (StaffMusicVisible(c)) {
    DrawText(text, c.colour, style, x, y);
    if (object.subKind == kTextRehearsal) {
      SelectScoreColour(c.colour);
      // The frame runs from 6 units left of the text to 2 units right of it, and from y + 19 down
      // to y - 7. The recorded box covers the text only.
      ScoreDrawRect(x - 6, y + 19, width + 8, -26);
    }
  }
  RecordBox(c, x, x + width, y + 13, y - 3);
}

}  // namespace

// Clears the result first, so its flags hold only for staff starts and page texts. An object that
// cannot be read, or has an unknown sub-kind, still records an empty box, because boxes are looked
// up by object number.
void DrawTextObject(StaffDrawContext& c, TextObjectResult* result) {
  *result = TextObjectResult{};
  TextObject object;
  if (!ReadTextObject(c, &object)) {
    RecordEmptyBox(c);
    return;
  }
  switch (object.subKind) {
    case kTextStaffOrigin:
      if (object.Has(4))
        DrawStaffStart(c, object, result);
      else
        RecordEmptyBox(c);
      break;
    case kTextTitle:
    case kTextComposer:
    case kTextLyricist:
    case kTextCopyright:
    case kTextGeneral:
    case kTextPageNumber:
    case kTextSubtitle:
      if (object.Has(4))
        DrawPageText(c, object, result);
      else
        RecordEmptyBox(c);
      break;
    case kTextCoda:
    case kTextSegno:
      DrawSign(c, object);
      break;
    case kTextRepeatEnding:
      DrawRepeatEndingStart(c, object);
      break;
    case kTextChordSymbol:
      DrawChordItem(c, object);
      break;
    case kTextFingering:
      // Only remembered here, since its place depends on the chord it belongs to;
      // `DrawPendingFingering` draws it. The box number has to be taken before the empty box is
      // recorded, as that box uses it up. A second fingering before the drawing replaces the
      // first.
      c.memory->fingering = PendingFingering{c.offset, c.slot, c.objectNumber, NextBoxNumber(), c.colour};
      RecordEmptyBox(c);
      break;
    case kTextCrescendo:
    case kTextDiminuendo:
      RegisterHairpin(c, object.subKind, object.bytes + object.fields, object.length - object.fields);
      break;
    case kTextMisc:
    case kTextLyric:
    case kTextRehearsal:
    case kTextExpression:
    case kTextTechnique:
    case kTextTempo:
    case kTextNote:
      DrawStaffText(c, object);
      break;
    default:
      RecordEmptyBox(c);
      break;
  }
}

// Draws one bar's length of the running ending. With two bars left, the first call draws up to x;
// the second stops one line spacing short, adds the closing hook and leaves the count at 0, after
// which further calls do nothing.
void ContinueRepeatEnding(StaffDrawContext& c, double previousX, double x, bool single) {
  if (c.slot < 0 || c.slot >= kMaxStaffSlots) return;
  OpenEnding& ending = c.memory->endings[c.slot];
  if (ending.barsLeft <= 0) return;
  const bool last = ending.barsLeft == 1;
  const double from = c.lastBarlineIsStaffStart ? c.staffLeft + 4 * c.s : previousX;
  const double to = last ? x - c.s : x;
  if (StaffMusicVisible(c)) {
    SelectScoreColour(ending.colour);
    ScoreLine(from, ending.y, to, ending.y, 0.4);
    // With `single` set, the last bar ends without the closing hook.
    if (last && !single) ScoreLine(to, ending.y, to, ending.y - 12, 0.4);
    SelectScoreColour(c.colour);
  }
  // Counted down even when the music is not visible, so the ending closes at the same bar in each
  // case.
  --ending.barsLeft;
}

void DrawPendingFingering(StaffDrawContext& c, double chordX, double edgeY, bool above) {
  PendingFingering& pending = c.memory->fingering;
  // A fingering of another staff is left pending, not dropped.
  if (pending.offset < 0 || pending.slot != c.slot) return;
  // `ReadTextObject` reads at the context's offset, so the context is pointed at the fingering for
  // a moment and then restored whole on both paths.
  const StaffDrawContext saved = c;
  c.offset = pending.offset;
  TextObject object;
  if (!ReadTextObject(c, &object) || object.subKind != kTextFingering) {
    c = saved;
    pending = PendingFingering{};
    return;
  }
  c = saved;
  // The first digit starts just off the chord's edge and the rest stack away from it: with the
  // edge at 20, they stand at 24, 34 and so on above, or at 6, -4 and so on below.
  double y = edgeY + (above ? 4 : -14);
  const double x = chordX + 2;
  double top = y, bottom = y;
  // Two digits per byte, low half first: 0x21 gives 1, then 2. At most five bytes are read, fewer
  // if the object ends sooner.
  for (int digit = 0; digit < 10 && object.Has(digit / 2 + 1); ++digit) {
    const int value = digit % 2 == 0 ? object.At(digit / 2) & 0x0F : object.At(digit / 2) >> 4;
    // An empty half is skipped without moving y, so it leaves no gap in the stack.
    if (value == 0) continue;
    // Values from 10 to 15 become two characters: 12 gives "12". Smaller ones have a zero in
    // second place, which ends the text.
    const TCHAR text[3] = {static_cast<TCHAR>(value >= 10 ? u'1' : u'0' + value),
                           static_cast<TCHAR>(value >= 10 ? u'0' + value - 10 : 0), 0};
    if (StaffMusicVisible(c)) DrawText(text, pending.colour, kFingeringStyle, x, y);
    top = std::max(top, y + 10), bottom = std::min(bottom, y);
    y += above ? 10 : -10;
  }
  // Replaces the empty box recorded when the fingering was met, so the box belongs to the
  // fingering and not to the chord. Boxes count y downwards, hence the changed signs.
  SetObjectBox(static_cast<int>(x), static_cast<int>(x + 8), static_cast<int>(-top),
               static_cast<int>(-bottom), c.row, pending.boxNumber);
  // Cleared so that the next chord on the staff does not draw the same fingering again.
  pending = PendingFingering{};
}
