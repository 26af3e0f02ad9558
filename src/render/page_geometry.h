// The geometry of the current page in document units: the factor from the page layout's pixels
// to document units (the page's image scale, score_pages.h: a staff of the reference height
// spans the renderer's 24 units, so the music drawn at the renderer's sizes fills the staves the
// layout placed), the page's size, and the staff rows the layout placed. Pure functions over a page layout;
// any thread.
#pragma once

#include "score/pages/score_pages.h"

struct PageGeometry {
  struct Row {
    double left = 0, right = 0;  // document units
    double middle = 0;           // y of the middle of the staff (y up)
  };
  double pixelToDoc = 72.0 / 300;            // page pixels to document units
  double pageWidth = 595, pageHeight = 842;  // document units
  Row rows[kPageMaxStaffEntries];
  int rowCount = 0;
  // The layout's row `row`, or null when the layout has none.
  const Row* RowFor(int row) const { return row >= 0 && row < rowCount ? &rows[row] : nullptr; }
};

// The geometry of `layout` (with the document's page size when the layout has none).
PageGeometry ComputePageGeometry(const PageLayout& layout);
