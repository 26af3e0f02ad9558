// The engine-drawn controls of the waveform window: tabs, the level-filter slider and the
// instrument label panel, with their hit rectangles and hover state.
#include "waveview/wave_controls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "platform/drawing/drawing.h"
#include "platform/drawing/font_layer.h"
#include "platform/drawing/graphics_objects.h"
#include "platform/messages/message_tables.h"
#include "platform/platform_globals.h"
#include "platform/text/text.h"
#include "song/instrument_slot.h"
#include "song/instrument_store.h"
#include "song/note_analysis.h"
#include "song/song_globals.h"
#include "waveview/waveview_globals.h"

// Paints the waveform window's overlay controls as translucent polygons with text, and works out
// which of them the pointer is over. Data runs in a loop through shared records: a paint stores
// the rectangles of the slider panel, the slider's travel and the label rows, the hit test
// compares the pointer with them and rewrites the two hover records, and the next paint reads
// those to highlight. A hit test therefore answers for the last painted layout, so geometry
// changed in a painter must change in its stored rectangle too. The painters take x as their right
// edge and grow to the left.
IntRect g_SliderPanelRect{-1, -1, -1, -1};
IntRect g_SliderTravelRect{-1, -1, -1, -1};
IntRect g_InstrumentLabelRect{-1, -1, -1, -1};

namespace {

using MacGdiplus::Color;
using MacGdiplus::Point;

constexpr int32_t U = kControlUnit;
// Taken off both sides of the 24 px column, 6 px leaves the 12 px width that the wedge, the thumb
// and the bars share.
constexpr int32_t kSliderMargin = U / 4;  // m
// The note level at which the threshold is 100 % (the level scale of the note levels).
constexpr float kMaximumNoteLevel = 200.0f;
// As a 32-bit value this is 65535, distinct from the -1 that `CurrentNoteInstrument` returns when
// there is no note to ask.
constexpr uint16_t kNoInstrument = 0xFFFF;

// The graphics to draw with: the caller's, or one made on the current context for this call.
class DrawingSurface {
 public:
  explicit DrawingSurface(MacGdiplus::Graphics* given) : graphics_(given) {
    if (graphics_ == nullptr) {
      // `own_` frees this object when the painter returns; a Graphics from the caller is not put
      // there, so it stays the caller's.
      own_ = std::make_unique<MacGdiplus::Graphics>(Gdi_GetCurrentContext());
      graphics_ = own_.get();
    }
  }
  MacGdiplus::Graphics* operator->() const { return graphics_; }

