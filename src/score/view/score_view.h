// The score model's view services that score drawing reads: the view scale and origin and the
// conversions between document and window units, the object boxes of the current page and the
// extents of its staff rows, the highlight colours of the score view, the staff slots' reduced
// flag, the page layout's staff entries, and the page and window facts the zoom uses. The
// records' globals (`g_ScorePageBoxes`, `g_ScoreViewFacts`, ...) are declared in score_globals.h.
//
// Document units have y growing upwards (a page runs from y = 0 down to minus its height);
// window units have y growing downwards.
#pragma once

#include <cstdint>

#include "platform/drawing/shapes.h"

constexpr int kMaxObjectBoxes = 4096;
constexpr int kMaxStaffRows = 65;
constexpr int kMaxStaffRowsOnPage = 256;

// ---- View scale and conversions -----------------------------------------------------------------

double GetViewScale();   // the screen zoom, or the alternate zoom while its flag is set
double GetScreenZoom();  // the screen zoom
// View origin = ((x - 1) / view scale, (y - 1) / view scale).
void SetViewOrigin(double x, double y);
// Sets the origin from the score view's scroll offsets as the page paint does, so that pointer
// conversions made between a scroll and the next paint use the scrolled origin. Nothing in
// performance mode, which sets the origin of its screens itself.
void SyncViewOriginToScroll();
double DocYToScreen(double y);       // (y + origin y) x scale
double DocLengthToScreen(double n);  // n x scale
double ScaleToScreen(double n);      // n x scale
double ScreenToDocLength(double n);  // n / scale
double ScreenToDocX(double x);       // x / scale - origin x
double ScreenToDocY(double y);       // -y / scale + origin y
double GetViewOriginX();
double GetViewOriginY();

// ---- Staff rows of the current page ----------------------------------------------------------------

// The staff rows (one staff of one system each) of the current page as the staff renderer last
// drew them, in drawing order (document units, y up): what the score model asks of them (the
// renderer's full record is render/staff_rows.h).
struct ScoreStaffRow {
  int leftX = 0, rightX = 0;  // the staff lines
  int firstObject = 0;        // the object number at which the row starts
  int middleY = 0;
  int slot = 0;
  int system = 0;
};
struct ScoreStaffRows {
  ScoreStaffRow rows[kMaxStaffRowsOnPage];
  int count = 0;
};
// The staff renderer's record of row `row` (below kMaxStaffRowsOnPage) as it drew it; true when
// the row was not counted yet or it differs from the stored one in its left edge, middle, slot
// or system.
bool StoreScoreStaffRow(int row, const ScoreStaffRow& drawn);
// The number of rows the staff renderer drew on the page.
void SetScoreStaffRowCount(int count);
// The staff row under the pointer (-1 none), kept by the score window's mouse editing.
int GetHoveredStaffRow();
void SetHoveredStaffRow(int row);

// The upward document y of staff position 0 (or of a TAB staff's lowest string) of staff `slot`
// drawn at the hovered row; 0 when no row is hovered.
int StaffPositionBase(int slot);
// The staff position (0-32) or TAB string (-1 to the string count) under the mouse record's y (window units,
// upwards), on staff slot + offset drawn at the hovered row + offset.
int PointerToStaffPosition(int windowY, int slot, int offset);
// The middle height (document units, y up) of the hovered staff row + `offset`; 0 when there is
// no such row.
int HoveredRowMiddleY(int offset);
// `PointerToStaffPosition` as though the row's middle were still `middleY` (a height
// `HoveredRowMiddleY` gave): a drag reads the pointer against the staff where it began, not
// where its own edits have moved it on the page since.
int PointerToStaffPositionFrom(int windowY, int slot, int offset, int middleY);
// The index of the chord's head at the staff position (or string) under window y; -1 for none
// and for a chord without heads. `chord` points at the chord object.
int FindHeadAtStaffPosition(int windowY, int slot, int offset, const std::uint8_t* chord);
// The same with a tolerance band when no head matches exactly.
int FindHeadAtPointer(int windowY, int slot, int offset, const std::uint8_t* chord);
// -1 for a chord drawn on the staff above (slot > 1), +1 on the staff below (slot before the
// last), else 0.
int GetChordStaffOffset(const std::uint8_t* chord, int slot);
// Scrolls the score window so that item `item` of the current page's item table is visible (or
// centred, with `force`), asking for a redraw when it moved; with `out`, gives the item's
// rectangle in the window frame's coordinates (top, left, bottom, right). An index outside the
// table changes nothing and leaves `out` alone. The scroll ranges are the page's size in window
// units beyond the window's content (g_ScoreViewFacts).
void ScrollItemIntoView(int item, bool force, IntRect* out);
// -1 for every object: the pointer's document x less this places the caret.
int EditBufferXOffset(const std::uint8_t* object);

// ---- Object boxes of the current page -------------------------------------------------------------

