// The room and outline reach of the objects attached to a notation part.
#include "scorebuild/attached_objects.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/drawing/drawing.h"
#include "platform/drawing/font_layer.h"
#include "platform/files/byte_reader.h"
#include "render/text_styles.h"
#include "score/pages/score_pages.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/score_object.h"
#include "score/theory/chord_symbols.h"
#include "scorebuild/scorebuild_globals.h"

namespace {

// Symbol sub-kinds.
constexpr int kSymbolSlur = 1;
// A symbol's sub-kind is the upper five bits of its first byte (object[0] >> 3).
constexpr int kSymbolSegnoCoda = 10;
constexpr int kSymbolOrnament = 12;

constexpr double kMarkWidth = 3.6;  // ornaments, segno and coda signs, fingerings (mm)
constexpr double kMarkReach = 2.4;  // their reach beyond the item (mm)
constexpr double kFingeringBase = 2.2;
constexpr double kChordSymbolSpan = 10.0;

// Sizes read from the page, driver and document globals once per call, so that all objects of one
// item are measured alike.
struct Measure {
  int32_t resolution;
  double staff;  // staff height of the layout (mm)
  double scale;  // staff height against the reference staff height
  double clampY;

  // Pixels of `mm` millimetres, unrounded.
  double P(double mm) const { return mm * resolution / 25.4; }
  int32_t Pixels(double mm) const { return static_cast<int32_t>(P(mm) + 0.5); }
};

Measure MeasureOf() {
  Measure m;
  m.resolution = g_PageLayout.resolution > 0 ? g_PageLayout.resolution : kCreateResolution;
  m.staff = g_ScoreBuildDriver.staffHeight;
  // The document's staff height is divided by ten to compare with the driver's: 70 against 7 gives
  // a scale of 1 and a y limit of 49. Without a document height the scale is 1 and the limit
  // follows the driver's height.
  const double reference = g_ScoreDocument.staffHeight / 10.0;
  m.scale = reference > 0 ? m.staff / reference : 1.0;
  m.clampY = 7 * (reference > 0 ? reference : m.staff);
  return m;
}

// Layout millimetres of a page x (the inverse of the layout's pixel conversion).
double LayoutOfPixel(int16_t pixel, int32_t resolution) {
  // The scaling leaves the page offset fixed, with a staff height of 8 as factor 1. At height 4
  // and offset 100, pixel 150 goes back to (150 - 100) / 0.5 + 100 = 200 before it becomes
  // millimetres.
  const double origin = g_PageLayout.offsetX;
  const double factor = g_ScoreBuildDriver.staffHeight * 0.75 / 6;
  return ((pixel - origin) / (factor > 0 ? factor : 1) + origin) * 25.4 / resolution;
}

// Limits the value before the cast, since converting an out-of-range double to int16_t is
// undefined; a fraction is cut toward zero.
int16_t Clamp16(double value) { return static_cast<int16_t>(std::clamp(value, -32768.0, 32767.0)); }

// Working state of one PlaceAttachedObjects call. It refers to the caller's part and item, so it
// must not outlive them; `room` ends as the largest need found, not as a sum.
struct Walk {
  const TLNotationPart& part;
  ScoreBuildState* state;
  int32_t t, s;
  const AttachedItem& item;
  Measure m;
  int32_t version;
  double room = 0;

  void Above(double x1, double x2, double extent) {
    AddOutlineEntry(state->outlineAbove[t][s], &state->outlineAboveCount[t][s], Clamp16(x1), Clamp16(x2),
                    static_cast<int32_t>(std::clamp(extent, -1e9, 1e9)));
  }
  void Below(double x1, double x2, double extent) {
    AddOutlineEntry(state->outlineBelow[t][s], &state->outlineBelowCount[t][s], Clamp16(x1), Clamp16(x2),
                    static_cast<int32_t>(std::clamp(extent, -1e9, 1e9)));
  }
  // The room a text of `width` pixels at x offset `x` (half mm) needs after the item.
  void Room(int32_t width, int32_t x) {
    // The item's own width is taken off, since the text starts from its left edge. At resolution
    // 254, a 60 pixel text on a 20 pixel item leaves 40 pixels or 4 mm, and x = 2 adds 1 mm.
    room = std::max(room, (width + item.left - item.right) * 25.4 / m.resolution + x * 0.5);
  }

