// What the pointer is over among the engine-drawn controls of the waveform window (wave_controls.h).
// A file of its own: the track editor's slider drag reads the hover state in both programs, while
// the controls' drawing and hit tests are the application's only.
#include "waveview/wave_controls.h"
#include "waveview/waveview_globals.h"

SliderHover g_SliderHover;
InstrumentLabelHover g_InstrumentLabelHover;

void Waveview_ResetControlHover() {
  g_SliderHover = SliderHover{};
  g_InstrumentLabelHover = InstrumentLabelHover{};
}
