// The staff rows of the page as the staff renderer last drew them: per row its left and right x,
// first object number, middle y, band, staff slot, start point and system, and the extremes over
// all rows. The staff names and braces, the bad-timing marks and the editor read them.
//
// Global record (staff_rows.cpp): `g_StaffRows`, written by the staff renderer in every pass,
// cleared by `ResetStaffRowsForTests`. Main task only.
#pragma once

#include <cstdint>

#include "render/render_globals.h"

inline constexpr int kMaxPageRows = 65;

struct StaffRowGeometry {
  double left = 0, right = 0;  // x of the staff lines
  int firstObject = 0;         // object number at which the row starts
  double middleY = 0;          // y of the row's middle (y up)
  double bandTop = 0, bandBottom = 0;
  int slot = 0;                   // staff slot shown by the row
  double startX = 0, startY = 0;  // the row start (startY: the staff's top line, y up)
  int system = 0;
};

struct StaffRowTable {
  StaffRowGeometry rows[kMaxPageRows];
  int count = 0;
  double topY = 0, bottomY = 0, leftX = 0, rightX = 0;  // extremes over all rows
};
void ResetStaffRowsForTests();
