// Two layout aids of the staff renderer: the column alignment table that keeps simultaneous
// objects of the staves of a system in one column on sequential layout, and the positions that
// the page layout records for the objects of a page.
//
// Global record (layout_aids.cpp): `g_ColumnAlignment`, kept between passes and paints; the page
// drawing clears it on a relayout request. Main task only.
#pragma once

#include <cstdint>

#include "render/render_globals.h"

struct PageLayout;  // score/pages/score_pages.h

inline constexpr int kAlignmentRows = 128;
inline constexpr int kAlignmentColumns = 40;

struct ColumnAlignmentTable {
  std::int32_t x[kAlignmentRows][kAlignmentColumns];
};
void ClearColumnAlignment();

// Only when the layout has no entries: a larger x is stored in the cell (row, *column), a smaller
// x is raised to the cell's; *column advances. Rows and columns outside the table are left alone
// (x unchanged, the counter still advances).
void AlignColumn(double* x, int row, int* column, const PageLayout* layout);

// The x of the page layout's entry `entry` in document units (not below 0), or `fallback` when the
// layout has no such entry.
double GetLayoutEntryX(const PageLayout* layout, int entry, double fallback);
// The entry's x range and y range in document units (y up; on a reduced staff the y values lie
// 4/3 as far from `staffTop`). False when the layout has no such entry.
bool GetLayoutEntryBox(const PageLayout* layout, int entry, bool reduced, double staffTop, double* left,
                       double* right, double* top, double* bottom);
