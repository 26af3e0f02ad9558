// The waveform window's view state and layout: the zoom, the three scrolls and their ranges, the
// display modes, the layout values every pane and the track editor's hit-testing share, the
// horizontal time axis, the time mapping of one track onto another's bars (eased after a track
// switch) and the ruler's bar subdivisions.
//
// Coordinates are integer window pixels with y growing downwards. Everything here is read and
// written on the main task only.
//
// The records that the song and the worker share with the view (the zoom, the scrolls, the display
// modes, the pointer state of the track editor) are in song/waveview_records.h, included here.
#pragma once

#include <cstdint>

#include "platform/drawing/rgb_colour.h"
#include "platform/drawing/shapes.h"
#include "song/waveview_records.h"
#include "waveview/waveview_globals.h"

// `WaveviewLayout`: layout values (pixels unless stated). The zoom, the time scroll and the
// performance scroll with its range are the shared records (song/waveview_records.h).
struct WaveviewLayout {
  int32_t TrackSwitchSteps = 8;
  int32_t PreviewPaneHeight = 384;
  int32_t RowUnitHeight = 120;
  int32_t RowMargin = 30;
  int32_t StaffLineSpacing = 8;
  int32_t RightMargin = 16;
  int32_t TailMargin = 8;
  int32_t OriginGap = 8;
  int32_t HeaderWidth = 48;
  int32_t LabelFontSize = 14;            // points
  int32_t LowestShownFrequency = 30;     // Hz; -1 = the current track's own lowest
  int32_t HighestShownFrequency = 4434;  // Hz; -1 = the current track's own highest
  int32_t StaffSpace = 12;               // distance of the staff positions of notes 64 and 67
  int32_t SliderLength = 256;
  int32_t TimeScrollRange = 2480;
  int32_t PreviewScrollRange = 2480;
  float VerticalZoom = 3.0f;  // pixels per staff position = VerticalZoom x 3
  uint8_t FillPaneHeight = 1;
  int32_t LeftMargin = 0;
  int32_t ExtraRightMargin = 0;
  int32_t FrequencyOriginY = 0;  // added to every frequency-axis y
  int32_t StatusBarHeight = 24;
  int32_t InstrumentColumnWidth = 0;
  // The window frame and preview pane height the last paint saw: the staff spacing of the
  // frequency scale becomes `StaffSpace` only when either of them changes.
  IntRect PaintedFrame{};
  int32_t PaintedPaneHeight = -1;
};

// `WaveviewState` beyond the shared records.
struct WaveviewState {
  int32_t WaveviewWindowHandle = 3;  // symbolic (below 10) while the window does not exist
  int32_t PreviewScroll = 0;         // vertical scroll of the score-preview pane, pixels
  int32_t LastRowUnits = 0;
  int8_t CurrentTransposition = 0;  // the current track's display transposition (negated lookup)
};

// `TrackSwitchAnimation`: steps remaining (0 = none), time of the last step (centiseconds), the
// track that was current before the switch, and the scroll targets of the easing.
struct TrackSwitchAnimation {
  int32_t stepsRemaining = 0;
  int32_t lastStepTime = 0;
  int32_t previousTrack = -1;
  float startTimeScroll = 0, targetTimeScroll = 0;
  int32_t startPreviewScroll = 0, targetPreviewScroll = 0;
};

// How a scroll to a time or a row sets up the easing, each field as it is decided: the time
// scroll it starts from and the one it eases to; the track current before the switch with the
// preview scroll it starts from, and the preview scroll it eases to; and the steps it runs,
// counted from the clock's time `now` (centiseconds).
void SetTrackSwitchTimeScrollStart(float scroll);
void SetTrackSwitchTimeScrollTarget(float scroll);
void SetTrackSwitchPreviewStart(int32_t previousTrack, int32_t scroll);
void SetTrackSwitchPreviewTarget(int32_t scroll);
void StartTrackSwitchSteps(int32_t steps, int32_t now);

// `VisibleTimeRange`: seconds of the time axis that the last paint showed.
struct VisibleTimeRange {
  float start = 0;
  float end = 0;
};

// Puts every record above and the shared records back to their start values (application only).
void Waveview_ResetGlobals();

// ---- Time axis ------------------------------------------------------------------------------------

// Pixels per second: zoom x 32.
double WaveviewPixelsPerSecond();
// Work-area x of time 0: LeftMargin + HeaderWidth + InstrumentColumnWidth + OriginGap +
// 2 x StaffSpace + 22 (102 at start).
int32_t WaveviewTimeOrigin();
// Scrollable width: origin + TailMargin + RightMargin + ExtraRightMargin +
// trunc(end x zoom x 32 + 0.5), end = the larger of the current track's analysed length and the
// preview's song end.
int32_t WaveviewExtentWidth();

// Fills `area` with the waveform window's content rectangle (0, 0, height, width); the first
// argument is ignored.
void GetWaveviewVisibleArea(int32_t ignored, IntRect* area);

// The time on the target track's axis that lies at the same place within its bar as t (seconds)
// does within its bar on the source track. Unchanged in pitch-bend mode and for a source track
// without barlines; bars beyond the target's last barline are extended by `GetBarDuration`.
float MapTimeBetweenTracks(int32_t target, int32_t source, float t);
// t of the source track on the current track's axis, eased along a quarter sine while a track
// switch animation has steps remaining.
float MapTimeToCurrentTrack(int32_t source, float t);
// The end time of the staves: the longest track's last barline mapped to the current track, or
// the length of its analysed audio.
float GetSongEndTime();

// One mark of a bar's subdivision: position 0..1 in the bar and kind (1 beat, 2 subdivision,
// 255 intermediate mark, 0 the terminating mark at 1.0).
struct BarSubdivisionMark {
  double position;
  uint8_t kind;
};
// Fills `marks` (room for T x 16 + 1 entries, T = the current track's time-signature top number)
// with the beat and subdivision marks of one bar at the current zoom; returns the count before
// the terminator. A top number of 0 gives only the terminator.
int32_t ChooseRulerSubdivision(BarSubdivisionMark* marks, float ignored);

// The colour of a playback mode: (180, 180, 255) for every value.
RGBColor GetPlaybackModeColour(int32_t mode);

// A font as the paint pass names it: an 8-bit face name (not owned) and a size.
struct FontSpec {
  const char* name;
  int32_t size;
};
void FontSpec_Init(FontSpec* spec, const char* name, int32_t size);
void FontSpec_Release(FontSpec* spec);

// ---- Window hooks (the view control is in view_control.h) ---------------------------------------

// Shows or hides the wave window's score preview pane.
void ShowScorePreviewPane();
// Seam: the time (seconds) under the mouse pointer in the waveview; negative when unknown.
double TLGetWaveviewPointerTime();
// Seam: `Window_Invalidate` of the wave window.
void TLRequestWaveviewRedraw();
void OpenWaveviewWindows();
void SetScaleMode(int32_t mode, int32_t flag);
// Ends a drag in the view: g_WaveviewDragInProgress back to idle.
void Waveview_EndDrag();

// The score preview pane's vertical scroll, pixels.
void SetWaveviewPreviewScroll(int32_t pixel);
