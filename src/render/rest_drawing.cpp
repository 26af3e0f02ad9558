// Rest drawing: plain rests with dots and fermata, multi-bar rests, and their boxes.
#include "render/rest_drawing.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/text/text.h"
#include "render/notation_glyphs.h"
#include "render/page_walk.h"
#include "render/render_globals.h"
#include "render/score_draw_state.h"
#include "render/spanner_collection.h"
#include "render/text_styles.h"
#include "score/pages/score_pages.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/score_object.h"
#include "score/view/score_view.h"

namespace {

// Draws one rest from its stream bytes and leaves the page walk ready for the next object.
// DrawRestObject sends multi-bar rests to DrawMultiBarRest and handles plain ones itself; where
// chords of other voices matter, OtherVoicesInBar scans the bar and RestVerticalOffset turns its
// result into a shift. Both paths then record a box, reset the walk's "previous" fields that a
// following object reads, and pass the duration to FeedSpanners. A rest that must not show still
// runs through these steps with g_ScoreDraw.measuring set, so the layout stays the same.
constexpr int kCountTextStyle = 5;

// Tells the rest's voice's tuplet counter and open spanners about the rest.
void FeedSpanners(PageWalk* walk, double x, double y, int voice, int tupletTicks, int spannerTicks) {
  SyncDrawContext(walk);
  SpanRest span;
  span.x = x;
  span.y = y;
  span.voice = voice;
  span.tupletTicks = tupletTicks;
  span.spannerTicks = spannerTicks;
  AdvanceSpannersAtRest(walk->draw, span);
}

void DrawMultiBarRest(PageWalk* walk, const std::uint8_t* rest) {
  const StaffMeasures& staff = walk->staff;
  const double s = staff.s;
  // The count has ten bits, the low four in the first byte: bytes 0x28, 0x01 give (1 << 4) | 2 =
  // 18.
  const int count = ((rest[1] & 0x3F) << 4) | (rest[0] >> 4);
  const double middle = staff.top - staff.height / 2;
  const double lineAbove = middle + s;
  const double x = walk->objectX;
  SelectScoreColour(walk->colour);
  double left = x, right = x;
  if (count >= 2) {
    // The bar reaches back to the previous object or the staff's left end, within 8 to 60 units: a
    // gap of 30 gives 30, a gap of 5 gives 8.
    const double w = std::max(8.0, std::min(60.0, x - std::max(walk->previousObjectX, staff.left)));
    // A row with its style word set draws the bar twice as wide, its right end w past x.
    const bool wide = RowStyleWordSet(walk->layout, staff.row);
    left = x - w;
    right = wide ? x + w : x;
    ScoreFillRect(left, lineAbove, 1, -2 * s);
    ScoreFillRect(right, lineAbove, 1, -2 * s);
    // Whole-number division: s = 6 gives 12 / 3 = 4, s = 4 gives 8 / 3 = 2. The bar is centred on
    // the staff's middle.
    const double barHeight = static_cast<int>(2 * s) / 3;
    ScoreFillRect(left, middle + barHeight / 2, right - left, -barHeight);
    const std::string digits = std::to_string(count);
    const std::u16string text = Str_Utf8ToUtf16(digits);
    // Centres the number by allowing 10 units a digit, so "18" starts 10 units left of the bar's
    // centre.
    const double textX = (left + right) / 2 - 5.0 * static_cast<double>(digits.size());
    DrawStyledTextRun(text.c_str(), walk->colour, kCountTextStyle, false, false, false, textX,
                      -(lineAbove + s + 3), true, false, true);
    walk->penX = x + (wide ? w : w / 2) + 4 * s;
  } else if (count == 1) {
    left = x + 7;
    right = left + 9;
    // Beside chords of the other side's voices the bar rest of a voice moves clear of them, as a
    // whole rest of that voice does.
    const bool lowerRest = (rest[1] & 0x40) != 0;
    const OtherVoicesReach others =
        !staff.tab && staff.lines >= 5 ? OtherVoicesInBar(*walk, lowerRest) : OtherVoicesReach{};
    const std::uint8_t wholeRest[2] = {0x75, rest[1]};
    const double o = others.found ? RestVerticalOffset(wholeRest, s, false, false, 14, 14, others) : 0;
    PlotGlyph("sbrest", 0, -1, left, lineAbove - o);
    walk->penX = x + 15 + 4 * s;
  } else {
    walk->penX = x + 4 * s;
  }
  AddObjectBox(static_cast<int>(left), static_cast<int>(right + 1), static_cast<int>(-(lineAbove + s + 12)),
               static_cast<int>(-(lineAbove - 2 * s)), staff.row, staff.slot, walk->offset);
  walk->previousHigh = walk->previousLow = 14;
  walk->previousWasChord = false;
  // A multi-bar rest adds the bars' length (numerator << denominator code) to its voice's spanners.
  const int numerator = std::max(0, g_PageTimeSignature.numerator);
  const int code = std::clamp(g_PageTimeSignature.denominatorCode, 0, 7);
  FeedSpanners(walk, x + 3, lineAbove, rest[1] >> 6, 0, (numerator > 0 ? numerator : 4) << code);
}

}  // namespace

