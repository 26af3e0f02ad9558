// Staff names and instrument braces: the grouping of adjacent rows into instruments, the name
// labels, the braces queued during a pass and the drawing of both after the staves.
#include "render/staff_names.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/drawing/drawing.h"
#include "platform/drawing/shapes.h"
#include "platform/messages/message_tables.h"
#include "render/render_globals.h"
#include "render/score_draw_state.h"
#include "render/staff_draw_context.h"
#include "render/staff_rows.h"
#include "render/text_styles.h"
#include "score/playback/performance_mode.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/score_object.h"
#include "score/staff/staff_abbreviation.h"
#include "score/view/score_view.h"

// Names and braces come out in two phases. While rows are laid out, QueueStaffGroupBrace remembers
// the top of a group's first row and queues a record for the later ones; afterwards DrawStaffNames
// writes the names of single-row instruments and empties the queue through DrawStaffGroupBrace,
// which draws the record of a group's last row with the group's name. The grouping tests all come
// down to StavesBelongTogether on two neighbouring rows. The label table is shared:
// BuildStaffNameLabels fills it, FindStaffNameLabel searches it, and the drawing reads its hovered
// and selected rows.
StaffNameLabelTable g_StaffNameLabels;
int g_StaffNameRowCount = 0;

const BraceOutlinePoint kBraceOutline[kBraceOutlinePoints] = {
    {-10.32288, 0.28615}, {6.24384, 18.36198},    {-18.624, 37.25142},   {0, 59},
    {0, 58.18639},        {-13.50912, 37.62548},  {3.41712, 15.50343},   {-9.67872, 0},
    {3.41712, -15.50343}, {-13.50912, -37.62548}, {0, -58.18639},        {0, -59},
    {-18.624, -37.25142}, {6.24384, -18.36198},   {-10.32288, -0.28615},
};

