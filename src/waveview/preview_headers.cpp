// Row headers of the score preview and the off-screen note indicators.
#include "waveview/preview_headers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/drawing/drawing.h"
#include "platform/drawing/font_layer.h"
#include "platform/drawing/graphics_objects.h"
#include "platform/messages/messages.h"
#include "render/clef_glyphs.h"
#include "render/staff_names.h"
#include "render/staff_objects.h"
#include "score/files/score_file.h"
#include "score/staff/staff_abbreviation.h"
#include "song/note_helpers.h"
#include "song/song_globals.h"
#include "waveview/frequency_axis.h"
#include "waveview/preview_painter.h"
#include "waveview/waveview_globals.h"
#include "waveview/waveview_palette.h"
#include "waveview/waveview_rows.h"
#include "waveview/waveview_state.h"

// Draws the part of a score-preview row to the left of its time origin, and the arrows that tell
// how far away the nearest notes outside the view are. A staff header is laid out backwards: the
// key and time signatures are measured first, the left edge is found from the origin, and then the
// pieces are drawn from that edge. Most pieces are therefore functions that return their width and
// can measure without drawing. The header areas are shared state: staff headers store the
// signatures' positions in them, and the indicators store the indices of the notes their arrows
// stand for.
PreviewHeaderAreas g_PreviewHeaderAreas;

namespace {

// Offsets written in s follow the line spacing, and 4 * s is the height of a five-line staff.
// Plain numbers are fixed pixels and do not follow it.
constexpr int32_t s = kPreviewLineSpacing;

// Goes through unsigned char so that a byte above 127 is not sign-extended into a wrong character.
// Both callers pass formatted numbers.
std::u16string Narrow(const char* text) {
  std::u16string out;
  for (const char* c = text; *c != 0; ++c)
    out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*c)));
  return out;
}

// Measures in whichever font was set last, so a caller has to call Font_SetFont first.
int32_t TextWidth(const std::u16string& text) {
  Rect r{};
  Font_MeasureString(&r, text.c_str());
  return r.right - r.left;
}

// The largest number of accidentals, sharps or flats, on the tracks that are not in sequence
// display: keys of -5 and 3 give 5. Taking it over all these tracks gives every row the same key
// signature width, so the headers line up.
int32_t LargestKey() {
  int32_t largest = 0;
  for (uint32_t t = 0; t < g_TLTrackCount; ++t) {
    if ((g_TLTracks[t].flags & kTLTrackFlagSequence) != 0) continue;
    largest = std::max(largest, std::abs(static_cast<int32_t>(g_TLTracks[t].keySignature)));
  }
  return std::min(largest, 7);
}

// Returns null when the index names no track; callers then fall back to 4/4 or to plain digits.
const TLTrack* CurrentTrack() {
  if (g_TLCurrentTrack < 0 || static_cast<uint32_t>(g_TLCurrentTrack) >= g_TLTrackCount) return nullptr;
  return &g_TLTracks[g_TLCurrentTrack];
}

}  // namespace

int32_t DrawPreviewClef(const StaffClefRecord& record, int32_t x, int32_t staffTop, RGBColor colour,
                        bool measureOnly, const PreviewCanvas& canvas) {
  // The width is the same for every clef, so measuring needs nothing from the record.
  if (measureOnly) return 24;
  const int32_t topLine = staffTop + kPreviewTopLineOffset;
  // Clef types count from 1, the glyph lookup from 0.
  const int32_t kind = record.inEffect.type - 1;
  const char* name = nullptr;
  double gx, gy, x2, y2;
  int placement, lineOffset;
  // Only the glyph name and the line offset are used from these results; the height is worked out
  // from them below, in steps of the preview's own line spacing.
  GetClefGlyph(&name, &gx, &gy, &x2, &y2, &placement, &lineOffset, kind, x, topLine, topLine + 4 * s, s,
               false);
  const int32_t y = topLine + ClefLineBelowTop(name, lineOffset) * s;
  const double points = PreviewMusicFontSize(120.0 * s / 10);
  PreviewGlyph(canvas, colour, name, x, y, points);
  // Shifts 1 and 2 put an 8 above or below the staff, 3 and 4 a 15. The 15 starts one pixel
  // further left.
  switch (record.inEffect.shift) {
    case 1:
      PreviewGlyph(canvas, colour, "clefs8", x + 7, topLine - 10 + 10, points);
      break;
    case 2:
      PreviewGlyph(canvas, colour, "clefs8", x + 7, topLine + 4 * s + 12, points);
      break;
    case 3:
      PreviewGlyph(canvas, colour, "clefs15", x + 6, topLine - 10 + 10, points);
      break;
    case 4:
      PreviewGlyph(canvas, colour, "clefs15", x + 6, topLine + 4 * s + 12, points);
      break;
    default:
      break;
  }
  return 24;
}

