// The score view's zoom record: the screen and alternate zoom, zoom-to-fit, the page-image strip
// between staff rows, the score window's handle and the staff rows of the current page as the
// staff renderer recorded them. The score document, pages, undo and transposition read it, score
// drawing (render/score_zoom.h) writes and reads it. Main task only.
//
// Global record (score_zoom_state.cpp, declared in score_globals.h): `g_ScoreZoom`; `ResetScoreZoomForTests`
// puts it back to its start.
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
void ResetScoreZoomForTests();