namespace {

bool ValidRow(int row, const StaffRowTable& layout) {
  return row >= 0 && row < layout.count && row < kMaxPageRows;
}

// Does not check the row, so callers must pass one inside the table. The slot itself may be out of
// range and goes through ValidSlot before it indexes the document.
int SlotOf(int row, const StaffRowTable& layout) { return layout.rows[row].slot; }

bool ValidSlot(int slot) { return slot >= 0 && slot < kScoreStreamCount; }

// Whether the staves of two rows belong to one instrument.
bool StavesBelongTogether(int above, int below) {
  if (!ValidSlot(above) || !ValidSlot(below)) return false;
  const TCHAR* nameAbove = g_ScoreDocument.staffNames[above];
  const TCHAR* nameBelow = g_ScoreDocument.staffNames[below];
  const StaffDescriptor& a = g_ScoreDocument.descriptors[above];
  const StaffDescriptor& b = g_ScoreDocument.descriptors[below];
  // A named staff needs exactly the same name below it, so an unnamed staff under a named one
  // starts a new instrument. The reduced size is not compared in this case.
  if (nameAbove[0] != 0) {
    return std::u16string_view(nameAbove) == std::u16string_view(nameBelow) && a.tabStaff == b.tabStaff &&
           a.lineCount == b.lineCount;
  }
  if (nameBelow[0] != 0) return false;
  // Between two unnamed staves, line counts of 1 and 3 match because both are at most 3, while 4
  // and 5 do not. Here the reduced size must agree as well.
  return a.tabStaff == b.tabStaff && (a.lineCount == b.lineCount || (a.lineCount <= 3 && b.lineCount <= 3)) &&
         a.reducedSize == b.reducedSize;
}

// While the names of a page are drawn or labelled, each staff's answer below is worked out once:
// a row asks it for every row of its group, and a stream may be long.
struct EmptyBeforePageMemo {
  bool active = false;
  std::int8_t answer[kScoreStreamCount];  // -1: not worked out yet
};
EmptyBeforePageMemo g_emptyMemo;

// Keeps the memo valid for one scope, during which the current page and the streams must not
// change. Scopes must not be nested: the end of an inner one would switch the memo off for the
// outer. Copying is barred for the same reason.
class EmptyBeforePageScope {
 public:
  EmptyBeforePageScope() {
    g_emptyMemo.active = true;
    std::fill(std::begin(g_emptyMemo.answer), std::end(g_emptyMemo.answer), std::int8_t{-1});
  }
  ~EmptyBeforePageScope() { g_emptyMemo.active = false; }
  EmptyBeforePageScope(const EmptyBeforePageScope&) = delete;
  EmptyBeforePageScope& operator=(const EmptyBeforePageScope&) = delete;
};

bool ScanStaffEmptyBeforePage(int slot);

// Whether the staff holds nothing but layout marks before the current page.
bool StaffEmptyBeforePage(int slot) {
  // Outside a scope, or for a slot with no memo entry, the answer is worked out afresh and the
  // array is left untouched.
  if (!g_emptyMemo.active || !ValidSlot(slot)) return ScanStaffEmptyBeforePage(slot);
  std::int8_t& answer = g_emptyMemo.answer[slot];
  if (answer < 0) answer = ScanStaffEmptyBeforePage(slot) ? 1 : 0;
  return answer == 1;
}

bool ScanStaffEmptyBeforePage(int slot) {
  // A slot or page out of range counts as empty, which leads to the full name rather than the
  // abbreviated one.
  if (!ValidSlot(slot) || g_ScoreCurrentPage < 1 || g_ScoreCurrentPage > kScoreMaxPages) return true;
  const StaffStream& stream = g_ScoreDocument.staves[slot];
  // Pages count from 1, so page 1 reads entry 0. The offset is capped at the stream's length, and
  // a negative one becomes 0 below, which leaves nothing to scan.
  const std::int32_t end = std::min(g_ScorePageStarts[g_ScoreCurrentPage - 1].offsets[slot], stream.length);
  bool empty = true;
  ForEachScoreObject(stream.bytes, static_cast<size_t>(std::max(0, end)), g_ScoreStreamVersion, 0,
                     [&](size_t, const std::uint8_t* object, int) {
                       // The flag is overwritten for each object, so the result depends on the
                       // walk ending when false is returned, at the first object that is not a
                       // layout mark.
                       empty = IsLayoutMark(object[0]);
                       return empty;
                     });
  return empty;
}

// A row shows its staff's full name where the staff's music begins: nothing before this page and
// not shown at an earlier row of the page.
bool RowUsesFullName(int row, const StaffRowTable& layout) {
  const int slot = SlotOf(row, layout);
  // With two systems of slots 0 and 1 on a page, rows 2 and 3 find their slots at rows 0 and 1 and
  // so take the abbreviated name.
  for (int earlier = 0; earlier < row; ++earlier)
    if (SlotOf(earlier, layout) == slot) return false;
  return StaffEmptyBeforePage(slot);
}

int GroupStart(int row, const StaffRowTable& layout) {
  while (row > 0 && IsGroupedWithPreviousRow(row, layout)) --row;
  return row;
}

bool GroupUsesFullName(int row, const StaffRowTable& layout) {
  if (!IsMultiStaffInstrument(row, layout)) return RowUsesFullName(row, layout);
  int r = GroupStart(row, layout);
  bool full = RowUsesFullName(r, layout);
  // Every row of the group is stepped over, also once the answer is known.
  while (IsGroupedWithNextRow(r, layout)) {
    ++r;
    // One row whose staff has earlier music, or was already shown on this page, switches the whole
    // group to the abbreviated name, so its rows agree.
    full = RowUsesFullName(r, layout) && full;
  }
  return full;
}

// The name text of a row (full or abbreviated), copied into `out`.
void RowName(int row, const StaffRowTable& layout, TCHAR* out, int units) {
  out[0] = 0;
  const int slot = SlotOf(row, layout);
  if (!ValidSlot(slot)) return;
  const TCHAR* name = GroupUsesFullName(row, layout) ? g_ScoreDocument.staffNames[slot]
                                                     : AbbreviateStaffName(g_ScoreDocument.staffNames[slot]);
  int n = 0;
  // Copies at most units - 1 characters and leaves room for the final zero, so `units` must be at
  // least 1. A null name gives an empty text.
  for (; name != nullptr && name[n] != 0 && n < units - 1; ++n) out[n] = name[n];
  out[n] = 0;
}

double RowY(int row, const StaffRowTable& layout) { return layout.rows[row].middleY; }

}  // namespace

