// The resets of the waveform view: of every record of the view (`Waveview_ResetGlobals`, declared
// in waveview_state.h: the state and layout records, the shared records, the caches of the
// painters and the dragged barline) and the view's one reset for tests (`ResetWaveviewGlobals`,
// waveview_globals.h). A file of its own, so that the view's state does
// not include the painters that include it.
#include "song/waveview_records.h"
#include "waveview/frequency_axis.h"
#include "waveview/input_meter.h"
#include "waveview/performance_view.h"
#include "waveview/pitch_traces.h"
#include "waveview/preview_painter.h"
#include "waveview/preview_staves.h"
#include "waveview/status_bar.h"
#include "waveview/view_control.h"
#include "waveview/wave_controls.h"
#include "waveview/waveview_globals.h"
#include "waveview/waveview_paint.h"
#include "waveview/waveview_rows.h"
#include "waveview/waveview_state.h"

void Waveview_ResetGlobals() {
  Waveview_ResetSharedRecords();
  g_WaveviewLayout = WaveviewLayout{};
  g_WaveviewState = WaveviewState{};
  g_TrackSwitchAnimation = TrackSwitchAnimation{};
  g_VisibleTimeRange = VisibleTimeRange{};
  g_WaveviewHeadlessArea = IntRect{0, 0, 768, 1024};
  ScorePreviewPass = 0;
  ResetStaffYCache();
  ResetTrackDisplayCache();
  g_WaveviewDraggedBarline = -1;
  g_TrackRowDragRows = TrackRowDragRows{};
  g_WaveScrollers = WaveScrollerDisplay{};
  g_WaveviewExtentWidth = 0;
  g_StaffLineExtent = StaffLineExtent{};
  g_WaveviewStatusFields = WaveviewStatusFields{};
  g_PreviewArrowTargets = PreviewArrowTargets{};
  g_PreviewSelectionBars = PreviewSelectionBars{};
  g_TraceBlockGrid = TraceBlockGrid{};
  g_SliderPanelRect = g_SliderTravelRect = g_InstrumentLabelRect = IntRect{-1, -1, -1, -1};
  Waveview_ResetControlHover();
  BarVoiceCache_End();
  ResetInputMeterForTests();
}

void ResetWaveviewGlobals() { Waveview_ResetGlobals(); }