// Picks the row of the accidental position tables. Code 12 stands for two different clefs, row 1
// on the upper staff and row 7 on the lower; codes 1 to 8 map to rows 0 to 7, and anything else
// uses row 1, so the index stays within 0 to 7.
int32_t KeySignatureRow(int32_t clefCode, int32_t staff) {
  if (clefCode == 12) return staff == 0 ? 1 : 7;
  if (clefCode >= 1 && clefCode <= 8) return clefCode - 1;
  return 1;
}

int32_t DrawPreviewKeySignature(const StaffClefRecord& record, int32_t key, int32_t staff, int32_t x,
                                int32_t staffTop, RGBColor colour, bool measureOnly,
                                const PreviewCanvas& canvas) {
  // The width comes from the largest key of all rows, not from this one: with a largest key of 4,
  // a track with two sharps draws 20 pixels but still reserves 40.
  const int32_t width = 10 * LargestKey();
  if (measureOnly) return width;
  const int32_t topLine = staffTop + kPreviewTopLineOffset;
  const int32_t row = KeySignatureRow(record.inEffect.type, staff);
  const int32_t count = std::min(std::abs(key), 7);
  const bool flats = key < 0;
  for (int32_t k = 0; k < count; ++k) {
    // Positions count upwards while y grows downwards, 4 pixels a step: position 5 lands at
    // topLine + 17.
    const int32_t v = (flats ? KeySignatureFlatPositions : KeySignatureSharpPositions)[row][k];
    PreviewGlyph(canvas, colour, flats ? "flat" : "sharp", x + 10 * k, topLine + 37 - 4 * v,
                 PreviewMusicFontSize(108.0 * s / 10));
  }
  return width;
}

int32_t DrawTimeSignatureDigits(int32_t number, int32_t x, int32_t y, RGBColor colour, bool measureOnly,
                                const PreviewCanvas& canvas) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%d", number);
  int32_t i = 0;
  for (; digits[i] != 0; ++i) {
    // Measuring still runs through the digits, since the width is the count left in i.
    if (measureOnly) continue;
    // One glyph per digit, named ts0 to ts9: 12 draws ts1 and ts2 and is 20 pixels wide.
    char name[4] = {'t', 's', digits[i], 0};
    PreviewGlyph(canvas, colour, name, x + 10 * i, y, PreviewMusicFontSize(108.0 * s / 10));
  }
  return 10 * i;
}

int32_t DrawPreviewTimeSignature(int32_t numerator, int32_t denominator, int32_t x, int32_t staffTop,
                                 RGBColor colour, bool measureOnly, const PreviewCanvas& canvas) {
  const int32_t topLine = staffTop + kPreviewTopLineOffset;
  const TLTrack* current = CurrentTrack();
  // The numbers come from the caller but the choice of symbol from the current track. Only 4/4 and
  // 2/2 have a symbol; any other metre is drawn as digits even with the flag set.
  const bool commonFlag = current != nullptr && current->timeSigType == 1;
  if (commonFlag && ((numerator == 4 && denominator == 4) || (numerator == 2 && denominator == 2))) {
    if (!measureOnly) {
      PreviewGlyph(canvas, colour, numerator == 4 ? "44" : "24", x, topLine + 2 * s + 1,
                   PreviewMusicFontSize(108.0 * s / 10));
    }
    return 10;
  }
  const int32_t a = DrawTimeSignatureDigits(numerator, x, topLine + 2 * s + 1, colour, measureOnly, canvas);
  const int32_t b = DrawTimeSignatureDigits(denominator, x, topLine + 4 * s + 1, colour, measureOnly, canvas);
  // Both numbers start at x and are not centred on each other, so the wider one decides: 12/8
  // takes 20 pixels.
  return std::max(a, b);
}

