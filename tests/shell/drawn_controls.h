// The waveform window's controls drawn where the shell's pointer tests expect them, into a
// recording context that stays current until the test ends.
#pragma once

#include "host/recording_draw.h"
#include "platform/drawing/drawing.h"
#include "waveview/wave_controls.h"

namespace shell_test {

// The slider at x 500, y 100, 256 long (panel rows 100..344, travel 134..310) and the label
// panel standing on (600, 500) (rows from y 180, 14 high, x 506..588), drawn into `recording`,
// which is left current.
inline void DrawTestControls(host::draw::RecordingContext* recording) {
  Gdi_SetCurrentContext(recording);
  Wave_DrawSliderPanel(0, 1, 500, 100, 256, nullptr);
  Wave_DrawSlider(0, 1, 500, 100, 256, 0, nullptr);
  Wave_DrawInstrumentLabels(0, 600, 500, nullptr);
}

}  // namespace shell_test
