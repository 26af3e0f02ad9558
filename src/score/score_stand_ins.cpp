// TEMPORARY stand-ins for the score model's view services that score drawing reads (the reduced
// flag, declared in score/score_view.h), and for the staff's change of
// instrument slot (score/staff_instrument_change.h, which only notes its call and item index in the stand-in
// log). The score model's real code deletes this file; a name defined both here and there is a link error.
// The view records they read and write are the score's records (score_globals.cpp).
#include <cstring>
#include <string>

#include "platform/stand_in_log.h"
#include "score/score_globals.h"
#include "score/score_view.h"
#include "score/score_zoom_state.h"
#include "score/staff_instrument_change.h"

bool GetStaffReducedFlag(int slot) {
  return slot >= 0 && slot < kMaxStaffRows && g_ScoreViewFacts.reducedStaff[slot];
}

void ChangeStaffInstrument(int itemIndex, int) {
  TLStandInLogCall(("ChangeStaffInstrument " + std::to_string(itemIndex)).c_str());
}