  void Slur(const uint8_t* object, int32_t offset) {
    const uint32_t span = static_cast<uint32_t>(SymbolSpan(object)) * 8;
    uint32_t own = part.valueCode <= 12 ? 8u << part.valueCode : 0;
    // Each dot adds half of the addition before it: value code 3 is 64, and two dots make it 64 +
    // 32 + 16 = 112.
    for (uint32_t add = own / 2, d = 0; d < part.dots && add > 0; ++d, add /= 2) own += add;
    SlurSlot* slot = nullptr;
    for (SlurSlot& candidate : state->slurs[t][s][item.voice]) {
      if (candidate.inUse == 0) {
        slot = &candidate;
        break;
      }
    }
    if (slot == nullptr) return;  // five slurs are open already
    *slot = SlurSlot{1, static_cast<int32_t>(std::min<uint32_t>(own + span, 0x7FFFFFFF)), kNoOutlineEntry, 0};
    float offsets[2];
    // The slot is already taken here, so a slur without a hint still holds one, with no outline
    // entry linked to it.
    if (!LookupPlacementHint(item.hints, part.data, offset, offsets)) return;
    const double centre = std::round((item.left + item.right) / 2.0 + 3.25);
    const auto reach = [&](float value) {
      return std::floor(m.P(0.3) - m.staff / 2 + m.scale * m.P(std::fabs(value)) + 0.5);
    };
    if (offsets[0] < 0) {
      const int32_t before = state->outlineAboveCount[t][s];
      Above(centre, centre + 3, reach(offsets[0]));
      // A grown count shows that the entry was stored, and the old count is then its index.
      // Otherwise the slot stays unlinked.
      if (state->outlineAboveCount[t][s] > before) {
        slot->outlineEntry = static_cast<uint16_t>(before);
        slot->above = 1;
      }
    }
    // Both offsets may apply to one slur; the slot can link one entry, so the one below then
    // replaces the one above.
    if (offsets[1] > 0) {
      const int32_t before = state->outlineBelowCount[t][s];
      Below(centre, centre + 3, reach(offsets[1]));
      if (state->outlineBelowCount[t][s] > before) {
        slot->outlineEntry = static_cast<uint16_t>(before);
        slot->above = 0;
      }
    }
  }

  // Reads the x and y offsets at `f`, applies the limits; false when the object is too short.
  bool Offsets(const uint8_t* object, int length, int f, double leftLimit, bool lyric, int32_t* x,
               int32_t* y) {
    if (length < f + 2) return false;
    *x = SignMagnitude8ToInt(object[f]);
    *y = SignMagnitude8ToInt(object[f + 1]);
    *y = static_cast<int32_t>(std::clamp<double>(*y, -m.clampY, m.clampY));
    *x = std::max<int32_t>(*x, static_cast<int32_t>(std::ceil(leftLimit)));
    // A lyric may not start left of its item, even where the column would allow it.
    if (lyric) *x = std::max(*x, 0);
    return true;
  }

  // A y of 1 or more is above the staff and anything lower is below it, the opposite sign to
  // Hairpin. The reach grows with the distance on either side.
  void TextEntry(double x1, double x2, int32_t y, double aboveBase) {
    if (y < 1) {
      Below(x1, x2, std::floor(m.P(-2) - m.staff / 2 - m.scale * m.P(y / 2.0) + 0.5));
    } else {
      Above(x1, x2, std::floor(aboveBase + m.scale * m.P(y / 2.0) - m.staff / 2 + 0.5));
    }
  }