 private:
  MacGdiplus::Graphics* graphics_;
  std::unique_ptr<MacGdiplus::Graphics> own_;
};

// The alpha of a translucent shape, opaque when "TL Draw transparencies" is off.
uint8_t Alpha(uint8_t translucent) { return g_Gdi.drawTransparencies ? translucent : 255; }

// N is deduced from the braced point list, so the count passed on cannot disagree with the points
// written.
template <int N>
void FillPolygon(DrawingSurface& g, const Point (&points)[N], const Color& colour) {
  const MacGdiplus::SolidBrush brush(colour);
  g->FillPolygon(&brush, points, N);
}

// Font and colour are set on every call, so a caller need not restore what an earlier text left
// behind.
void DrawText(int32_t x, int32_t y, const TCHAR* text, bool bold, RGBColor colour) {
  Font_SetFont(u"Helvetica", bold ? kStyleBold : 0, 10);
  Gdi_SetColour(colour);
  Font_DrawString(x, y, text);
}

// All four edges count as inside, so a rectangle of height h accepts h + 1 values of y; row
// arithmetic on the result must allow for that.
bool Inside(const IntRect& r, int32_t x, int32_t y) {
  return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

// The instrument of the current note of the current track (the note under the pointer), or -1.
int32_t CurrentNoteInstrument() {
  // The sign is tested before the cast, since a negative index would turn into a huge unsigned
  // one.
  if (g_TLCurrentTrack < 0 || static_cast<uint32_t>(g_TLCurrentTrack) >= g_TLTrackCount) return -1;
  const TLNoteList& notes = g_TLTracks[g_TLCurrentTrack].lists[0];
  if (g_WaveviewPointerNote < 0 || static_cast<uint32_t>(g_WaveviewPointerNote) >= notes.count) return -1;
  const TLNote& note = notes.notes[g_WaveviewPointerNote];
  return note.partCount > 0 && note.parts[0].analysis != nullptr
             ? note.parts[0].analysis->instruments[0].instrumentId
             : -1;
}

}  // namespace

void Wave_DrawLabelTab(int32_t x, int32_t y, int32_t w, MacGdiplus::Graphics* graphics) {
  DrawingSurface g(graphics);
  // The left edge slants: with w = 100 it runs from x - 112 at the top to x - 100 at the bottom.
  FillPolygon(g, {{x - w, y + U}, {x + 1, y + U}, {x + 1, y - 1}, {x - w - U / 2, y - 1}},
              Color(Alpha(210), 192, 192, 192));
}

void Wave_DrawNoticeTab(int32_t x, int32_t y, int32_t w, MacGdiplus::Graphics* graphics) {
  DrawingSurface g(graphics);
  FillPolygon(g, {{x - w, y - 2 * U}, {x + 1, y - 2 * U}, {x + 1, y + 1}, {x - w - U, y + 1}},
              Color(Alpha(192), 0, 0, 0));
}

void Wave_DrawSliderPanel(int32_t, int32_t, int32_t x, int32_t y, int32_t length,
                          MacGdiplus::Graphics* graphics) {
  DrawingSurface g(graphics);
  FillPolygon(g, {{x - U, y - 1}, {x + 1, y - 1}, {x + 1, y + length}, {x - U, y + length - U / 2}},
              Color(Alpha(192), 0, 0, 0));
  // The rectangle stops where the cut corner begins, 12 px above the panel's lowest point, so the
  // slanted strip below it is not hit.
  g_SliderPanelRect = IntRect{y, x - U, y + length - U / 2, x};
}

void Wave_DrawSlider(int32_t slider, int32_t, int32_t x, int32_t y, int32_t length, int32_t step,
                     MacGdiplus::Graphics* graphics) {
  DrawingSurface g(graphics);
  const int32_t m = kSliderMargin;
  const int32_t left = x - U;
  const int32_t right = x;
  const int32_t centre = x - U / 2;
  // The 34 px above step 0 hold the four icon bars, which run from y + 6 to y + 28 and so end 6 px
  // before the track.
  const int32_t a = y + 2 * m + 22;                   // step 0
  const int32_t w = y + length - U / 2 - 2 * m - 22;  // the last step
  const bool highlighted = g_SliderHover.highlighted == slider;

  // The label of a highlighted slider: its text and the threshold in percent.
  TCHAR label[300] = {0};
  int32_t labelWidth = 0;
  if (highlighted) {
    char key[32];
    std::snprintf(key, sizeof key, "MGS_TLslidertext%d", slider);
    Msg_Lookup(g_MsgDefaultFile, key, label, 256);
    char percent[16];
    std::snprintf(percent, sizeof percent, "%d%%",
                  static_cast<int>(g_TLNoteLevelThreshold * 100 / kMaximumNoteLevel + 0.5f));
    // The text is built in a separate string because `label` is both its source and its
    // destination. A threshold of 50 gives 50 * 100 / 200 + 0.5 = 25.5, shown as 25%.
    const std::u16string text = std::u16string(label) + Str_Utf8ToUtf16(percent);
    std::copy_n(text.c_str(), std::min<std::size_t>(text.size() + 1, 299), label);
    label[299] = 0;
    Font_SetFont(u"Helvetica", 0, 10);
    Rect extent;
    Font_MeasureString(&extent, label);
    // Of the extra 24 px, 18 go before the text, where the plate's left edge slants in, and the
    // rest after it.
    labelWidth = extent.right + U;
  }

  const uint8_t alpha = highlighted ? 255 : Alpha(128);
  const MacGdiplus::SolidBrush track(Color(alpha, 192, 192, 192));
  // The tip lies 3 px past the last step, so the wedge still has some width there.
  const Point wedge[] = {{left + m, a}, {right - m, a}, {centre, w + 3}};
  g->FillPolygonWithMode(&track, wedge, 3, 1);

  const Color white(alpha, 255, 255, 255);
  const MacGdiplus::Pen pen(white, 1);
  const MacGdiplus::SolidBrush bars(white);
  // The 2 px taken off centre the 4 px thumb on its step. With length 180 the travel is y + 34 to
  // y + 134, so step 50 lies at y + 84 and the thumb starts at y + 82.
  const int32_t thumbY = a + (w - a) * std::clamp(step, 0, g_SliderSteps) / g_SliderSteps - 2;
  g->DrawRectangle(pen, left + m, thumbY, 12, 4);
  for (int32_t above : {22, 16, 10, 4}) g->FillRectangle(&bars, left + m, a - m - above, 12, 4);
  g->FillRectangle(&bars, left + m, w + 14, 12, 4);

  if (highlighted) {
    const int32_t n = U;
    FillPolygon(g,
                {{left - 1, y - 1},
                 {left - labelWidth, y - 1},
                 {left - labelWidth + n / 2, y + n},
                 {left - 1, y + U}},
                Color(Alpha(192), 0, 0, 0));
    DrawText(left - labelWidth + 18, y + U / 6 + 14, label, false, g_ColourWhite);
  }
  // The hit test turns a pointer y back into a step with this same travel, so it must match the a
  // and w used for the thumb.
  g_SliderTravelRect = IntRect{a, left + m, w, right - m};
}

void Wave_InstrumentLabelText(uint16_t id, TCHAR* out, int32_t units) {
  const TLInstrument* slot = id < kTLInstrumentIds ? &g_TLInstruments[id] : nullptr;
  std::u16string text;
  // A stored name wins even for id 0; "Unset" is just the fallback. Ids beyond the table skip the
  // lookup and get the numbered text.
  if (slot != nullptr && slot->name != nullptr) {
    text = slot->name;
  } else if (id == 0) {
    text = u"Unset";
  } else {
    text = Str_Utf8ToUtf16("Inst " + std::to_string(id));
  }
  // One unit is kept for the terminator, so longer names are cut. With `units` of 0 or less
  // nothing is written, not even the terminator.
  const std::size_t count =
      std::min<std::size_t>(text.size(), static_cast<std::size_t>(std::max(units - 1, 0)));
  std::copy_n(text.c_str(), count, out);
  if (units > 0) out[count] = 0;
}

void Wave_DrawInstrumentLabels(int32_t, int32_t x, int32_t y, MacGdiplus::Graphics* graphics) {
  DrawingSurface g(graphics);
  constexpr int32_t n = kInstrumentLabelCount;
  constexpr int32_t row = kInstrumentLabelRow;
  FillPolygon(g, {{x - 106, y + 1}, {x + 1, y + 1}, {x + 1, y - row * n - 77}, {x - 106, y - row * n - 24}},
              Color(Alpha(192), 0, 0, 0));
  // The height is exactly 22 rows of 14 px, 308 in all, and row i's baseline below falls 10 px
  // under that row's top; move both together.
  g_InstrumentLabelRect = IntRect{y - row * n - 12, x - 94, y - 12, x - 12};
  const int32_t current = CurrentNoteInstrument();
  const InstrumentLabelHover& hover = g_InstrumentLabelHover;
  for (int32_t i = 0; i < n; ++i) {
    const uint16_t id = g_InstrumentLabelIds[i];
    const int32_t baseline = y - row * n - 2 + row * i;
    const bool hovered = hover.id == id;
    // An instrument value of 65535 emphasises the id 0 row, while -1 matches no row.
    const bool emphasised =
        current == id || (id == 0 && current == kNoInstrument) || (hovered && hover.overColourBox);
    TCHAR text[130];
    Wave_InstrumentLabelText(id, text, 130);
    DrawText(x - 78, baseline, text, emphasised,
             emphasised || hovered ? g_ColourWhite : TLGetInstrumentColour(id));
    if (hovered) DrawText(x - 94, baseline, u">", false, emphasised ? g_ColourWhite : Gdi_RGB(64, 64, 64));
  }
}

bool Wave_HitControls(int32_t x, int32_t y, int32_t xOffset, bool sliderDrag, bool* labelWasHovered,
                      bool* sliderChanged) {
  *labelWasHovered = g_InstrumentLabelHover.id != -1;
  // Cleared only after the old id has been reported, and left clear when the slider takes the
  // pointer, so the two are not hovered together.
  g_InstrumentLabelHover = InstrumentLabelHover{};
  // Kept so that the change test at the end covers leaving the slider as well as moving to another
  // step.
  const SliderHover before = g_SliderHover;
  g_SliderHover = SliderHover{};
  const int32_t shiftedX = x - xOffset;
  const IntRect& panel = g_SliderPanelRect;
  const bool onSlider = sliderDrag || (shiftedX >= panel.left && shiftedX <= panel.right && y >= panel.top &&
                                       y <= panel.bottom);
  if (onSlider) {
    const IntRect& travel = g_SliderTravelRect;
    const int32_t span = travel.bottom - travel.top;
    // Adding 0.5 before truncating rounds to the nearest step: 51 px down a 200 px travel is 25.5
    // + 0.5, step 26. A travel of no height gives step 0, and a drag beyond either end is clamped
    // to 0 or 100.
    const double step = span != 0 ? static_cast<double>(y - travel.top) * g_SliderSteps / span + 0.5 : 0;
    g_SliderHover = SliderHover{0, 0, std::clamp(static_cast<int32_t>(std::trunc(step)), 0, g_SliderSteps)};
  } else if (Inside(g_InstrumentLabelRect, shiftedX, y)) {
    // 30 px below the top gives 30 / 14 = row 2, which is id 23.
    const int32_t row = (y - g_InstrumentLabelRect.top) / kInstrumentLabelRow;
    if (row < kInstrumentLabelCount) {  // the bottom edge is past the last row
      const int32_t fromLeft = shiftedX - g_InstrumentLabelRect.left;
      g_InstrumentLabelHover.id = g_InstrumentLabelIds[row];
      // The first 16 px are the colour box and the name text starts right after them, at x - 78 in
      // the painter.
      g_InstrumentLabelHover.overColourBox = fromLeft < 16;
      g_InstrumentLabelHover.overName = !g_InstrumentLabelHover.overColourBox && fromLeft < 98;
    }
  }
  *sliderChanged = !(g_SliderHover == before);
  // Compared with -1 because id 0 is a real row and counts as a hit.
  return onSlider || g_InstrumentLabelHover.id != -1;
}
