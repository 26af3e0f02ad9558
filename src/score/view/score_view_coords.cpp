// Score view coordinates: the view origin and scale, the conversions between window and document
// units, the staff position, TAB string and chord head under the pointer, a staff slot's
// reduced-size flag, the view records' setters and their reset. The zoom itself lives in
// score_zoom_state.h; the staff rows are the renderer's record of the current page
// (g_ScoreStaffRows). Main thread only.
#include <algorithm>
#include <cmath>

#include "platform/drawing/shapes.h"
#include "platform/hooks.h"
#include "platform/platform_globals.h"
#include "platform/windows/windows.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/view/score_view.h"
#include "score/view/score_zoom_state.h"

// Converts between document and window units through one shared origin and scale, and reads the
// pointer's height as a staff position, TAB string or chord head. The origin is stored already
// divided by the scale, so it must be set again when the scale changes. Pointer queries take the
// staff's facts from FactsOf and the height from UpwardDocY, and PositionAt joins the two. They
// rely on the staff rows, their count and the hovered row having been stored first.
double GetViewScale() {
  return g_ScoreZoom.alternateActive ? g_ScoreZoom.alternateZoom : g_ScoreZoom.screenZoom;
}
double GetScreenZoom() { return g_ScoreZoom.screenZoom; }
// At scale 2 an x of 101 stores an origin of 50, which the conversions add before scaling or
// subtract after unscaling.
void SetViewOrigin(double x, double y) {
  g_OriginX = (x - 1) / GetViewScale();
  g_OriginY = (y - 1) / GetViewScale();
}
void SyncViewOriginToScroll() {
  // Performance mode keeps the origin it set for its own screens.
  if (g_ScoreViewFacts.performanceMode) return;
  // Without the hook the view is taken to start at the window's top.
  const int top = g_Hooks.scoreViewTopOffset ? g_Hooks.scoreViewTopOffset() : 0;
  SetViewOrigin(-g_OutputScroll.scrollX, g_OutputScroll.scrollY - top);
}
double DocYToScreen(double y) { return (y + g_OriginY) * GetViewScale(); }
double DocLengthToScreen(double n) { return n * GetViewScale(); }
double ScaleToScreen(double n) { return DocLengthToScreen(n); }
double ScreenToDocLength(double n) { return n / GetViewScale(); }
double ScreenToDocX(double x) { return x / GetViewScale() - g_OriginX; }
// The sign flips because window y grows downwards: at scale 2 with origin y 50, window y 20 gives
// document y 40.
double ScreenToDocY(double y) { return -y / GetViewScale() + g_OriginY; }
double GetViewOriginX() { return g_OriginX; }
double GetViewOriginY() { return g_OriginY; }

void ClearScorePageBoxes() {
  // Old boxes stay in the array; the count alone decides which entries are valid.
  g_ScorePageBoxes.count = 0;
  for (int i = 0; i < kMaxStaffRows; ++i) {
    g_ScorePageBoxes.rowTop[i] = 0;
    g_ScorePageBoxes.rowBottom[i] = 0;
  }
}

void SetScoreWindowContentSize(int width, int height) {
  g_ScoreViewFacts.windowContentWidth = width;
  g_ScoreViewFacts.windowContentHeight = height;
}

void ResetScoreViewForTests() {
  g_OriginX = g_OriginY = 0;
  ClearScorePageBoxes();
  g_ScoreStaffRows = ScoreStaffRows();
  // No row is hovered at -1, whereas 0 would mean the first row.
  g_HoveredStaff = -1;
  g_ScoreViewFacts = ScoreViewFacts();
  g_ScoreMetrics = ScoreMetrics();
  g_ScorePageFacts = ScorePageFacts();
}

int GetHoveredStaffRow() { return g_HoveredStaff; }
void SetHoveredStaffRow(int row) { g_HoveredStaff = row; }

