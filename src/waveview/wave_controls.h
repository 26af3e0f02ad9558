// The controls the engine draws on top of the waveform window's panes: the level-filter slider on
// its dark panel, the instrument label panel with its colours, and the tabs behind the track
// label and the opening notice; the rectangles they record for hit-testing, and the hover state
// that the pointer sets over them.
//
// Global records (wave_controls.cpp, declared in waveview_globals.h): `g_SliderPanelRect`,
// `g_SliderTravelRect`, `g_InstrumentLabelRect` (rewritten by every paint; view coordinates,
// y down, of the paint routine before its shift), `g_SliderHover` and `g_InstrumentLabelHover`
// (rewritten by every pointer move). Main thread only, while the window is drawn or handles the
// pointer.
#pragma once

#include <cstdint>

#include "platform/drawing/shapes.h"

namespace MacGdiplus {
class Graphics;
}

// The unit of the slider geometry (column width), shared with the play/stop strip.
inline constexpr int32_t kControlUnit = 24;
// `g_SliderSteps`: the steps of the level filter slider (slider 0).
inline constexpr int32_t g_SliderSteps = 100;
// `g_InstrumentLabelIds`: the instrument ids of the label panel's rows, in display order.
inline constexpr int32_t kInstrumentLabelCount = 22;
inline constexpr uint16_t g_InstrumentLabelIds[kInstrumentLabelCount] = {
    0, 7, 23, 14, 11, 8, 9, 24, 4, 6, 22, 3, 21, 12, 25, 10, 26, 29, 13, 27, 28, 1};
// The height of one label row (pixels).
inline constexpr int32_t kInstrumentLabelRow = 14;

// `g_SliderHover`: the highlighted slider, the hovered slider and the step under the pointer (-1
// each when none; 0 is the level slider).
struct SliderHover {
  int32_t highlighted = -1;
  int32_t hovered = -1;
  int32_t step = -1;
  bool operator==(const SliderHover&) const = default;
};
// `g_InstrumentLabelHover`: the instrument id of the hovered row (-1 none), and whether the pointer
// is over its colour box or over its name.
struct InstrumentLabelHover {
  int32_t id = -1;
  bool overColourBox = false;
  bool overName = false;
};

// The tab behind the track label: light grey (192, 192, 192), (x - w, y + U), (x + 1, y + U),
// (x + 1, y - 1), (x - w - U/2, y - 1).
void Wave_DrawLabelTab(int32_t x, int32_t y, int32_t width, MacGdiplus::Graphics* graphics);
// The tab behind the opening notice: black, (x - w, y - 2U), (x + 1, y - 2U), (x + 1, y + 1),
// (x - w - U, y + 1).
void Wave_DrawNoticeTab(int32_t x, int32_t y, int32_t width, MacGdiplus::Graphics* graphics);
// The slider's black panel (direction 1, the only one used) from (x - U, y - 1) down `length`
// pixels, its lower left corner cut by U/2; records `g_SliderPanelRect`.
void Wave_DrawSliderPanel(int32_t slider, int32_t direction, int32_t x, int32_t y, int32_t length,
                          MacGdiplus::Graphics* graphics);
// The slider (direction 1): the wedge-shaped track from step 0 (full width) to a point past the
// last step, the thumb at `step`, the level icon above the track and a bar below it, and while it
// is highlighted a label plate with "MGS_TLslidertext0" and the threshold in percent; records
// `g_SliderTravelRect`.
void Wave_DrawSlider(int32_t slider, int32_t direction, int32_t x, int32_t y, int32_t length, int32_t step,
                     MacGdiplus::Graphics* graphics);
// The instrument label panel (direction 0, the only one used) standing on (x, y): one row per
// `g_InstrumentLabelIds` entry with the instrument's name in its colour (bold white for the
// current note's instrument and the row whose colour box is hovered), a ">" on the hovered row;
// records `g_InstrumentLabelRect`.
void Wave_DrawInstrumentLabels(int32_t direction, int32_t x, int32_t y, MacGdiplus::Graphics* graphics);

// The row text of an instrument id: its name in the instrument store, else "Inst %d", "Unset" for
// id 0.
void Wave_InstrumentLabelText(uint16_t id, TCHAR* out, int32_t units);

// What the pointer at (x, y) is over (steps 2 to 6 of `Btn_TrackHover`): the label hover is
// cleared, the slider hover recomputed (during a slider drag the slider is highlighted wherever
// the pointer is; else the pointer, its x shifted by `xOffset`, must be on the slider panel), and
// off the slider the label row and its part under the pointer. `*labelWasHovered` says whether a
// label row was hovered before; `*sliderChanged` whether any slider value changed. True when a
// slider or a label row was hit.
bool Wave_HitControls(int32_t x, int32_t y, int32_t xOffset, bool sliderDrag, bool* labelWasHovered,
                      bool* sliderChanged);
