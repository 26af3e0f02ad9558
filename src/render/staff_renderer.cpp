// The staff renderer: the walk over the page's staves and systems, the per-staff measures, the
// colour decisions, the object boxes, the staff-row geometry and the caret record.
#include "render/staff_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "render/chord_drawing.h"
#include "render/page_geometry.h"
#include "render/render_globals.h"
#include "render/rest_drawing.h"
#include "render/score_draw_state.h"
#include "render/score_zoom.h"
#include "render/spanner_collection.h"
#include "render/staff_names.h"
#include "render/staff_objects.h"
#include "render/staff_rows.h"
#include "render/text_objects.h"
#include "score/pages/page_items.h"
#include "score/pages/score_pages.h"
#include "score/playback/performance_mode.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/score_object.h"
#include "score/view/score_view.h"
#include "score/view/score_zoom_state.h"

int SelectObjectColours(const int** objectMap, const int* normalMap, const int* defaultMap, int defaultColour,
                        int staffColour, bool selected, bool editingRow) {
  int colour;
  if (selected) {
    *objectMap = kNormalColourMap;
    colour = g_ScoreViewFacts.selectionColour;
  } else if (editingRow) {
    *objectMap = kNormalColourMap;
    colour = 7;
  } else {
    *objectMap = normalMap;
    colour = defaultColour;
  }
  (void)defaultMap;
  (void)staffColour;
  SelectScoreColour(colour);
  return colour;
}

int SelectTabRhythmColour(int slot, int shadedColour, int colour, const int* shadedMap, const int** map) {
  const bool tab = slot >= 0 && slot < kScoreStreamCount && g_ScoreDocument.descriptors[slot].tabStaff != 0;
  if (tab && g_TabRhythmHidden) {
    *map = shadedMap;
    SelectScoreColour(shadedColour);
    return shadedColour;
  }
  return colour;
}