bool IsSameSystemAsPrevious(int row, const StaffRowTable& layout) {
  return ValidRow(row, layout) && row >= 1 && layout.rows[row].system == layout.rows[row - 1].system;
}

bool IsSameSystemAsNext(int row, const StaffRowTable& layout) {
  return ValidRow(row, layout) && row < layout.count - 1 &&
         layout.rows[row].system == layout.rows[row + 1].system;
}

bool IsGroupedWithPreviousRow(int row, const StaffRowTable& layout) {
  // The system test comes first because it also checks the row, before SlotOf reads the table at
  // row and row - 1.
  return row > 0 && IsSameSystemAsPrevious(row, layout) &&
         StavesBelongTogether(SlotOf(row - 1, layout), SlotOf(row, layout));
}

bool IsGroupedWithNextRow(int row, const StaffRowTable& layout) {
  // Asks the next row whether it joins this one, so the downward and upward tests rest on one rule
  // and cannot disagree.
  return IsSameSystemAsNext(row, layout) && IsGroupedWithPreviousRow(row + 1, layout);
}

bool IsMultiStaffInstrument(int row, const StaffRowTable& layout) {
  return IsGroupedWithPreviousRow(row, layout) || IsGroupedWithNextRow(row, layout);
}

bool IsGroupEnd(int row, const StaffRowTable& layout) {
  // False for an instrument of a single row. In a group of rows 2 to 4 only row 4 passes.
  return IsGroupedWithPreviousRow(row, layout) && !IsGroupedWithNextRow(row, layout);
}

void QueueStaffGroupBrace(int row, int, int textStyle, int carried, StaffBraceList* braces,
                          const StaffRowTable& layout, double x, double topY, double bottomY,
                          StaffGroupTops* tops) {
  if (row < 0 || row >= kMaxPageRows || braces == nullptr || tops == nullptr) return;
  // The first row of a group only leaves its top here, so it must be handed in before the rows
  // below it.
  if (!IsGroupedWithPreviousRow(row, layout)) {
    tops->topY[row] = static_cast<int>(std::lround(topY));
    tops->started[row] = true;
    return;
  }
  const int start = GroupStart(row, layout);
  StaffBraceRecord record;
  record.row = row;
  // If the group's first row was not recorded in this pass, the row's own top is used.
  // StaffGroupTops has no default values, so `started` must be cleared before a pass. In a group
  // of rows 0 to 2, rows 1 and 2 both queue a record with row 0's top.
  record.topY = tops->started[start] ? tops->topY[start] : static_cast<int>(std::lround(topY));
  record.x = x;
  record.bottomY = bottomY;
  record.named = 1;
  record.textStyle = textStyle;
  record.carried = carried;
  braces->push_back(record);
}

