// TEMPORARY stand-ins for the parts of the waveform view that are not built yet: the
// hooks of the track editor's settings it answers. The waveform view's real code deletes what it
// replaces; a name defined both here and there is a link error.
//
// Hooks that only redraw do nothing; the hooks that the open task's tests follow write their
// names to the stand-in log.
#include "waveview/waveview_stand_ins.h"

#include "platform/build_flavour.h"
#include "platform/stand_in_log.h"
#include "waveview/staff_line_tables.h"
#include "waveview/wave_controls.h"
#include "waveview/waveview_state.h"

bool TLRhythmFollowEnabled() { return true; }

#if MELO_WORKER_BUILD
// The worker links the track editor (its slider drag reads what the pointer is over) but not the
// controls drawn on the panes, which set it; it has no window: nothing is ever hovered.
SliderHover g_SliderHover;

// The worker links the track editor (its bar insertion asks the staff range of an instrument)
// but not the staff tables; it never inserts bars: the treble staff's range.
void GetStaffPitchRange(const InstrumentClefInfo*, int32_t t, int32_t* low, int32_t* high) {
  *low = 64 - t;
  *high = 77 - t;
}
#endif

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