  void Hairpin(const uint8_t* object, int length, int f) {
    // The fields take five bytes: start (2), y (1) and span (2), read in that order. Start, y and
    // span count half millimetres.
    if (length < f + 5) return;
    ByteReader fields(object + f, 5);
    const int32_t start = SignMagnitude16ToInt(fields.U16());
    const int32_t y = SignMagnitude8ToInt(fields.U8());
    const int32_t span = SignMagnitude16ToInt(fields.U16());
    const double x1 = item.left + m.P(start / 2.0);
    const double end = x1 + m.P(span / 2.0);
    const double lineEnd = LayoutToPixel(item.lineEnd + kHairpinEndGap);
    const double x2 = std::min(end, lineEnd);
    const bool above = y < 0;
    // The sign of y is turned on the upper side, so y = -6 above and y = 6 below reach equally
    // far.
    const double extent = above ? m.P(-1.9) - m.staff / 2 - m.scale * m.P(y / 2.0)
                                : m.P(-1.9) + m.scale * m.P(y / 2.0) - m.staff / 2;
    if (above) {
      Above(x1, x2, extent);
    } else {
      Below(x1, x2, extent);
    }
    // The rest is counted from the hairpin's own start when that lies past the line's end. With
    // the end at 1100 and the line's end at 1000, a start at 900 carries 100 pixels and a start at
    // 1050 carries 50.
    if (end > lineEnd) Carry(end - std::max(x1, lineEnd), above, extent);
  }

  // A hairpin running past the line's end goes on in the next system (while a pending slot of
  // the staff is free).
  void Carry(double remaining, bool above, double extent) {
    const int32_t reach = static_cast<int32_t>(std::clamp(extent, -1e9, 1e9));
    // A rest shorter than one pixel is dropped, and so is one whose reach is not positive.
    if (reach <= 0 || remaining < 1) return;
    for (PendingHairpin& pending : state->pendingHairpins[t][s]) {
      if (pending.inUse != 0) continue;
      pending = PendingHairpin{1, static_cast<uint8_t>(above ? 1 : 0),
                               static_cast<int32_t>(std::min(remaining, 1e9)), reach};
      return;
    }
  }

  // False when the call ends (a text of a hidden staff in mode 2).
  bool Text(const uint8_t* object, int length, int subKind, double leftLimit, int32_t mode) {
    const int f = TextFieldOffset(version);
    if (subKind == kTextFingering) {
      int32_t digits = 0;
      // Each byte holds two digits, a zero half meaning none, so at most ten are counted. Three
      // digits reach 3 * 2.4 + 2.2 = 9.4 mm beyond the item.
      for (int i = f; i < f + 5 && i < length; ++i)
        digits += ((object[i] & 0x0F) != 0) + ((object[i] >> 4) != 0);
      Above(item.left, item.left + m.P(kMarkWidth),
            m.P(digits * kMarkReach + kFingeringBase) + item.extentAbove);
      return true;
    }
    if (subKind == kTextCrescendo || subKind == kTextDiminuendo) {
      Hairpin(object, length, f);
      return true;
    }
    const bool text = subKind == kTextMisc || subKind == kTextLyric || subKind == kTextRehearsal ||
                      subKind == kTextCoda || subKind == kTextSegno || subKind == kTextRepeatEnding ||
                      subKind == kTextExpression || subKind == kTextTechnique || subKind == kTextTempo;
    if (!text && subKind != kTextChordSymbol) return true;
    // Fingerings and hairpins have returned before this test, so they are placed on a hidden staff
    // too. Returning false stops the walk over the remaining objects.
    if (mode == 2 && state->hidden[t][s] != 0) {
      room = 0;
      return false;
    }
    // Done before the offsets are read, so even a text too short to place shows the staff.
    if (mode == 0) state->hidden[t][s] = 0;
    const bool lyric = subKind == kTextLyric;
    int32_t x = 0, y = 0;
    if (!Offsets(object, length, f, leftLimit, lyric, &x, &y)) return true;
    const double x1 = item.left + m.P(x / 2.0);
    if (subKind == kTextChordSymbol) {
      // A chord symbol that is not shown needs no room, but its outline entry is still added
      // below.
      if (ChordText_ShowsSymbol(object)) {
        const char16_t* name = FormatChordSymbol(ChordText_GetRoot(object), ChordText_GetType(object),
                                                 ChordText_GetBass(object));
        Room(ScoreTextWidthPixels(name, TextStyleForKind(kTextChordSymbol, false)), x);
      }
      TextEntry(x1, x1 + m.P(kChordSymbolSpan), y, 0);
      return true;
    }
    // A repeat ending has one more byte between its offsets and its words.
    const int at = f + 2 + (subKind == kTextRepeatEnding ? 1 : 0);
    const std::u16string words = ScoreTextUnits(object, length, at, version);
    if (lyric) Room(ScoreTextWidthPixels(words.c_str(), TextStyleForKind(kTextLyric, false)), x);
    // The outline takes 1 mm for each UTF-16 unit instead of a measured width: five units span 5
    // mm.
    TextEntry(x1, x1 + m.P(static_cast<double>(words.size())), y, m.P(-0.5));
    return true;
  }
};

}  // namespace