std::u16string FitTrackName(const TCHAR* name, int32_t available, int32_t* width) {
  // Has to match the font DrawTrackName draws with (14 * 12 / 10 = 16), because the returned width
  // places the text.
  Font_SetFont(u"Times", 0, 14 * 12 / 10);
  const std::u16string whole(name);
  int32_t w = TextWidth(whole);
  if (w <= available) {
    *width = w;
    return whole;
  }
  const std::u16string abbreviation(AbbreviateStaffName(name));
  w = TextWidth(abbreviation);
  if (w <= available) {
    *width = w;
    return abbreviation;
  }
  std::u16string tried = whole.substr(0, std::min<size_t>(2, whole.size())) + u".";
  // Shortens the full name one character at a time until it fits with a period. "Violin 1" is
  // tried as "Violin 1.", then "Violin.", then "Violi.", down to "Vi."; a cut that ends in a space
  // or period is passed over. If nothing fits, the last try is returned even though it is wider
  // than available.
  for (size_t n = whole.size(); n >= 2; --n) {
    const char16_t last = whole[n - 1];
    if (last == u' ' || last == u'.') continue;
    tried = whole.substr(0, n) + u".";
    w = TextWidth(tried);
    if (w <= available) break;
  }
  *width = TextWidth(tried);
  return tried;
}

void DrawTrackName(const TCHAR* name, int32_t rightX, int32_t baseline, int32_t available, RGBColor colour,
                   const PreviewCanvas& canvas) {
  int32_t width = 0;
  const std::u16string text = FitTrackName(name, available, &width);
  // Right-aligned, ending 4 pixels before rightX. The header functions pass rightX - 4 as the
  // available width, so a name that fits does not start left of x = 0.
  PreviewText(canvas, colour, text.c_str(), rightX - 4 - width, baseline, "Times", 0, 14 * 12 / 10);
}

void DrawBarNumber(int32_t x, int32_t y, RGBColor colour, int32_t number, const PreviewCanvas& canvas) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", number);
  PreviewText(canvas, colour, Narrow(text).c_str(), x, y, "Times", kStyleItalic, 16);
}

void DrawViewStartBarNumber(int32_t x, int32_t y, RGBColor colour, const PreviewCanvas& canvas,
                            double timeSeconds) {
  // The bar position counts from 0 and the label from 1: 4.3 gives bar 5. Times before the first
  // bar would give 0 or less and are shown as 1.
  const int32_t bar = std::max(1, static_cast<int32_t>(std::floor(ViewTimeToBarPosition(timeSeconds))) + 1);
  DrawBarNumber(x, y, colour, bar, canvas);
}

void DrawBrace(int32_t x, int32_t centreY, bool performanceSection, RGBColor colour,
               const PreviewCanvas& canvas, int32_t height) {
  host::draw::Context* context = Gdi_GetCurrentContext();
  if (context == nullptr) return;
  const double u = performanceSection ? 80 : 50;
  // Scales the outline's vertical units in proportion to the wanted height: 260 pixels gives a
  // factor of 2.21.
  const double h = height * 2.21 / 260;
  // The score's brace outline (render/staff_names.h), its width scaled from 48 units to u.
  auto px = [&](int i) {
    // Points 5 to 9 are moved one whole pixel to the right after scaling. The canvas offset is
    // subtracted here because the path is filled directly on the context instead of going through
    // the preview drawing helpers.
    return x + 18 + kBraceOutline[i].x * u / 48 + (i >= 5 && i <= 9 ? 1 : 0) - canvas.xOffset;
  };
  auto py = [&](int i) { return centreY + kBraceOutline[i].y * h - canvas.yOffset; };
  host::draw::Path path;
  // The fifteen outline points are used in strict order, three for a curve and one for a line, so
  // a change to the table's layout has to be repeated in these calls.
  MacGdiplus::Gdi_PathMoveTo(path, px(0), py(0));
  MacGdiplus::Gdi_PathCurveTo(path, px(1), py(1), px(2), py(2), px(3), py(3));
  MacGdiplus::Gdi_PathLineTo(path, px(4), py(4));
  MacGdiplus::Gdi_PathCurveTo(path, px(5), py(5), px(6), py(6), px(7), py(7));
  MacGdiplus::Gdi_PathCurveTo(path, px(8), py(8), px(9), py(9), px(10), py(10));
  MacGdiplus::Gdi_PathLineTo(path, px(11), py(11));
  MacGdiplus::Gdi_PathCurveTo(path, px(12), py(12), px(13), py(13), px(14), py(14));
  MacGdiplus::Gdi_PathClose(path);
  host::draw::ColourF ink{Gdi_GetRValue(colour) / 255.0f, Gdi_GetGValue(colour) / 255.0f,
                          Gdi_GetBValue(colour) / 255.0f, 1.0f};
  context->Fill(path, host::draw::FillRule::Winding, ink);
}

