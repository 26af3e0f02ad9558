// TEMPORARY stand-ins for the score model's view services that score drawing reads, declared in
// score/score_view.h, and for the staff's change of instrument slot (score/staff_instrument_change.h,
// which only notes its call and item index in the stand-in log). The score model's real code deletes this
// file; a name defined both here and there is a link error. The conversions are the score model's formulas
// over the zoom of score/score_zoom_state.h. The view records they read and write are the score's records
// (score_globals.cpp).
#include <cstring>
#include <string>

#include "platform/stand_in_log.h"
#include "score/score_globals.h"
#include "score/score_view.h"
#include "score/score_zoom_state.h"
#include "score/staff_instrument_change.h"

double GetViewScale() {
  return g_ScoreZoom.alternateActive ? g_ScoreZoom.alternateZoom : g_ScoreZoom.screenZoom;
}
double GetScreenZoom() { return g_ScoreZoom.screenZoom; }
void SetViewOrigin(double x, double y) {
  g_OriginX = (x - 1) / GetViewScale();
  g_OriginY = (y - 1) / GetViewScale();
}
double DocYToScreen(double y) { return (y + g_OriginY) * GetViewScale(); }
double DocLengthToScreen(double n) { return n * GetViewScale(); }
double ScaleToScreen(double n) { return n * GetViewScale(); }
double ScreenToDocLength(double n) { return n / GetViewScale(); }
double ScreenToDocX(double x) { return x / GetViewScale() - g_OriginX; }
double ScreenToDocY(double y) { return -y / GetViewScale() + g_OriginY; }
double GetViewOriginX() { return g_OriginX; }
double GetViewOriginY() { return g_OriginY; }

void ClearScorePageBoxes() {
  g_ScorePageBoxes.count = 0;
  for (int i = 0; i < kMaxStaffRows; ++i) {
    g_ScorePageBoxes.rowTop[i] = 0;
    g_ScorePageBoxes.rowBottom[i] = 0;
  }
}

void ResetScoreViewForTests() {
  g_OriginX = g_OriginY = 0;
  ClearScorePageBoxes();
  g_ScoreViewFacts = ScoreViewFacts();
  g_ScoreMetrics = ScoreMetrics();
  g_ScorePageFacts = ScorePageFacts();
}

bool GetStaffReducedFlag(int slot) {
  return slot >= 0 && slot < kMaxStaffRows && g_ScoreViewFacts.reducedStaff[slot];
}

void UpdateScorePageMetrics(int, int) { ++g_ScoreViewFacts.relayoutCount; }
void SetScoreSavedState() { ++g_ScoreViewFacts.savedStateRefreshes; }

void ChangeStaffInstrument(int itemIndex, int) {
  TLStandInLogCall(("ChangeStaffInstrument " + std::to_string(itemIndex)).c_str());
}