// Streams are compared by address, not by content, so a hint matches only while the part still
// uses the same buffer.
bool LookupPlacementHint(const PlacementHints* hints, const uint8_t* stream, int32_t offset,
                         float offsets[2]) {
  if (hints == nullptr || hints->entries == nullptr) return false;
  for (int32_t i = 0; i < hints->count; ++i) {
    const PlacementHint& hint = hints->entries[i];
    if (hint.stream == stream && hint.offset == offset) {
      offsets[0] = hint.first;
      offsets[1] = hint.second;
      return true;
    }
  }
  return false;
}

int32_t ScoreTextWidthPixels(const char16_t* text, int32_t style) {
  if (text == nullptr || text[0] == 0) return 0;
  const TextStyle face = GetTextStyle(style);
  const int32_t resolution = g_PageLayout.resolution > 0 ? g_PageLayout.resolution : kCreateResolution;
  // Measured at the page's pixel size: one point is resolution / 72 pixels.
  const double size = (face.size > 0 ? face.size : 12) * resolution / 72.0;
  // This changes the font layer's current font and does not restore it. The size is divided by the
  // text scale: 12 points at resolution 144 are 24 pixels, set as 12 when the scale is 2.
  Font_SetFont(face.family, face.flags, size / std::max(Font_GetTextScale(), 1));
  return Font_StringWidth(text);
}

double PlaceAttachedObjects(const TLNotationPart& part, ScoreBuildState* state, int32_t track, int32_t staff,
                            const AttachedItem& item, int32_t mode) {
  if (part.data == nullptr || part.dataLength == 0 || track < 0 || track >= kBuildTracks || staff < 0 ||
      staff >= kBuildStaves || item.voice < 0 || item.voice >= kBuildVoices) {
    return 0;
  }
  Walk walk{part, state, track, staff, item, MeasureOf(), g_ScoreStreamVersion};
  const double itemX = LayoutOfPixel(item.left, walk.m.resolution);
  // In half millimetres, like the x offsets. The 0.5 taken off makes the later ceil round to the
  // nearest step: a column 2 mm left of the item gives -4.5, then -4, so a text may start 2 mm to
  // the left.
  const double leftLimit = (item.columnX - itemX) * 2 - 0.5;
  bool go = true;
  ForEachScoreObject(part.data, part.dataLength, walk.version, item.startOffset,
                     [&](size_t offset, const uint8_t* object, int length) {
                       const ScoreObjectKind kind = ScoreObjectKindOf(object[0]);
                       const int subKind = object[0] >> 3;
                       if (kind == ScoreObjectKind::kSymbol && length >= 3) {
                         if (subKind == kSymbolOrnament || subKind == kSymbolSegnoCoda) {
                           walk.Above(item.left, item.left + walk.m.P(kMarkWidth),
                                      item.extentAbove + walk.m.P(kMarkReach));
                         } else if (subKind == kSymbolSlur) {
                           walk.Slur(object, static_cast<int32_t>(offset));
                         }
                       } else if (kind == ScoreObjectKind::kText) {
                         go = walk.Text(object, length, subKind, leftLimit, mode);
                       }
                       return go;
                     });
  // A stopped walk gives no room, but outline entries and slur slots added before the stop remain.
  return go ? walk.room : 0;
}
