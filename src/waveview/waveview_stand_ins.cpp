// TEMPORARY stand-ins for the parts of the waveform view that are not built yet: its window
// hooks (the preview pane, redraws, the unsaved-audio question
// that answers "discard") and the hooks of the track
// editor's settings it answers. The waveform view's real code deletes what it replaces; a name
// defined both here and there is a link error.
//
// Hooks that only redraw do nothing; the hooks that the open task's tests follow write their
// names to the stand-in log.
#include "waveview/waveview_stand_ins.h"

#include "platform/build_flavour.h"
#include "platform/stand_in_log.h"
#include "waveview/waveview_state.h"

void ShowScorePreviewPane() {}
double TLGetWaveviewPointerTime() { return -1.0; }
void TLRequestWaveviewRedraw() {}
bool TLRhythmFollowEnabled() { return true; }
void OpenWaveviewWindows() {}
void SetScaleMode(int32_t, int32_t) {}
void UpdateWaveviewTitle() {}

namespace {
// The tests' reset of every stand-in (TLResetStandInsForTests) runs this one too.
[[maybe_unused]] const bool kResetRegistered = TLRegisterStandInReset(TLResetWaveviewStandInsForTests);
}  // namespace

void TLResetWaveviewStandInsForTests() {
#if MELO_WORKER_BUILD
  Waveview_ResetSharedRecords();
#else
  Waveview_ResetGlobals();
#endif
}
