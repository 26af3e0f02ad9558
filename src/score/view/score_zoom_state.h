// The score view's zoom record: the screen and alternate zoom, zoom-to-fit, the page-image strip
// between staff rows, the score window's handle and the staff rows of the current page as the
// staff renderer recorded them. The score document, pages, undo and transposition read it, score
// drawing (render/score_zoom.h) writes and reads it. Main task only.
//
// Global record (score_zoom_state.cpp, declared in score_globals.h): `g_ScoreZoom`; `ResetScoreZoomForTests`
// puts it back to its start.
#pragma once

#include <cstdint>

#include "score/view/score_view.h"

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

// The changes that score drawing and the windows make to `g_ScoreZoom` (main task only).
// The screen zoom (1.33 is 100 %) and the alternate zoom, as given (no rounding here).
void SetScoreScreenZoom(double zoom);
void SetScoreAlternateZoom(double zoom);
// Whether the alternate zoom is the one in use.
void SetScoreAlternateZoomActive(bool active);
// Whether the view fits the page again on later resizes.
void SetScoreZoomToFit(bool fit);
// The page-image strip between staff rows (document units; kNoImageStrip: none).
void SetScoreImageStripHeight(int height);
// Clears the staff-name rows and labels, as resetting the views does.
void ForgetScoreStaffNameViews();
// The score window's handle.
void SetScoreZoomWindow(std::int32_t window);
// The staff rows of the current page, as the staff renderer records them: the row fields of
// `rows` (rowCount, rowTop, rowBottom, lineY, groupedWithPrevious); the others stay.
void SetScoreZoomRows(const ScoreZoomState& rows);
// For drawing a page at a fixed scale: turns the alternate zoom off, sets the screen zoom to
// `zoom` and returns the record as it was, for `RestoreScoreZoom`.
ScoreZoomState FixScoreScreenZoom(double zoom);
void RestoreScoreZoom(const ScoreZoomState& saved);
