// ResetWaveviewGlobals: the waveview subsystem's one reset for tests, over its per-file resets.
#include "waveview/waveview_globals.h"
#include "waveview/waveview_stand_ins.h"
#include "waveview/waveview_state.h"

void ResetWaveviewGlobals() {
  Waveview_ResetGlobals();
  TLResetWaveviewStandInsForTests();
}
