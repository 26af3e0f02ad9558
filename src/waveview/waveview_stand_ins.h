// For tests only: the temporary waveform-view stand-ins (waveview_stand_ins.cpp). Deleted with
// them.
#pragma once

// Puts the waveview state back to its start (no pointer note, no second note, no time-range
// mode, no drag, zoom 4, no scrolls, note mode 4).
void TLResetWaveviewStandInsForTests();
