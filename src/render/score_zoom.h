// The score view's zoom (snapping and limits), fitting the page into the window, the page-image
// strip between staff rows, the vertical offset of the page in the view, and redraw requests
// for areas of the page. Main task only.
#pragma once

#include <cstdint>

#include "score/score_view.h"

constexpr int kNoImageStrip = 0x10000;

struct ScoreZoomState {
  double screenZoom = 1.33;  // 1.33 is 100 %
  double alternateZoom = 1.33;
  bool alternateActive = false;
  bool zoomToFit = false;
  int stripHeight = kNoImageStrip;  // document units; kNoImageStrip: none
  std::int32_t scoreWindow = 11;    // the score window's handle
  // Per staff row of the current page: its top and bottom as the staff renderer recorded them,
  // its system line's y, and whether it shares an instrument group with the row before.
  int rowCount = 0;
  int rowTop[kMaxStaffRows] = {};
  int rowBottom[kMaxStaffRows] = {};
  int lineY[kMaxStaffRows] = {};
  bool groupedWithPrevious[kMaxStaffRows] = {};
  int staffNameRows = 0;  // cleared when the views are reset
  int staffNameLabels = 0;
};
extern ScoreZoomState g_ScoreZoom;
void ResetScoreZoomForTests();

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