bool StoreScoreStaffRow(int row, const ScoreStaffRow& drawn) {
  // The row is used as an index without a check, so the caller must keep it from 0 to
  // kMaxStaffRowsOnPage - 1.
  ScoreStaffRow& stored = g_ScoreStaffRows.rows[row];
  // The comparison has to come before the copy below. A change in rightX or firstObject alone is
  // stored but not reported.
  const bool changed = row >= g_ScoreStaffRows.count || stored.leftX != drawn.leftX ||
                       stored.middleY != drawn.middleY || stored.slot != drawn.slot ||
                       stored.system != drawn.system;
  stored = drawn;
  return changed;
}

void SetScoreStaffRowCount(int count) { g_ScoreStaffRows.count = count; }

void SetShadedMusic(bool on) { g_ScoreViewFacts.shadedMusic = on; }

void SetPageHasImage(bool hasImage) { g_ScoreViewFacts.pageHasImage = hasImage; }

void SetScoreUnitScales(double resolution) {
  // The resolution must not be 0, as all three scales divide by it.
  g_ScoreMetrics.unitScale = 254 / resolution;
  g_ScoreMetrics.halfUnitScale = 127 / resolution;
  g_ScoreMetrics.fifthUnitScale = 50.8 / resolution;
}

void SetDrawnPageScale(double pixelToDocument, double resolution) {
  g_ScoreMetrics.pixelToDocument = pixelToDocument;
  g_ScoreMetrics.resolution = resolution;
}

namespace {

// What the position arithmetic needs to know of one staff as drawn on one row. The defaults
// describe an invalid staff, so callers test `valid` before using the rest.
struct StaffFacts {
  bool valid = false;
  bool tab = false;
  int strings = 0;  // TAB staves
  int type = 0;     // line count of other staves
  int d = 6;        // spacing value
  int cy = 0;       // centre height of the row, downward y
};

StaffFacts FactsOf(int slot, int row) {
  StaffFacts f;
  // A hovered row of -1 ends here, which is how the pointer functions notice that there is no
  // staff to measure against.
  if (slot < 0 || slot >= kScoreStreamCount || row < 0 || row >= g_ScoreStaffRows.count) return f;
  const StaffDescriptor& d = g_ScoreDocument.descriptors[slot];
  f.valid = true;
  f.tab = d.tabStaff != 0;
  f.strings = d.lineCount;
  f.type = d.lineCount;
  f.d = GetStaffReducedFlag(slot) ? 4 : 6;
  f.cy = -g_ScoreStaffRows.rows[row].middleY;
  return f;
}

// One and a half times the spacing, rounded: 6 gives 9 and 4 gives 6.
int TabSpacing(int d) { return static_cast<int>(std::floor(1.5 * d + 0.5)); }

int BaseOf(const StaffFacts& f) {
  // Goes down from the row's middle by half the height of the strings: six strings 9 apart span
  // 45, so the base is 22 + 1 units below the middle.
  if (f.tab) return -f.cy - 1 - ((f.strings - 1) * TabSpacing(f.d)) / 2;
  // Positions are half a spacing apart, so 8 spacings down puts position 16 on the row's middle:
  // with spacing 6 the base is 48 below it.
  int base = -f.cy - 8 * f.d;
  if (f.type == 2 || f.type == 3) base += f.d / 2 + 1;
  return base;
}

int PositionAt(const StaffFacts& f, int y) {
  if (f.tab) {
    const int n = f.strings;
    const int s = TabSpacing(f.d);
    const int hs = s / 2;
    const int base = -f.cy - ((n - 1) * s) / 2;
    // Above the top string's band the answer is the string count, and below the lowest band it is
    // -1, so a caller can tell both from a real string.
    if (y >= base + (n - 1) * s + hs - 1) return n;
    if (y < base - 1 - hs) return -1;
    for (int i = 0; i < n; ++i) {
      if (y >= base - hs - 1 + i * s && y < base + hs - 1 + i * s) return i;
    }
    return 0;
  }
  const int base = BaseOf(f);
  const int q = f.d / 2;
  if (y >= base + 16 * f.d) return 32;
  if (y < base + q) return 0;
  int best = 0, bestDistance = 1 << 30;
  // Each band reaches one step to either side of its position, so neighbouring bands overlap and
  // the nearer centre wins. With steps of 3, a y 10 above the base lies in the bands of 3 (centre
  // 9) and 4 (centre 12) and gives 3. A tie keeps the lower position.
  for (int p = 1; p <= 31; ++p) {
    if (y >= base + (p - 1) * q && y < base + (p + 1) * q) {
      const int distance = std::abs(y - (base + p * q));
      if (distance < bestDistance) {
        best = p;
        bestDistance = distance;
      }
    }
  }
  return best;
}

// The mouse record's y runs upwards from the top of the page area (a negated view y), so the
// view y that `ScreenToDocY` takes is its negation.
int UpwardDocY(int windowY) { return static_cast<int>(ScreenToDocY(-windowY)); }

// A TAB head holds its string in the top three bits, another head its position in the low five:
// 0x65 reads as string 3 or position 5.
int HeadValue(const StaffFacts& f, std::uint8_t head) { return f.tab ? head >> 5 : head & 0x1F; }

}  // namespace