// Ticks are at least 8, so the divisions are exact: code 5 with two dots is 256 * 7 / 4 = 448.
// Codes outside 0-7 are clamped, and a dot count outside 1-3 adds nothing.
int RestTicks(int restCode, int dots) {
  const int ticks = 8 << std::clamp(restCode, 0, 7);
  switch (dots) {
    case 1:
      return ticks * 3 / 2;
    case 2:
      return ticks * 7 / 4;
    case 3:
      return ticks * 15 / 8;
    default:
      return ticks;
  }
}

namespace {

// The offset of an upper voice's rest of code `code` beside a chord whose highest head is `high`.
double UpperOffset(int code, int high, double s) {
  // The halving is done in integers, so the rest moves by whole line spacings: high 13 gives -3 /
  // 2 = -1, high 16 gives -3. The corrections below lift some codes further.
  double o = static_cast<double>((10 - high) / 2) * s;
  if (code <= 1) o -= 2 * s;
  if (code == 2 || code == 3 || code == 5) o -= s;
  return o;
}

}  // namespace

OtherVoicesReach OtherVoicesInBar(const PageWalk& walk, bool lowerRest) {
  OtherVoicesReach reach;
  if (walk.bytes == nullptr) return reach;
  // Objects vary in length, so the scan walks forward from the row's start and begins a new reach
  // at each bar line until it passes the rest.
  for (std::int32_t at = std::max(walk.rowStart, 0); at < walk.streamLength;) {
    const std::uint8_t* object = walk.bytes + at;
    if (IsLayoutMark(object[0])) break;  // the system's end
    const int length =
        ScoreObjectLengthIn(object, static_cast<size_t>(walk.streamLength - at), g_ScoreStreamVersion);
    if (length < 1 || length > walk.streamLength - at) break;
    if (IsBarLineObject(object[0])) {
      if (at > walk.offset) break;  // the rest's bar is over
      reach = OtherVoicesReach{};   // a bar before the rest's
    } else if (ScoreObjectKindOf(object[0]) == ScoreObjectKind::kChord && length >= 5) {
      const int voice = (object[4] >> 3) & 3;
      // The head count comes from the stream, so it is limited to the bytes that follow the
      // five-byte chord header.
      const int heads = std::min(object[0] >> 3, length - 5);
      if (((voice & 1) != 0) != lowerRest) {
        for (int i = 0; i < heads; ++i) {
          const int position = object[5 + i] & 0x1F;
          reach.found = true;
          reach.high = std::max(reach.high, position);
          reach.low = std::min(reach.low, position);
        }
      }
    }
    at += length;
  }
  return reach;
}

double RestVerticalOffset(const std::uint8_t* rest, double s, bool afterChord, bool previousCross,
                          int previousHigh, int previousLow, const OtherVoicesReach& others) {
  const bool lower = (rest[1] & 0x40) != 0;
  const int code = (rest[0] >> 4) & 7;
  if ((rest[0] & 0x80) == 0) {
    // With s = 6 and a lowest head at 14 the offset is (22 - 14) / 2 * 6 = 24; a head at 20 would
    // give 6, so the minimum of 12 applies.
    if (lower) return others.found ? std::max(2 * s, static_cast<double>((22 - others.low) / 2) * s) : 2 * s;
    // An upper rest never moves down here: code 5 over a highest head at 6 works out at 2 s - s =
    // +s, which becomes 0.
    return others.found ? std::min(0.0, UpperOffset(code, others.high, s)) : 0;
  }
  // Without a usable chord before it, 10 makes the distance term zero and leaves just the
  // correction for the rest's code.
  if (!lower) return UpperOffset(code, afterChord && !previousCross ? previousHigh : 10, s);
  return static_cast<double>((22 - previousLow) / 2) * s;
}

