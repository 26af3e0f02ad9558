// The column alignment table of sequential layout and the positions the page layout records for
// the objects of a page. The layout's object boxes are in document units like the object boxes
// they are filled from (left, right, and top and bottom counted downwards); the page's image scale
// is 100 per cent.
#include "render/layout_aids.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "score/pages/score_pages.h"
#include "score/score_globals.h"
#include "score/view/score_view.h"

ColumnAlignmentTable g_ColumnAlignment;

void ClearColumnAlignment() { std::memset(&g_ColumnAlignment, 0, sizeof g_ColumnAlignment); }

namespace {

bool HasEntries(const PageLayout* layout) { return layout != nullptr && layout->itemCount > 0; }
bool HasEntry(const PageLayout* layout, int entry) {
  return HasEntries(layout) && entry >= 0 && entry < std::min<int>(layout->itemCount, kPageMaxItems);
}

}  // namespace

void AlignColumn(double* x, int row, int* column, const PageLayout* layout) {
  const int at = (*column)++;
  if (HasEntries(layout) || row < 0 || row >= kAlignmentRows || at < 0 || at >= kAlignmentColumns) return;
  std::int32_t& cell = g_ColumnAlignment.x[row][at];
  if (*x > cell)
    cell = static_cast<std::int32_t>(std::lround(*x));
  else
    *x = cell;
}

double GetLayoutEntryX(const PageLayout* layout, int entry, double fallback) {
  if (!HasEntry(layout, entry)) return fallback;
  const double scale = g_ScoreMetrics.pixelToDocument > 0 ? g_ScoreMetrics.pixelToDocument : 1;
  return std::max(0.0, std::round(static_cast<double>(layout->objectBoxes[entry][0]) * scale));
}

bool GetLayoutEntryBox(const PageLayout* layout, int entry, bool reduced, double staffTop, double* left,
                       double* right, double* top, double* bottom) {
  if (!HasEntry(layout, entry)) return false;
  const std::int32_t* box = layout->objectBoxes[entry];
  const double scale = g_ScoreMetrics.pixelToDocument > 0 ? g_ScoreMetrics.pixelToDocument : 1;
  *left = box[0] * scale;
  *right = box[1] * scale;
  // Stored downwards; returned y up.
  *top = -box[2] * scale;
  *bottom = -box[3] * scale;
  if (reduced) {
    *top = staffTop + (*top - staffTop) * 4 / 3;
    *bottom = staffTop + (*bottom - staffTop) * 4 / 3;
  }
  return true;
}