int StaffPositionBase(int slot) {
  const StaffFacts f = FactsOf(slot, g_HoveredStaff);
  return f.valid ? BaseOf(f) : 0;
}

int PointerToStaffPosition(int windowY, int slot, int offset) {
  // Slot and row move together, so a chord drawn on a neighbouring staff is measured against that
  // staff.
  const StaffFacts f = FactsOf(slot + offset, g_HoveredStaff + offset);
  // This 0 is also a real position, so the result alone does not show that no staff was hovered.
  if (!f.valid) return 0;
  return PositionAt(f, UpwardDocY(windowY));
}

int HoveredRowMiddleY(int offset) {
  const int row = g_HoveredStaff + offset;
  return row >= 0 && row < g_ScoreStaffRows.count ? g_ScoreStaffRows.rows[row].middleY : 0;
}

int PointerToStaffPositionFrom(int windowY, int slot, int offset, int middleY) {
  StaffFacts f = FactsOf(slot + offset, g_HoveredStaff + offset);
  if (!f.valid) return 0;
  // Only the centre is replaced; line count and spacing are still those of the staff now. The sign
  // changes because cy runs downwards.
  f.cy = -middleY;
  return PositionAt(f, UpwardDocY(windowY));
}

int FindHeadAtStaffPosition(int windowY, int slot, int offset, const std::uint8_t* chord) {
  if (chord == nullptr) return -1;
  // The head count sits in the top five bits of byte 0, and the heads follow from byte 5, one byte
  // each.
  const int heads = chord[0] >> 3;
  const StaffFacts f = FactsOf(slot + offset, g_HoveredStaff + offset);
  if (!f.valid || heads == 0) return -1;
  const int at = PositionAt(f, UpwardDocY(windowY));
  for (int i = 0; i < heads; ++i) {
    if (HeadValue(f, chord[5 + i]) == at) return i;
  }
  return -1;
}

int FindHeadAtPointer(int windowY, int slot, int offset, const std::uint8_t* chord) {
  if (chord == nullptr) return -1;
  const int heads = chord[0] >> 3;
  const StaffFacts f = FactsOf(slot + offset, g_HoveredStaff + offset);
  if (!f.valid || heads == 0) return -1;
  // Subtracting the view scale lowers the pointer by about one document unit, whatever the zoom;
  // staves other than TAB get 0.8 of a window unit more.
  const int lowered = static_cast<int>(windowY - (GetViewScale() + (f.tab ? 0 : 0.8)));
  const int y = UpwardDocY(lowered);
  const int at = PositionAt(f, y);
  // An exact match is tried first, so the tolerance below cannot prefer a neighbouring head to the
  // one pointed at.
  for (int i = 0; i < heads; ++i) {
    if (HeadValue(f, chord[5 + i]) == at) return i;
  }
  if (f.tab) {
    const int s = TabSpacing(f.d);
    const int base = BaseOf(f);
    for (int i = 0; i < heads; ++i) {
      // Accepts up to half a string spacing either way, 4 units at spacing 9, and takes the first
      // head that fits.
      if (std::abs(base + HeadValue(f, chord[5 + i]) * s - y) <= s / 2) return i;
    }
    return -1;
  }
  const int base = BaseOf(f);
  const int half = f.d / 2;
  int found = -1;
  for (int i = 0; i < heads; ++i) {
    const int centre = base + HeadValue(f, chord[5 + i]) * half;
    // The band is uneven: with a half spacing of 3 it runs from 2 below the centre to 3 above. The
    // loop goes on after a hit, so the last fitting head is returned.
    if (y - centre <= half && centre - y < half) found = i;
  }
  return found;
}