void DrawRestObject(PageWalk* walk, const std::uint8_t* rest) {
  if (rest[0] & 0x08) {
    // Laid out in every pass, drawn only in a pass that draws the music.
    const bool wasMeasuring = g_ScoreDraw.measuring;
    if (!walk->drawMusic || !walk->rowShown) g_ScoreDraw.measuring = 1;
    DrawMultiBarRest(walk, rest);
    g_ScoreDraw.measuring = wasMeasuring;
    return;
  }
  const StaffMeasures& staff = walk->staff;
  const double s = staff.s;
  const int code = (rest[0] >> 4) & 7;
  const int dots = rest[1] & 3;
  const bool hidden = (rest[1] & 0x20) != 0;
  const bool shares = (rest[0] & 0x80) != 0;
  const bool wasMeasuring = g_ScoreDraw.measuring;
  bool draw = walk->drawMusic && walk->rowShown && (!staff.tab || walk->tabRhythmShown);
  int colour = walk->colour;
  if (hidden) {
    // A hidden rest still shows while editing, in colour 3 unless selected, but voice colours
    // below replace that colour.
    if (g_ScoreDraw.printing || walk->performance || walk->shaded) draw = false;
    if (!walk->selected) colour = 3;
  }
  if (g_ScoreViewOptions.voiceColours && !walk->performance && !g_ScoreDraw.printing) {
    colour = (walk->selected ? 56 : 60) + (rest[1] >> 6);
  }
  // The object number is checked against kMaxObjectBoxes before it indexes itemValues; keep that
  // order.
  if (walk->performance && walk->layout != nullptr && walk->objectNumber < kMaxObjectBoxes &&
      walk->layout->itemValues[walk->objectNumber] == -1) {
    colour = 54;
  }
  if (!draw) g_ScoreDraw.measuring = 1;
  double x = shares ? walk->previousX : walk->objectX;
  const bool lowerRest = (rest[1] & 0x40) != 0;
  const OtherVoicesReach others =
      !shares && !staff.tab && staff.lines >= 5 ? OtherVoicesInBar(*walk, lowerRest) : OtherVoicesReach{};
  const double o = RestVerticalOffset(rest, s, walk->previousWasChord, walk->previousCross,
                                      walk->previousHigh, walk->previousLow, others);
  const double middle = staff.top - staff.height / 2;
  double y = middle - o;
  // On a two-line staff this rest sits one spacing below the top line, whatever offset was worked
  // out.
  if (code == 6 && staff.lines == 2) y = staff.top - s;
  // A whole rest hangs from the line above its place.
  if (code == 7) y = (staff.lines <= 3 ? staff.top : middle + s) - o;
  SelectScoreColour(colour);
  PlotGlyph(RestGlyph(code), 0, -1, x, y);
  double right = x + ScaleIntForStaffSize(kRestBoxWidths[code]);
  if (dots > 0) {
    const double dotY = y + s / 2;
    for (int i = 0; i < dots; ++i) {
      // With s = 6, normal size and code 5, the first dot is 9 + 1 + 0 = 10 units right of x, and
      // each further dot 4 more.
      const double dotX = x + std::floor(1.5 * s) + 1 + ScaleIntForStaffSize(kRestDotOffsets[code]) +
                          std::floor(i * (s / 2 + 1));
      PlotGlyph("dot", 0, -1, dotX, dotY);
      right = std::max(right, dotX + 2);
    }
  }
  // Glyph extents by code: the longer rests reach further down.
  const double top = y + (code <= 3 ? s : (code >= 6 ? s / 2 : 1.5 * s));
  const double bottom = y - (code <= 3 ? 2 * s : (code >= 6 ? s / 2 : 1.5 * s));
  double advance = 3 * s + (code <= 3 ? 2 * s : 0);
  if (((rest[1] >> 2) & 7) == 1) {
    const double fx = (x + x + advance) / 2 - 2;
    // The fermata clears both the staff and the rest, whichever reaches higher.
    const double fy = std::max(top, staff.top) + 3;
    PlotGlyph("fermatau", 0, -1, fx, fy);
  }
  // The caller's flag is put back before the box is recorded, so hiding a rest does not alter the
  // pass beyond its glyphs.
  g_ScoreDraw.measuring = wasMeasuring;
  // Box coordinates count downwards, hence the negated y values.
  AddObjectBox(static_cast<int>(x), static_cast<int>(std::ceil(right)), static_cast<int>(-top),
               static_cast<int>(-bottom), staff.row, staff.slot, walk->offset);
  if (!shares) walk->penX = x + advance;
  // References for a following rest or chord that shares this rest's time.
  if (shares) {
    // Turns the offset back into head positions, two to a line spacing, and widens the reach
    // already there: o = -2 s gives 16 + 4 = 20 for the high side.
    walk->previousHigh = std::max(16 - static_cast<int>(2 * o / s), walk->previousHigh);
    walk->previousLow = std::min(14 - static_cast<int>(2 * o / s), walk->previousLow);
  } else {
    walk->previousHigh = walk->previousLow = 14;
  }
  walk->previousCross = false;
  walk->previousWasChord = false;
  walk->previousX = x;
  // The spanner length is in eighths of a tick count: code 5 without dots passes 256 / 8 = 32.
  FeedSpanners(walk, x + 3, top, rest[1] >> 6, RestTimeValue(rest), RestTicks(code, dots) / 8);
}