void DrawTrackMarker(int32_t track, const PreviewCanvas& canvas, RGBColor colour) {
  const int32_t x = 2;
  // The middle of the row in window coordinates: a row 120 high gives its top + 60, one 240 high
  // its top + 120, less the vertical scroll.
  const int32_t c =
      GetTrackRowTop(track) + (GetTrackRowHeight(track) - 120) / 2 + 60 - g_WaveviewState.PreviewScroll;
  // The scroll is already taken off above, so the canvas offsets are cleared to avoid applying it
  // twice. With x fixed as well, the marker stays at the left edge when the view scrolls in time.
  PreviewCanvas fixed = canvas;
  fixed.xOffset = 0;
  fixed.yOffset = 0;
  PreviewFillTriangle(fixed, colour, x, c - 12, x + 40, c, x, c + 12);
  // A smaller triangle on top of the first leaves the row colour visible as an outline.
  PreviewFillTriangle(fixed, WaveviewPalette::kSelectionBlue, x + 1, c - 9, x + 37, c, x + 1, c + 9);
}

void DrawStaffRowHeader(int32_t track, int32_t rowY, RGBColor colour, const StaffClefRecord* clefRecords,
                        const InstrumentClefInfo& clefs, int32_t, const PreviewView& view,
                        const PreviewCanvas& canvas) {
  if (track < 0 || static_cast<uint32_t>(track) >= g_TLTrackCount) return;
  const TLTrack& t = g_TLTracks[track];
  const TLTrack* current = CurrentTrack();
  // The metre is that of the current track, not of this row, so all rows show the same one;
  // without a current track it is 4/4.
  const int32_t numerator = current != nullptr ? current->timeSigNumerator : 4;
  const int32_t denominator = current != nullptr ? current->timeSigDenominator : 4;
  const int32_t staves = t.listCount > 1 ? 2 : 1;
  (void)clefs;
  for (int32_t staff = 0; staff < staves; ++staff) {
    const int32_t staffTop = rowY + staff * kPreviewRowUnit;
    const int32_t topLine = staffTop + kPreviewTopLineOffset;
    // First pass, measuring only: the left edge w cannot be known until both widths are.
    const int32_t keyWidth =
        DrawPreviewKeySignature(clefRecords[staff], t.keySignature, staff, 0, staffTop, colour, true, canvas);
    const int32_t timeWidth =
        DrawPreviewTimeSignature(numerator, denominator, 0, staffTop, colour, true, canvas);
    // The 40 covers the clef and the gaps. With a key width of 20 and a time width of 10, w is
    // origin - 70, the key starts at w + 31, the time signature at w + 54, and it ends 6 pixels
    // before the origin.
    const int32_t w = view.origin - (keyWidth + timeWidth + 40);
    g_PreviewHeaderAreas.headerStart = w - static_cast<int32_t>(std::lround(g_WaveviewTimeScroll));
    if (staff == 0) {
      // The index is checked against the track limit before the mark is read.
      if (track < static_cast<int32_t>(TLMaxTracks()) && g_TLTrackMarks[track] != 0)
        DrawTrackMarker(track, canvas, colour);
      const int32_t rowHeight = GetTrackRowHeight(track);
      const int32_t centre = rowY + 60 + (rowHeight - 120 - 60) / 2;
      int32_t nameRight = w - 3;
      // Two staves get a brace, and the name moves 15 pixels further left to make room for it.
      if (staves == 2) {
        DrawBrace(w - 21, centre, false, colour, canvas, rowHeight - 2 - 60 - 11 * s);
        nameRight = w - 18;
      }
      DrawTrackName(t.instrumentName, nameRight, centre + s / 2, nameRight - 4, colour, canvas);
    }
    int32_t extension = 0;
    RGBColor extensionColour = colour;
    // The lower staff's line reaches up to the upper staff in the row's colour. A track's first
    // staff reaches up towards the track above in the neutral colour, unless that track is in
    // sequence display and so has no staff to join.
    if (staff == 1) {
      extension = 87 + 30;
    } else if (track > 0 && g_WaveviewDragInProgress != 9 &&
               (g_TLTracks[track - 1].flags & kTLTrackFlagSequence) == 0) {
      extension = 87 + 60;
      extensionColour = WaveviewPalette::kPreviewRowOther;
    }
    PreviewLine(canvas, colour, w, topLine, w, topLine + 4 * s);
    if (extension > 0) PreviewLine(canvas, extensionColour, w, topLine - extension, w, topLine);
    // One bar number serves the whole preview, so only the first note-mode track draws it.
    if (staff == 0 && track == FindFirstNoteModeTrack()) {
      DrawViewStartBarNumber(w + 2, topLine - 3 * s / 2 - 2, colour, canvas, view.viewStart);
    }
    DrawPreviewStaffLines(w, staffTop, view.origin - w, colour, canvas);
    DrawPreviewClef(clefRecords[staff], w + 4, staffTop, colour, false, canvas);
    const int32_t scroll = static_cast<int32_t>(std::lround(g_WaveviewTimeScroll));
    // The areas are stored with the time scroll taken off. Every staff overwrites them, which
    // works because both widths, and so w, are the same in all rows of one view; a width that
    // differed by row would leave the values of whichever staff came last.
    g_PreviewHeaderAreas.keyLeft = w + 31 - scroll;
    g_PreviewHeaderAreas.keyRight = w + 34 + keyWidth - scroll;
    g_PreviewHeaderAreas.timeLeft = g_PreviewHeaderAreas.keyRight;
    g_PreviewHeaderAreas.timeRight = w + 37 + keyWidth + timeWidth - scroll;
    g_PreviewHeaderAreas.top = 0;
    // An empty area when the preview has no height, so that nothing lies inside it.
    g_PreviewHeaderAreas.bottom = ScorePreviewHeight() == 0 ? 0 : 384;
    DrawPreviewKeySignature(clefRecords[staff], t.keySignature, staff, w + 31, staffTop, colour, false,
                            canvas);
    DrawPreviewTimeSignature(numerator, denominator, w + 34 + keyWidth, staffTop - 2, colour, false, canvas);
  }
}