int GetChordStaffOffset(const std::uint8_t* chord, int slot) {
  // Bits 3 and 4 of byte 2 select the staff. The first and last staves have no neighbour on one
  // side, so slot 1 with a value of 1 gives 0.
  const int cross = (chord[2] >> 3) & 3;
  if (cross == 1 && slot > 1) return -1;
  if (cross == 2 && slot < g_StaffCount - 1) return 1;
  return 0;
}

void ScrollItemIntoView(int item, bool force, IntRect* out) {
  if (item < 0 || item >= g_ScorePageBoxes.count) return;
  const ObjectBox& box = g_ScorePageBoxes.boxes[item];
  const double z = GetScreenZoom();
  const double x0 = z * box.left, x1 = z * box.right;
  const double yTop = z * box.top, yBottom = z * box.bottom;
  const double w = g_ScoreViewFacts.windowContentWidth, h = g_ScoreViewFacts.windowContentHeight;
  const double pageW = g_ScoreViewFacts.pageWidth * g_ScoreViewFacts.pageUnitScale * z;
  const double pageH = g_ScoreViewFacts.pageHeight * g_ScoreViewFacts.pageUnitScale * z;
  // A page smaller than the window gets a range of 0, which also keeps the clamps below valid.
  const double rangeH = std::max(0.0, std::ceil(pageW) - w), rangeV = std::max(0.0, std::ceil(pageH) - h);
  int32_t scrollH = 0, scrollV = 0;
  g_Hooks.getScoreScrollOffsets(&scrollH, &scrollV);
  int32_t newH = scrollH, newV = scrollV;
  if (x1 >= w + scrollH || x0 < scrollH || force) {
    // Centres the item as far as the range allows: a box from 900 to 940 in a window 800 wide asks
    // for 920 - 400 = 520, and a range of 300 cuts that to 300.
    newH = static_cast<int32_t>(std::clamp((x0 + x1) / 2 - w / 2, 0.0, rangeH));
  }
  if (!(yBottom < h + scrollV && yTop >= scrollV) || force) {
    newV = static_cast<int32_t>(std::clamp((yTop + yBottom) / 2 - h / 2, 0.0, rangeV));
  }
  // Clamping can lead back to the present offsets, and then nothing is redrawn, even with `force`.
  if (newH != scrollH || newV != scrollV) {
    g_Hooks.setScoreScrollOffsets(newH, newV);
    Window_Invalidate(g_ScoreZoom.scoreWindow);
    Window_Update(g_ScoreZoom.scoreWindow);
  }
  if (out == nullptr) return;
  IntRect frame{};
  Window_GetRect(g_ScoreZoom.scoreWindow, &frame);
  // Uses the new offset, so the rectangle shows where the item lies after the scroll.
  out->left = static_cast<int32_t>(x0 + frame.left - newH);
  out->right = static_cast<int32_t>(x1 + frame.left - newH);
  out->top = static_cast<int32_t>(yTop + frame.top - newV);
  out->bottom = static_cast<int32_t>(yBottom + frame.top - newV);
}

int EditBufferXOffset(const std::uint8_t*) { return -1; }

bool GetStaffReducedFlag(int slot) {
  return slot >= 0 && slot < kScoreStreamCount && g_ScoreDocument.descriptors[slot].reducedSize != 0;
}