void DrawStaffGroupBrace(const StaffBraceRecord& record, const StaffRowTable& layout, int colour) {
  // Records of a group's middle rows are dropped here, so only the one reaching down to the last
  // row is drawn.
  if (g_ScoreDraw.measuring || !IsGroupEnd(record.row, layout)) return;
  SelectScoreColour(colour);
  const double t = record.topY, b = record.bottomY;
  // The outline's tips lie at 59 of 260 either side of its centre, so this factor makes it span
  // the staves. For t - b = 100 the height is 221 and the unit 0.85, which puts the tips 50.15
  // from the centre.
  const double height = 2.21 * (t - b);
  const double centreY = b + (t - b) / 2 + 0.5;  // y up
  const double unit = height / 260;
  const double x0 = record.x - 1;
  CurvePoint device[kBraceOutlinePoints];
  const double pixel = GetDevicePixel();
  for (int i = 0; i < kBraceOutlinePoints; ++i) {
    const double shift = i >= 4 && i <= 10 ? pixel : 0;  // the inner edge, one device unit right
    // Only y is scaled by the brace's height, so a tall brace is no wider than a short one. The
    // outline counts y downwards and the score upwards, hence the subtraction.
    device[i] = CurvePoint{static_cast<double>(ScoreToDeviceX(x0 + kBraceOutline[i].x + shift)),
                           static_cast<double>(ScoreToDeviceY(centreY - kBraceOutline[i].y * unit))};
  }
  PointList outline;
  FlattenCubicBezier(device[0], device[1], device[2], device[3], &outline);
  FlattenCubicBezier(device[4], device[5], device[6], device[7], &outline);
  PointList second;
  FlattenCubicBezier(device[7], device[8], device[9], device[10], &second);
  // Point 7 ends the second curve and starts the third. The third is flattened into a list of its
  // own so that its first point can be left out.
  outline.insert(outline.end(), second.begin() + 1, second.end());
  PointList last;
  FlattenCubicBezier(device[11], device[12], device[13], device[14], &last);
  outline.insert(outline.end(), last.begin(), last.end());
  Gdi_BeginPath(nullptr);
  Gdi_MoveTo(static_cast<int>(outline[0].x), static_cast<int>(outline[0].y));
  for (const auto& point : outline)
    Gdi_LineTo(static_cast<int>(point.x), static_cast<int>(point.y), 0, 0, 2, nullptr);
  Gdi_LineTo(static_cast<int>(outline[0].x), static_cast<int>(outline[0].y), 0, 0, 2, nullptr);
  Gdi_EndPathFill(nullptr);
  if (record.named) DrawStaffName(colour, record.textStyle, 0, record.row, layout, true, centreY - 4);
}

void BuildStaffNameLabels() {
  const EmptyBeforePageScope memo;
  // Takes the smaller of the two row counts and keeps it within the label array; a negative count
  // gives no labels.
  const int rows = std::clamp(std::min(g_StaffNameRowCount, g_StaffRows.count), 0, kMaxPageRows);
  for (int i = 0; i < rows; ++i) {
    StaffNameLabel& label = g_StaffNameLabels.labels[i];
    const double start = g_StaffRows.rows[i].startX;
    // A grouped row stops 12 units before the staff to leave room for the brace: a start of 60
    // gives 48, or 59 for a single row. The right edge is at least 32.
    const double right = std::max(32.0, start - (IsMultiStaffInstrument(i, g_StaffRows) ? 12 : 1));
    // Score y grows upwards and label boxes count downwards, so the sign is turned and the top is
    // the smaller value.
    const double y = -RowY(i, g_StaffRows);
    // A row far off the page (or a large zoom) lies beyond the 16-bit label box: held at its edge.
    const auto box = [](double v) { return static_cast<std::int16_t>(std::clamp(v, -32768.0, 32767.0)); };
    label.left = box(ScaleToScreen(5));
    label.right = box(ScaleToScreen(right));
    label.top = box(ScaleToScreen(y - 11));
    label.bottom = box(ScaleToScreen(y + 13));
    label.wide = label.right >= label.left + ScaleToScreen(32);
    RowName(i, g_StaffRows, label.name, kStaffNameLabelUnits);
  }
  // The hovered and selected rows are left as they were by a rebuild.
  g_StaffNameLabels.count = rows;
}

int FindStaffNameLabel(double windowX, double windowY) {
  // The labels lie in document units times the view scale, counted downwards from the page top.
  const double x = ScaleToScreen(ScreenToDocX(windowX)), y = ScaleToScreen(-ScreenToDocY(windowY));
  const int count = std::clamp(g_StaffNameLabels.count, 0, kMaxPageRows);
  for (int row = 0; row < count; ++row) {
    const StaffNameLabel& label = g_StaffNameLabels.labels[row];
    // The right and bottom edges are outside the box, so labels that touch do not share a point.
    // Where labels overlap, the lower row number wins.
    if (x >= label.left && x < label.right && y >= label.top && y < label.bottom) return row;
  }
  return -1;
}

