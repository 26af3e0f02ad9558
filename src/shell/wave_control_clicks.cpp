// The hover and the press over the waveform window's engine-drawn controls.
#include "shell/wave_control_clicks.h"

#include <cmath>

#include "audio/playback.h"
#include "editing/shared_edits.h"
#include "platform/platform_globals.h"
#include "platform/windows.h"
#include "song/instrument_assignment.h"
#include "song/song_globals.h"
#include "waveview/wave_controls.h"
#include "waveview/waveview_globals.h"
#include "waveview/waveview_state.h"

namespace {

constexpr int32_t kPointerIdle = 0;
constexpr int32_t kPointerSliderDrag = 10;

void Redraw() { Window_Invalidate(static_cast<HWND>(g_WaveviewState.WaveviewWindowHandle)); }

}  // namespace

bool Btn_TrackHover(int32_t group, int32_t, int32_t x, int32_t y, int32_t) {
  if (group != kWaveviewButtonGroup) return false;
  const int32_t mode = g_WaveviewDragInProgress;
  if (mode != kPointerIdle && mode != kPointerSliderDrag) return false;
  bool labelWasHovered = false;
  bool sliderChanged = false;
  const int32_t offset = static_cast<int32_t>(std::trunc(g_WaveviewTimeScroll));
  const bool hit =
      Wave_HitControls(x, y, offset, mode == kPointerSliderDrag, &labelWasHovered, &sliderChanged);
  const bool labelHovered = g_InstrumentLabelHover.id != -1;
  if ((sliderChanged || labelHovered || labelWasHovered) && !TLIsPlaying(false)) Redraw();
  return hit;
}

bool Btn_Click(int32_t group, int32_t, bool dragStart) {
  if (group != kWaveviewButtonGroup) return false;
  const InstrumentLabelHover& label = g_InstrumentLabelHover;
  if (label.id >= 0) {
    if (!label.overColourBox) return false;
    TLSelectInstrumentNotes(static_cast<uint32_t>(label.id));
    Redraw();
    return true;
  }
  if (g_SliderHover.hovered != 0 || g_SliderHover.step < 0 || dragStart) return false;
  if (SetLevelThresholdPercent(g_SliderHover.step)) Redraw();
  return true;
}
