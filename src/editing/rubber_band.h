// The rubber band and panning of the waveform window: the band selects the notes whose shapes it
// covers and the time range between its ends; panning moves the time axis. This file keeps the
// band's state and its selection arithmetic in seconds; the shell reads the pointer, scrolls and
// measures the notes' shapes (shell/waveview_mouse.h).
//
// Global record: `g_WaveviewBandState` (rubber_band.cpp; reset by `ResetEditingGlobals`). Main
// thread only; `ApplyRubberBand` takes the track lock.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "editing/editing_globals.h"

struct TLNote;

// `WaveviewBandState`.
struct WaveviewBandState {
  int32_t panLastX = 0, panLastY = 0;   // pan: last pointer position, work-area pixels
  uint8_t panFlag = 0;                  // a pan drag runs
  int32_t anchorX = 0, anchorY = 0;     // band: the button-down, work-area pixels
  int32_t lastX = 0, lastY = 0;         // band: last processed pointer position
  uint8_t bandFlag = 0;                 // a band drag runs
  uint8_t byBars = 0;                   // the band began outside the notes: keep the bar span
  uint8_t baseKept = 0;                 // toggle mode (Command at the button-down)
  std::vector<uint32_t> baseSelection;  // the selection before the band, in toggle mode
  float baseSpan[2] = {-1.0f, -1.0f};   // the selection's time range before the band (-1 none)
  int32_t lastTick = -1;                // centisecond clock of the last processed update
  uint8_t heldNotes = 0;                // the selection after the previous update held notes
};

// The rubber band being dragged: its anchor (x0, y0) and the pointer's last place (x1, y1), both
// in the performance view's content; false while no band is dragged.
bool RubberBandCorners(int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1);

// A band no longer than this selects notes even when it crossed none before, seconds.
inline constexpr float kBandTimeOnlyLength = 3.0f;
// Without notes and without Option, band ends this close to a barline snap to it, seconds.
inline constexpr float kBandBarlineSnap = 0.1f;

// Frees the previous base selection; with `keep`, copies the current selection's notes into it.
void SaveBandBaseSelection(bool keep);
// Makes the current selection the kept base selection again (nothing outside toggle mode).
void RestoreBandBaseSelection();
// The base span: (-1, -1), or with `keep` the current selection's time range.
void SaveSelectionSpanForBand(bool keep);

// Starts a band at work-area (x, y): `byBars` when it began outside the note area.
void StartRubberBand(int32_t x, int32_t y, bool byBars);
// The band's last processed pointer position (work-area pixels).
void SetRubberBandPointer(int32_t workX, int32_t axisY);
// The band's updates work at most once a tick of the centisecond clock (`lastTick`), as a drag's
// do (`TakeDragTick`, `ForgetDragTick`).
bool TakeRubberBandTick(int32_t tick);
void ForgetRubberBandTick();
// Starts a pan drag (its flag set) at work-area pixel x `workX` and pane y `y`.
void StartWaveviewPan(int32_t workX, int32_t y);
// The pan drag's last pointer position (work-area pixel x, pane y).
void SetWaveviewPanPointer(int32_t workX, int32_t y);

// Whether part `part` of a note lies within the band's height over the time range [start, end].
using BandPartTest = std::function<bool(const TLNote& note, int32_t part, float start, float end)>;
// One band update over the times of its two ends (seconds, either order): the range between them,
// the shown notes inside it whose shape `overlaps` the band (toggled against the base selection
// in toggle mode), then the range widened to those notes and snapped to barlines (see the body).
void ApplyRubberBand(float anchorTime, float pointerTime, bool option, const BandPartTest& overlaps);

// `WaveviewSelectDragEnd`: the band ends (arrow pointer, redraw).
void WaveviewSelectDragEnd();
// `WaveviewPanDragEnd`: panning ends.
void WaveviewPanDragEnd();