struct ObjectBox {
  std::int16_t left, right, top, bottom;  // document units
  std::int32_t staffSlot;
  std::int32_t offset;  // of the object in its staff stream
  std::int32_t staffRow;
};
struct ScorePageBoxes {
  ObjectBox boxes[kMaxObjectBoxes];
  int count = 0;
  // Per staff row, the top and bottom reached by its objects (document units).
  int rowTop[kMaxStaffRows];
  int rowBottom[kMaxStaffRows];
};
void ClearScorePageBoxes();
// Recording the boxes while the page is drawn (object_boxes.cpp): each box is made at least 2
// units wide and high and widens its row's extents. A new box (a full table takes none), a
// stored entry's box set again, or moved by the differences (an entry outside the table is left).
void AddObjectBox(int left, int right, int top, int bottom, int row, int slot, int offset);
void SetObjectBox(int left, int right, int top, int bottom, int row, int entry);
void ShiftObjectBox(int left, int right, int top, int bottom, int row, int entry);
// The box of an object that drew nothing, so that it still takes its number: added as the box
// 0..2 high at x -100 of `row`, then emptied (left and right -100); with the table full, the last
// box stored is emptied instead.
void AddEmptyObjectBox(int row, int slot, int offset);
// The index of the smallest object box that holds the point (document x, downward y), -1 for
// none; empty boxes (a negative left or right) are passed over.
int HitTestObjectBoxes(double x, double yDown);

// ---- Score view state read by drawing ---------------------------------------------------------------

struct ScoreViewFacts {
  int selectionColour = 56;  // colour-table index of selected objects
  int hoverColour = 25;      // colour-table index of the hovered object
  bool shadedMusic = false;  // the shaded-music option
  bool performanceMode = false;
  bool pageHasImage = false;
  double pageWidth = 0;  // page units
  double pageHeight = 0;
  double pageUnitScale = 1;
  int windowContentWidth = 0;  // score window content, window units
  int windowContentHeight = 0;
  int relayoutCount = 0;        // times the page metrics were recomputed (UpdateScorePageMetrics)
  int savedStateRefreshes = 0;  // times the window titles were refreshed (SetScoreSavedState)
};
void ResetScoreViewForTests();
// The shaded-music option as drawing reads it (printing draws without it).
void SetShadedMusic(bool on);
// Whether the current page shows a page image.
void SetPageHasImage(bool hasImage);
// The score window's content size (window units), as the window is placed.
void SetScoreWindowContentSize(int width, int height);

// The reduced-size flag of staff slot `slot`'s descriptor; false outside the slots.
bool GetStaffReducedFlag(int slot);
void UpdateScorePageMetrics(int withScrollExtent, int second);
// Forgets the work-area height that UpdateScorePageMetrics keeps from its first call, so that the
// next call takes it from the page at the current zoom.
void ForgetScoreWorkAreaHeight();
void SetScoreSavedState();

// ---- Page layout ----------------------------------------------------------------------------

// The staff boxes of a page as the staff metrics read them (a 40-byte entry each), until they
// read the score's own page layout (PageLayout, score/pages/score_pages.h).
struct PageStaffView {
  std::int16_t left;    // 0
  std::int16_t top;     // 2
  std::int16_t right;   // 4
  std::int16_t bottom;  // 6
  std::int16_t reserved1[2];
  std::int16_t lineCount;  // 12
  std::int16_t reserved2[4];
  std::int16_t type;   // 22; 2 = a staff without its own spacing
  double lineSpacing;  // 24; 0 when unknown
  std::int32_t reserved3[2];
};
static_assert(sizeof(PageStaffView) == 40, "a page layout's staff entry is 40 bytes");

struct PageLayoutView {
  std::int32_t resolution = 300;  // pixels per inch
  std::int32_t staffCount = 0;
  const PageStaffView* staffs = nullptr;
  double defaultSpacing = 0;  // the page's default spacing
};

// Facts of the page layout that score creation's staff geometry reads: the layout's base unit
// (pixels), the height of the current page image (0 none), the current page image index (-1
// none) and whether pages are being read.
struct ScorePageFacts {
  std::int32_t baseUnit = 0;
  std::int32_t pageImageHeight = 0;
  std::int32_t currentPageImage = -1;
  bool pagesBeingRead = false;
};

// Metrics of the score written by ComputeStaffMetrics (staff_metrics.h).
struct ScoreMetrics {
  double unitScale = 254.0 / 300;  // page pixels to document units
  double halfUnitScale = 127.0 / 300;
  double fifthUnitScale = 50.8 / 300;
  std::int32_t StaffHeightThreshold[7] = {};
  std::int32_t referenceStaffSize = 0;
  std::int32_t widestStaff = 0;
  // The page being drawn: its page pixels to the drawing's document units (a reference staff 24
  // units high), and its resolution (pixels per inch). Set by the staff renderer for each walk;
  // 0 until a page is drawn.
  double pixelToDocument = 0;
  double resolution = 0;
};
// The unit scales of a page of `resolution` pixels per inch: 254, 127 and 50.8 / resolution.
void SetScoreUnitScales(double resolution);
// The page being drawn: its page pixels to document units and its resolution.
void SetDrawnPageScale(double pixelToDocument, double resolution);