namespace {

// The rows as the score view's zoom, strip and redraw requests read them: each row's band (its
// top and bottom, y up), its middle line (counted down the page) and whether it shares an
// instrument group with the row before.
void RecordZoomRows(const StaffRowTable& table) {
  ScoreZoomState zoom = g_ScoreZoom;
  zoom.rowCount = std::min(table.count, kMaxStaffRows);
  for (int i = 0; i < zoom.rowCount; ++i) {
    zoom.rowTop[i] = static_cast<int>(table.rows[i].bandTop);
    zoom.rowBottom[i] = static_cast<int>(table.rows[i].bandBottom);
    zoom.lineY[i] = static_cast<int>(-table.rows[i].middleY);  // counted downwards
    zoom.groupedWithPrevious[i] = IsGroupedWithPreviousRow(i, table);
  }
  SetScoreZoomRows(zoom);
}

constexpr int kSystemEnd = LayoutMarkSystemEnd;

// Where each stream's part of the page begins and ends, clamped to the stream.
struct PageRanges {
  std::int32_t at[kScoreStreamCount] = {};
  std::int32_t end[kScoreStreamCount] = {};
};

PageRanges FindPageRanges() {
  PageRanges r;
  const int page = g_ScoreCurrentPage;
  for (int k = 0; k < kScoreStreamCount; ++k) {
    const std::int32_t length = std::max(0, g_ScoreDocument.staves[k].length);
    if (g_ScoreDocument.staves[k].bytes == nullptr) continue;
    r.at[k] = std::clamp(g_ScorePageStarts[page - 1].offsets[k], 0, length);
    r.end[k] =
        page < g_ScorePageCount ? std::clamp(g_ScorePageStarts[page].offsets[k], r.at[k], length) : length;
  }
  return r;
}

bool IsSelected(int objectNumber, const std::uint8_t* object) {
  if (objectNumber == g_ScoreCaretState.caret) {
    if ((object[0] & 7) != 4) return true;
    if (AreAllHeadsSelected(object)) return true;
  }
  const int count = std::clamp<int>(g_ScoreCaretState.selectionCount, 0, kScoreSelectionMax);
  for (int i = 0; i < count; ++i) {
    if (g_ScoreCaretState.selection[i] == objectNumber) return true;
  }
  return false;
}

// The sequential width of an object kind that its drawer did not advance over.
double SequentialWidth(const std::uint8_t* object) {
  switch (object[0] & 7) {
    case 0:
      return 8;
    case 1:
      return 28;
    case 2:
      return 7 * ((object[1] >> 1) & 7) + 10;
    case 3:
      return 28;
    default:
      return 0;
  }
}

void DrawStaffLines(const PageWalk& walk) {
  const StaffMeasures& staff = walk.staff;
  if (staff.lines <= 0) return;
  SelectScoreColour(walk.shaded ? 3 : 7);
  const double step = staff.lines > 1 ? staff.height / (staff.lines - 1) : 0;
  for (int line = 0; line < staff.lines; ++line) {
    const double y = staff.top - line * step;
    ScoreLine(staff.left, y, staff.right, y, 0.5);
  }
}

void StaffMeasuresFor(int slot, int row, double defaultTop, const PageGeometry& geometry,
                      StaffMeasures* out) {
  const StaffDescriptor& d = g_ScoreDocument.descriptors[slot];
  StaffMeasures& m = *out;
  m.slot = slot;
  m.row = row;
  m.lines = std::clamp<int>(d.lineCount, 0, 6);
  m.tab = d.tabStaff != 0;
  m.reduced = IsReducedStaff(slot);
  m.s = GetStaffLineSpacing(slot);
  m.t = std::round(1.5 * m.s);
  m.u = m.tab ? m.t : m.s;
  m.height = std::max(0, m.lines - 1) * m.u;
  if (m.lines > 0 && m.lines < 4) m.height *= 2;
  if (m.lines > 0 && m.lines < 4 && !m.tab) m.s = m.height / std::max(1, 2 * (m.lines - 1)) * 2;
  if (const PageGeometry::Row* r = geometry.RowFor(row)) {
    m.left = r->left;
    m.right = r->right;
    m.top = r->middle + m.height / 2;
  } else {
    m.left = 60;
    m.right = std::max(120.0, geometry.pageWidth - 60);
    m.top = defaultTop;
  }
}

// The caret's staff: the y of each of its 32 staff positions.
void RecordCaretStaff(const PageWalk& walk) {
  for (int p = 0; p < 32; ++p)
    g_ScoreCaret.positionY[p] = static_cast<int>(std::lround(StaffPositionY(walk.staff, p)));
  g_ScoreCaret.object = walk.objectNumber;
}

// A page text whose measured width differs by 4 units or more from its stored ends keeps its
// place on the page: the ends move, the left end is written back (times 127 / resolution) and the
// layout has changed.
bool CorrectPageText(PageWalk* walk, const TextObjectResult& text, double pageWidth) {
  if (!text.pageText || g_ScoreDraw.printing || text.xFieldOffset < 0) return false;
  const double stored = text.right - text.left;
  const double difference = text.measuredWidth - stored;
  if (std::abs(difference) < 4) return false;
  double left = text.left;
  const double space = pageWidth - text.right;
  if (space > 1.5 * text.left) {
    // only the right end moves
  } else if (text.left > 1.5 * space) {
    left = text.right - text.measuredWidth;
  } else {
    left = text.left - difference / 2;
  }
  if (left == text.left) return false;
  const std::int32_t at = text.xFieldOffset;
  const StaffStream& stream = g_ScoreDocument.staves[walk->staff.slot];
  if (at < 0 || at + 1 >= stream.length) return false;
  const double resolution = walk->layout->resolution > 0 ? walk->layout->resolution : 300;
  const int value = std::max(0, static_cast<int>(left / walk->pixelToDoc * 127 / resolution));
  SetStaffStreamWord(walk->staff.slot, at, value);
  return true;
}

// Hands the object to the drawer of its kind. Returns true when the layout changed.
bool DrawScoreObject(PageWalk* walk, const std::uint8_t* object, int length, double pageWidth,
                     bool* ownLines) {
  if (walk->isCaret) RecordCaretStaff(*walk);
  const bool wasMeasuring = g_ScoreDraw.measuring;
  bool changed = false;
  SyncDrawContext(walk);
  StaffDrawContext& draw = walk->draw;
  switch (object[0] & 7) {
    case 0:
      FlushBeamsAndTuplets(draw);
      DrawBarline(draw);
      break;
    case 1:
      DrawClefObject(draw);
      break;
    case 2:
      DrawKeySignatureObject(draw);
      break;
    case 3:
      DrawTimeSignatureObject(draw);
      break;
    case 4:
      DrawChordObject(walk, object, length);
      break;
    case 5:
      DrawRestObject(walk, object);
      break;
    case 6:
      DrawSymbolObject(draw);
      break;
    default: {
      TextObjectResult text;
      DrawTextObject(draw, &text);
      if (text.staffStart) *ownLines = true;  // it drew the lines, or the staff has none
      if (text.staffStart && text.hasLines) {
        walk->staff.left = text.staffX;
        walk->staff.top = text.staffTop;
        walk->staff.right = text.staffX + text.staffLength;
      }
      changed = CorrectPageText(walk, text, pageWidth);
      break;
    }
  }
  const int kind = object[0] & 7;
  if (kind != 4 && kind != 5) walk->penX = std::max(walk->penX, draw.penX);
  g_ScoreDraw.measuring = wasMeasuring;
  return changed;
}

}  // namespace