void DrawStaffName(int colour, int style, int, int row, const StaffRowTable& layout, bool group,
                   double groupY) {
  if (!ValidRow(row, layout)) return;
  // The spare 16 units take the number appended to a placeholder: 127 characters, a space, up to
  // 11 for an int and the final zero make 140 of 144.
  TCHAR text[kStaffNameLabelUnits + 16];
  RowName(row, layout, text, kStaffNameLabelUnits);
  const bool selected = row == g_StaffNameLabels.selectedRow, hovered = row == g_StaffNameLabels.hoveredRow;
  bool placeholder = false;
  if (text[0] == 0 && !g_ScoreDraw.printing && (selected || hovered)) {
    const bool full = GroupUsesFullName(row, layout);
    char narrow[kStaffNameLabelUnits];
    Msg_LookupKey(full ? "INST_STAVE" : "INST_STAVEABBR", text, kStaffNameLabelUnits);
    int n = 0;
    while (text[n] != 0) ++n;
    std::snprintf(narrow, sizeof narrow, " %d", SlotOf(row, layout));
    for (int k = 0; narrow[k] != 0; ++k) text[n++] = static_cast<TCHAR>(narrow[k]);
    text[n] = 0;
    placeholder = true;
    if (colour == 7) colour = 3;
  }
  if (text[0] == 0) return;
  // The selected row of a group writes its name at its own height, so a group name within 40 units
  // of that row is left out to keep the two from colliding. With rows centred at -100 and -160 the
  // group name lies near -134, 34 from the upper row, and is dropped.
  if (group && !g_ScoreDraw.printing && g_StaffNameLabels.selectedRow >= 0 &&
      ValidRow(g_StaffNameLabels.selectedRow, layout) &&
      std::fabs(groupY - RowY(g_StaffNameLabels.selectedRow, layout)) <= 40)
    return;
  const double y = group ? groupY : RowY(row, layout) - 4;
  const double start = layout.rows[row].startX;
  // A start of 60 puts the text's right edge at 48 for a grouped row and 58 for a single one; a
  // very small start stops at 31.
  const double right = std::max(start - (IsMultiStaffInstrument(row, layout) ? 19 : 9), 24.0) + 7;
  if (!placeholder || g_ScoreDraw.printing) colour = placeholder ? 7 : colour;
  DrawRichText(text, colour, style, nullptr, true, true, right, y, true, -1);
}

void DrawStaffNames(int style, int, StaffBraceList* braces, const StaffRowTable& layout, bool performance) {
  const EmptyBeforePageScope memo;
  const int shaded = g_ScoreViewOptions.shadedMusic;
  for (int row = 0; row < layout.count; ++row) {
    const bool selected = row == g_StaffNameLabels.selectedRow;
    if (performance && !IsRowOnPerformanceScreen(row)) continue;  // a row not drawn in this mode
    // Grouped rows get their name with the brace. The selected row is the exception on screen,
    // where it is written on its own.
    if (IsMultiStaffInstrument(row, layout) && !(selected && !g_ScoreDraw.printing)) continue;
    int colour = 7;
    // The hover colour goes before the shading, and a selected row is not shaded.
    if (row == g_StaffNameLabels.hoveredRow)
      colour = g_ScoreViewFacts.hoverColour;
    else if (!performance && shaded && !selected)
      colour = 3;
    DrawStaffName(colour, style, 0, row, layout, false, 0);
  }
  if (braces == nullptr) return;
  const int colour = shaded && !g_ScoreDraw.printing && !performance ? 3 : 7;
  while (!braces->empty()) {
    // The record is copied because pop_front destroys it. The queue is empty afterwards, so
    // nothing carries over into the next pass.
    const StaffBraceRecord record = braces->front();
    braces->pop_front();
    DrawStaffGroupBrace(record, layout, colour);
  }
}
