// The pointer over the controls the engine draws on the waveform window (the level-filter slider
// and the instrument label panel, waveview/wave_controls.h): `Btn_TrackHover` and `Btn_Click`.
// The in-window button strips that once shared this code have no buttons: only the waveform
// window's group reaches the controls, and the other groups' calls answer false.
//
// Global records: none of its own; sets the hover state of waveview/wave_controls.h. Main thread.
#pragma once

#include <cstdint>

// `ToolbarButtonGroup`: the waveform window's, the score window's and a third window's.
enum ButtonGroup : int32_t { kWaveviewButtonGroup = 0, kScoreButtonGroup = 1, kThirdButtonGroup = 2 };

// The pointer at (x, y) of the waveform window's work area (x includes the time scroll): only
// while the view's pointer mode is idle (0) or a level-slider drag (10) are the slider and the
// label rows hit-tested. A redraw is asked when a slider value changed or a label row is or was
// hovered, unless tracks are playing. True when a slider or a label row was hit.
bool Btn_TrackHover(int32_t group, int32_t count, int32_t x, int32_t y, int32_t mode);

// The press after a hover that hit (`dragStart`: the press became a drag). On a label row: its
// colour box selects the current track's notes of that instrument; its name gives the selected
// notes the instrument when the track lists it or something is selected (not while the whole
// track plays); elsewhere the row updates the track's instrument entry (`TLUpdateTrackInstrument`,
// learning unless the whole track plays, when the track lacks it or Control is held). On the
// level slider: a
// drag start begins the slider drag; a press takes the step under the pointer as the filter
// percentage and, when the threshold changed, recalculates every track's rhythm (re-detected
// unless the current track's bar grid was edited by hand). True when handled.
bool Btn_Click(int32_t group, int32_t count, bool dragStart);