void DrawContourRowHeader(int32_t track, int32_t rowY, RGBColor colour, const PreviewView& view,
                          const PreviewCanvas& canvas) {
  if (track < 0 || static_cast<uint32_t>(track) >= g_TLTrackCount) return;
  if (g_TLTrackMarks[track] != 0) DrawTrackMarker(track, canvas, colour);
  // Runs from 4 to 116 below the row's top, the same extent as the contour row's frame, and closes
  // its left side at the origin.
  PreviewLine(canvas, colour, view.origin, rowY + 4, view.origin, rowY + 120 - 4);
  DrawTrackName(g_TLTracks[track].instrumentName, view.origin - 3, rowY + 60 + s / 2, view.origin - 7, colour,
                canvas);
}

void DrawOffscreenNoteIndicators(int32_t track, int32_t rowY, RGBColor colour, bool bars,
                                 const PreviewView& view, const PreviewCanvas& canvas) {
  if (track < 0 || static_cast<uint32_t>(track) >= g_TLTrackCount) return;
  const TLNoteList& notes = g_TLTracks[track].lists[0];
  const double spare = 2.0 / view.pixelsPerSecond;
  // Works in two passes: the first finds the first and last notes wholly inside the view, the
  // second the nearest note on either side of them. An index of -1 means none.
  int32_t firstInside = -1, lastInside = -1, before = -1, after = -1;
  for (uint32_t i = 0; i < notes.count; ++i) {
    const TLNote& n = notes.notes[i];
    if (!NotePassesLevelFilter(&n, track, -1.0f)) continue;
    // Two pixels of slack, so a note that sticks out by less than can be seen still counts as
    // inside.
    if (n.detectedStart >= view.viewStart - spare && n.detectedEnd <= view.viewEnd + spare) {
      if (firstInside < 0) firstInside = static_cast<int32_t>(i);
      lastInside = static_cast<int32_t>(i);
    }
  }
  for (uint32_t i = 0; i < notes.count; ++i) {
    const TLNote& n = notes.notes[i];
    if (!NotePassesLevelFilter(&n, track, -1.0f)) continue;
    // When notes are inside, a candidate must also come before the first of them in the list; with
    // none inside, time alone decides.
    const bool isBefore =
        firstInside >= 0 ? static_cast<int32_t>(i) < firstInside && n.detectedEnd + spare <= view.viewStart
                         : n.detectedEnd + spare <= view.viewStart;
    const bool isAfter = lastInside >= 0
                             ? static_cast<int32_t>(i) > lastInside && n.detectedStart - spare >= view.viewEnd
                             : n.detectedStart - spare >= view.viewEnd;
    // The last match wins on the left and the first on the right, which picks the nearest note on
    // both sides when the list is in time order.
    if (isBefore) before = static_cast<int32_t>(i);
    if (isAfter && after < 0) after = static_cast<int32_t>(i);
  }
  const bool current = track == g_TLCurrentTrack;
  // Cleared on every call for the current track, so a target remains only if its arrow is drawn
  // below.
  if (current) {
    g_PreviewHeaderAreas.leftTarget = -1;
    g_PreviewHeaderAreas.rightTarget = -1;
  }
  auto label = [&](int32_t distance, bool unitsBars) {
    TCHAR unit[64];
    // The distance arrives cut to a whole number, so 1.9 reads as 1 and takes the singular word.
    const char* key = unitsBars ? (distance < 2 ? "MGS_TLbar1" : "MGS_TLbars")
                                : (distance < 2 ? "MGS_TLsec1" : "MGS_TLsecs");
    Msg_LookupKey(key, unit, 64);
    char number[16];
    std::snprintf(number, sizeof number, "%d", distance);
    return Narrow(number) + std::u16string(unit);
  };
  Font_SetFont(u"Helvetica", 0, 10);
  if (before >= 0) {
    const TLNote& n = notes.notes[before];
    const double distance = bars ? FindBarAtTime(track, view.viewStart) - FindBarAtTime(track, n.detectedEnd)
                                 : view.viewStart - n.detectedEnd;
    // Nothing is drawn below one whole bar or second. A view starting at 10.0 with a note ending
    // at 7.4 gives 2.6, shown as 2 with the plural word.
    if (distance >= 1) {
      const std::u16string text = label(static_cast<int32_t>(distance), bars);
      PreviewText(canvas, colour, text.c_str(), view.origin + s + 11, rowY + 22, "Helvetica", 0, 10);
      PreviewFillTriangle(canvas, colour, view.origin + 5, rowY + 17, view.origin + s + 5, rowY + 17 - s,
                          view.origin + s + 5, rowY + 17 + s);
      if (current) g_PreviewHeaderAreas.leftTarget = before;
    }
  }
  if (after >= 0) {
    const TLNote& n = notes.notes[after];
    const double distance = bars ? FindBarAtTime(track, n.detectedStart) - FindBarAtTime(track, view.viewEnd)
                                 : n.detectedStart - view.viewEnd;
    if (distance >= 1) {
      IntRect area;
      GetWaveviewVisibleArea(0, &area);
      const int32_t m = bars ? 24 : 0;
      // Adds the canvas offset to the visible right edge, which puts r in the same unshifted
      // coordinates as view.origin, as the preview helpers expect.
      const int32_t r = area.right + canvas.xOffset;
      const std::u16string text = label(static_cast<int32_t>(distance), bars);
      // Set again because TextWidth depends on the last font set, and the left label may have been
      // drawn since.
      Font_SetFont(u"Helvetica", 0, 10);
      const int32_t width = TextWidth(text);
      // The measured width places the text so that it ends 5 pixels before the base of the arrow.
      PreviewText(canvas, colour, text.c_str(), r - s - m - 33 - width, rowY + 22, "Helvetica", 0, 10);
      PreviewFillTriangle(canvas, colour, r - m - 28, rowY + 17, r - m - s - 28, rowY + 17 - s,
                          r - m - s - 28, rowY + 17 + s);
      if (current) g_PreviewHeaderAreas.rightTarget = after;
    }
  }
}
