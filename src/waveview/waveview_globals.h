// The waveview subsystem's process-wide records, declared together (each defined in the file named in
// its section, its type in that file's header), and its one reset for tests.
#pragma once

#include <cstdint>

struct PreviewHeaderAreas;  // preview_headers.h
struct TrackDisplayCache;   // preview_records.h

// ---- Preview headers (preview_headers.cpp)
extern PreviewHeaderAreas g_PreviewHeaderAreas;

// ---- Preview staves (preview_staves.cpp)
// Set by the create-score command before it asks for the preview pass; cleared by `DrawWaveview`
// at the end of that pass. While set every track and every note is processed whatever the view
// shows.
extern uint8_t ScorePreviewPass;

extern TrackDisplayCache g_TrackDisplayCache;

struct BarVoiceCache;  // preview_painter.h
// The bar voice counts of the paint running (preview_painter.cpp).
extern BarVoiceCache g_BarVoiceCache;

// ---- Rows and bars (waveview_rows.cpp)
// The barline being dragged in the waveform window (-1 none): notes at and after it are
// processed without drawing (waveview_rows.h has the rows and bars it belongs to).
extern int32_t g_WaveviewDraggedBarline;
// The track row being dragged in the score preview (source, -1 none) and the row it would be
// dropped before (target, 0 .. track count); set through `SetTrackRowDragRows` by the track
// editor's row drag, read by the row layout (`GetTrackRowTop`) while that drag runs.
struct TrackRowDragRows {
  int32_t source = -1;
  int32_t target = -1;
};
extern TrackRowDragRows g_TrackRowDragRows;
// The selected barlines of the current track, which the track editor selects and the view draws
// (`FindSelectedBarline`).
inline constexpr int32_t kBarlineSelectionCapacity = 3072;
struct BarlineSelection {
  int32_t indices[kBarlineSelectionCapacity];
  int32_t count;
};
extern BarlineSelection g_BarlineSelection;

// ---- Controls drawn on the panes (wave_controls.cpp; types in wave_controls.h)
struct IntRect;               // platform/drawing/shapes.h
struct SliderHover;           // wave_controls.h
struct InstrumentLabelHover;  // wave_controls.h
// The hit rectangles of the last paint (top, left, bottom, right; -1 each before any): the level
// slider's panel, its travel (y of step 0, left, y of the last step, right) and the instrument
// label rows.
extern IntRect g_SliderPanelRect;
extern IntRect g_SliderTravelRect;
extern IntRect g_InstrumentLabelRect;
// What the pointer is over, set by every pointer move (control_hover.cpp, in both programs: the
// track editor's slider drag reads it); `Waveview_ResetControlHover` clears both.
extern SliderHover g_SliderHover;
extern InstrumentLabelHover g_InstrumentLabelHover;
void Waveview_ResetControlHover();

// ---- View control (view_control.cpp)
struct WaveScrollerDisplay;  // view_control.h
// What the three scrollers show (value and knob), set on the main queue by SetWaveScroll and
// SetWaveKnob.
extern WaveScrollerDisplay g_WaveScrollers;
// The work-area width last set by `UpdateWaveviewExtent` (pixels).
extern int32_t g_WaveviewExtentWidth;

// ---- Performance view (performance_view.cpp)
struct StaffLineExtent;  // performance_view.h
// The vertical extent of barlines and beat lines of the last paint.
extern StaffLineExtent g_StaffLineExtent;

// ---- Paint pass (waveview_paint.cpp)
struct PreviewArrowTargets;   // waveview_paint.h
struct PreviewSelectionBars;  // waveview_paint.h
// The marked tracks the preview's arrows point to, and the time selection's bar positions, as
// the last preview paint left them for the pointer handling.
extern PreviewArrowTargets g_PreviewArrowTargets;
extern PreviewSelectionBars g_PreviewSelectionBars;

// ---- Pitch traces (pitch_traces.cpp)
struct TraceBlockGrid;  // pitch_traces.h
// The display blocks' step and first sample, set by the paint from the current track.
extern TraceBlockGrid g_TraceBlockGrid;

// ---- Status bar (status_bar.cpp)
struct WaveviewStatusFields;  // status_bar.h
extern WaveviewStatusFields g_WaveviewStatusFields;

// ---- Input meter (input_meter.cpp, input_meter.h)

struct InputMeterState;  // input_meter.h
extern InputMeterState g_InputMeter;

// ---- Waveview state (waveview_state.cpp, waveview_state.h)

struct TrackSwitchAnimation;  // waveview_state.h
struct VisibleTimeRange;      // waveview_state.h
struct WaveviewLayout;        // waveview_state.h
struct WaveviewState;         // waveview_state.h
extern WaveviewLayout g_WaveviewLayout;
extern WaveviewState g_WaveviewState;
extern TrackSwitchAnimation g_TrackSwitchAnimation;
extern VisibleTimeRange g_VisibleTimeRange;
// The content rectangle of the waveform window while no real window exists (headless passes,
// tests): top 0, left 0, bottom = height, right = width.
extern IntRect g_WaveviewHeadlessArea;

// Puts every mutable global of the waveview subsystem back to its start (the whole waveform view (its shared
// records, layout, state, caches)), by the subsystem's per-file resets (waveview_reset.cpp,
// kept apart so that the topic headers it includes never reach back to this header). Main thread, nothing of
// the subsystem running.
void ResetWaveviewGlobals();
