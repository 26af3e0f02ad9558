// The score view's zoom (snapping and limits), fitting the page into the window, the page-image
// strip between staff rows, the vertical offset of the page in the view, and redraw requests
// for areas of the page, over the zoom record of score/view/score_zoom_state.h. Main task only.
#pragma once

#include <cstdint>

#include "score/view/score_view.h"
#include "score/view/score_zoom_state.h"

int GetImageStripHeight();
int GetScoreViewTopOffset();  // window units
void SetScoreZoom(bool resetViews, double zoom);
void SetScoreZoomPercent(bool resetViews, double fraction);
void SetScoreZoomNormal(bool resetViews, double zoom);
void UseNormalZoom();
double ComputeFitZoom();
// The strip height for the rows of the current page (kNoImageStrip without a page image or in
// performance mode).
int ComputeImageStripHeight();
int RelayoutScoreView(int ignored, bool refit);

// Redraw requests on the score window, in window units.
void RedrawStaffBand(int row);
void RedrawStaffBandWide(int row);
void RedrawStaffBandPageWidth(int row);
void RedrawStaffRange(int firstRow, int lastRow);
void RedrawScoreArea(std::int32_t window, double x0, double y0, double x1, double y1);