bool DrawPageStaves(int originX, int originY, std::uint8_t print, std::uint8_t* layoutChanged,
                    std::uint8_t* namesChanged, int* nameRows, StaffBraceList* braces,
                    std::uint8_t settlePassAllowed, std::uint8_t finalPass, RGBColor paper,
                    const PageLayout& layout, int, int, bool performance, int, int, int) {
  // The editing row is the row of the caret's box as the previous pass recorded it.
  const int caret = g_ScoreCaretState.caret;
  const int editingRow =
      caret >= 0 && caret < g_ScorePageBoxes.count ? g_ScorePageBoxes.boxes[caret].staffRow : -1;
  ClearScorePageBoxes();
  if (g_ScoreCurrentPage < 1 || g_ScoreCurrentPage > g_ScorePageCount) return false;
  const PageGeometry geometry = ComputePageGeometry(layout);
  // The objects' drawers read stored page positions in the same units as the walk.
  SetDrawnPageScale(geometry.pixelToDoc, layout.resolution > 0 ? layout.resolution : 300);
  PageRanges ranges = FindPageRanges();

  // The walk's state: the spanner collections are large, so they live on the heap for one call.
  auto walkState = std::make_unique<PageWalk>();
  auto memory = std::make_unique<StaffWalkMemory>();
  auto groupTops = std::make_unique<StaffGroupTops>();
  ResetStaffWalkMemory(memory.get());
  PageWalk& walk = *walkState;
  walk.draw.memory = memory.get();
  walk.draw.braces = braces;
  walk.draw.groupTops = groupTops.get();
  walk.draw.originX = originX;
  walk.draw.originY = originY;
  walk.layout = &layout;
  walk.pixelToDoc = geometry.pixelToDoc;
  walk.hasXTable = layout.itemCount > 0;
  walk.paper = paper;
  walk.performance = performance;
  walk.tabRhythmShown = !g_TabRhythmHidden || (!print && !performance);
  walk.drawMusic = !settlePassAllowed || print || performance;
  walk.drawFurniture = !finalPass;
  const bool shading = g_ScoreViewFacts.shadedMusic && !print && !performance;
  const int staffColour = shading ? 3 : 7;
  const int* staffMap = shading ? kShadedColourMap : kNormalColourMap;

  int row = 0;
  bool rowsChanged = false;
  // Rows beyond those whose name labels are built are new in every pass until the labels are.
  const int labelledRows = *nameRows;
  double nextTop = -60;
  const int lastUpperSlot = std::min(g_StaffCount, kScoreStreamCount) - 1;
  // Every round consumes at least one byte of some stream, or ends the walk.
  while (true) {
    bool anyUpper = false;
    for (int k = 1; k <= lastUpperSlot; ++k) anyUpper = anyUpper || ranges.at[k] < ranges.end[k];
    const bool baseOnly = !anyUpper && ranges.at[0] < ranges.end[0];
    if (!anyUpper && !baseOnly) break;
    const int firstSlot = baseOnly ? 0 : 1;
    const int lastSlot = baseOnly ? 0 : lastUpperSlot;
    bool progressed = false;
    for (int slot = firstSlot; slot <= lastSlot; ++slot) {
      std::int32_t& at = ranges.at[slot];
      const std::int32_t end = ranges.end[slot];
      if (at >= end) continue;
      const std::uint8_t* bytes = g_ScoreDocument.staves[slot].bytes;
      const std::int32_t start = at;
      // An empty system (a system end right after another layout mark) records no row.
      const bool emptySystem = bytes[at] == kSystemEnd && (at == 0 || IsLayoutMark(bytes[at - 1]));
      if (emptySystem || bytes[at] == LayoutMarkPageStart || bytes[at] == LayoutMarkStaffEnd) {
        at = bytes[at] == kSystemEnd ? at + 1 : end;
        progressed = true;
        continue;
      }
      SetCurrentStaff(row, slot);
      StaffMeasuresFor(slot, row, nextTop, geometry, &walk.staff);
      walk.bytes = bytes;
      walk.streamLength = end;
      walk.rowStart = start;
      walk.penX = walk.staff.left + 16;
      walk.previousObjectX = walk.staff.left;
      walk.previousWasChord = false;
      walk.previousHigh = walk.previousLow = 14;
      walk.editingRow = row == editingRow;
      // In performance mode only the rows of the current screen are drawn; the others are laid out.
      walk.rowShown = !performance || g_ScoreDraw.measuring || IsRowOnPerformanceScreen(row);
      walk.shaded = shading && !walk.editingRow;
      walk.defaultColour = walk.shaded ? 3 : 7;
      walk.normalMap = walk.shaded ? kShadedColourMap : kNormalColourMap;
      walk.draw.barlineNumber = 0;
      walk.draw.lastBarlineX = walk.staff.left;
      walk.draw.lastBarlineIsStaffStart = true;
      walk.draw.previousKind = -1;
      walk.draw.firstStaffOfSystem = slot == firstSlot;
      const int firstObject = walk.objectNumber;
      // A row whose first object is not a staff start (which draws them) gets the staff lines of
      // its default place once that object is drawn.
      bool linesDone = false;
      while (at < end) {
        const std::uint8_t first = bytes[at];
        if (first == kSystemEnd) {
          ++at;
          break;
        }
        if (IsLayoutMark(first)) {  // the page's or the stream's end
          SyncDrawContext(&walk);
          FlushBeamsAndTuplets(walk.draw);
          at = end;
          break;
        }
        const int length =
            ScoreObjectLengthIn(bytes + at, static_cast<size_t>(end - at), g_ScoreStreamVersion);
        if (length < 1 || length > end - at) {  // a damaged object: the rest of the stream is not read
          at = end;
          break;
        }
        walk.offset = at;
        const int number = std::min(walk.objectNumber, kMaxObjectBoxes - 1);
        walk.objectX = walk.penX;
        if (walk.hasXTable && number < layout.itemCount) {
          // The page layout's x of the object, at the page's image scale.
          walk.objectX = std::max(0.0, std::round(layout.objectBoxes[number][0] * geometry.pixelToDoc));
        }
        walk.selected = IsSelected(number, bytes + at);
        walk.isCaret = number == g_ScoreCaretState.caret;
        walk.colour = SelectObjectColours(&walk.map, walk.normalMap, staffMap, walk.defaultColour,
                                          staffColour, walk.selected, walk.editingRow);
        const int boxesBefore = g_ScorePageBoxes.count;
        const double penBefore = walk.penX;
        bool ownLines = false;
        if (DrawScoreObject(&walk, bytes + at, length, geometry.pageWidth, &ownLines)) *layoutChanged = 1;
        if (!linesDone && !ownLines && walk.drawFurniture && walk.rowShown) DrawStaffLines(walk);
        linesDone = true;
        if (g_ScorePageBoxes.count == boxesBefore) {
          // Every object takes its number: one that drew nothing records an empty box.
          AddEmptyObjectBox(row, slot, at);
        }
        if (walk.penX == penBefore) walk.penX = walk.objectX + SequentialWidth(bytes + at);
        walk.previousObjectX = walk.objectX;
        walk.draw.previousKind = first & 7;
        walk.draw.previousRight = walk.penX;
        ++walk.objectNumber;
        walk.map = walk.normalMap;
        at += length;
      }
      progressed = progressed || at > start;
      // The row's end: ties across the break, beams that did not reach a barline.
      SyncDrawContext(&walk);
      EndTiesAtSystemBreak(walk.draw);
      FlushBeamsAndTuplets(walk.draw);
      // The row's geometry.
      const int middleY = static_cast<int>(std::lround(walk.staff.top - walk.staff.height / 2));
      if (row < kMaxStaffRowsOnPage) {
        ScoreStaffRow g;
        g.leftX = static_cast<int>(walk.staff.left);
        g.rightX = static_cast<int>(walk.staff.right);
        g.firstObject = firstObject;
        g.middleY = middleY;
        g.slot = slot;
        g.system = walk.system;
        if (StoreScoreStaffRow(row, g) || row >= labelledRows) rowsChanged = true;
      }
      if (row < kMaxPageRows) {
        const int strip = GetImageStripHeight();
        const double band = strip == kNoImageStrip ? 40 : strip / 2.0;
        StaffRowGeometry& r = g_StaffRows.rows[row];
        r.left = walk.staff.left;
        r.right = walk.staff.right;
        r.firstObject = firstObject;
        r.middleY = middleY;
        r.bandTop = middleY + band;
        r.bandBottom = middleY - band;
        r.slot = slot;
        r.startX = walk.staff.left;
        r.startY = walk.staff.top;
        r.system = walk.system;
        g_StaffRows.count = row + 1;
        QueueStaffGroupBrace(row, 0, 14, 0, braces, g_StaffRows, walk.staff.left, walk.staff.top,
                             walk.staff.top - walk.staff.height, groupTops.get());
      }
      nextTop = walk.staff.top - walk.staff.height - 62;
      ++row;
    }
    if (!progressed) break;
    ++walk.system;
    nextTop -= 20;  // the next system starts 20 units further down
  }
  const int rows = std::min(row, kMaxStaffRowsOnPage);
  if (rows != g_ScoreStaffRows.count || rows != labelledRows) rowsChanged = true;
  SetScoreStaffRowCount(rows);
  StaffRowTable& table = g_StaffRows;
  table.count = std::min(row, kMaxPageRows);
  if (table.count > 0) {
    table.topY = table.bottomY = table.rows[0].middleY;
    table.leftX = table.rows[0].left;
    table.rightX = table.rows[0].right;
    for (int i = 1; i < table.count; ++i) {
      table.topY = std::max(table.topY, table.rows[i].middleY);
      table.bottomY = std::min(table.bottomY, table.rows[i].middleY);
      table.leftX = std::min(table.leftX, table.rows[i].left);
      table.rightX = std::max(table.rightX, table.rows[i].right);
    }
  }
  RecordZoomRows(table);
  if (rowsChanged) {
    *namesChanged = 1;
    *nameRows = rows;
  }
  return true;
}
