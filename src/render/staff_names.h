// Staff names and instrument braces: which rows of a page form an instrument group (adjacent rows
// of one system with the same name and kind of staff), the name labels that the pointer handling
// hit-tests, the braces queued while the staff renderer lays out the rows, and the drawing of
// names and braces after the staves. Rows are those of the staff-row table (staff_rows.h),
// counted from 0.
//
// Global records (staff_names.cpp): `g_StaffNameLabels` (the label table and its count) and
// `g_StaffNameRowCount` (rows whose labels are built). Main task only.
#pragma once

#include <cstdint>
#include <deque>

#include "platform/text/tchar.h"
#include "render/render_globals.h"

struct StaffRowTable;  // staff_rows.h

inline constexpr int kStaffNameLabelUnits = 128;

struct StaffNameLabel {
  std::int16_t left = 0, top = 0, right = 0, bottom = 0;  // window units
  bool wide = false;                                      // at least 32 units wide
  TCHAR name[kStaffNameLabelUnits] = {};
};
struct StaffNameLabelTable {
  StaffNameLabel labels[65];
  int count = 0;
  int hoveredRow = -1;   // the name under the pointer (-1 none)
  int selectedRow = -1;  // the selected staff row (-1 none)
};

// One brace (and group name) queued by the staff renderer for the end of the page.
struct StaffBraceRecord {
  int row = 0;
  int topY = 0;        // top y of the group's first row
  double x = 0;        // the rows' left edge
  double bottomY = 0;  // bottom y of this row
  std::uint8_t named = 0;
  std::uint8_t rendererState = 0;
  int textStyle = 14;
  int carried = 0;
};
using StaffBraceList = std::deque<StaffBraceRecord>;

// Per row, the topmost y of the group it starts; kept by QueueStaffGroupBrace over one pass.
struct StaffGroupTops {
  int topY[65];
  bool started[65];
};

// The outline of a brace, right edge at x 0 and centre at y 0: x in document units for a brace of
// the standard width, y in 260ths of the brace's height (counted downwards). Points 1-4, 5-8, 8-11
// and 12-15 (from 1) are cubic curves, the other joins straight lines. The waveform view's score
// preview draws its braces from the same outline.
struct BraceOutlinePoint {
  double x, y;
};
inline constexpr int kBraceOutlinePoints = 15;
extern const BraceOutlinePoint kBraceOutline[kBraceOutlinePoints];

bool IsSameSystemAsPrevious(int row, const StaffRowTable& layout);
bool IsSameSystemAsNext(int row, const StaffRowTable& layout);
bool IsGroupedWithPreviousRow(int row, const StaffRowTable& layout);
bool IsGroupedWithNextRow(int row, const StaffRowTable& layout);
bool IsMultiStaffInstrument(int row, const StaffRowTable& layout);
bool IsGroupEnd(int row, const StaffRowTable& layout);

// Called by the staff renderer for every row it ends: a row not grouped with its predecessor
// records its top y as its group's top; a grouped row queues a brace from that top to itself.
void QueueStaffGroupBrace(int row, int ignored, int textStyle, int carried, StaffBraceList* braces,
                          const StaffRowTable& layout, double x, double topY, double bottomY,
                          StaffGroupTops* tops);
void DrawStaffGroupBrace(const StaffBraceRecord& record, const StaffRowTable& layout, int colour);

// Rebuilds the label table for `g_StaffNameRowCount` rows of `g_StaffRows`.
void BuildStaffNameLabels();
// The row whose name label holds the score view's point (window units from the view's top left
// corner, y downwards), or -1.
int FindStaffNameLabel(double windowX, double windowY);
// Draws every name (text style `style`), then pops and draws every queued brace.
void DrawStaffNames(int style, int ignored, StaffBraceList* braces, const StaffRowTable& layout,
                    bool performance);
void DrawStaffName(int colour, int style, int ignored, int row, const StaffRowTable& layout, bool group,
                   double groupY);
