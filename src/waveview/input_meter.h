// The input level meter: a floating palette window over the waveform window showing the recent
// input levels as coloured bars (red too quiet or too loud, green good, yellow between), in the
// MIDI-driver mode the driver's latency, and during a silent recording a hint. The levels are the
// history that the capture path writes (`g_TLInputMeter`, song/audio_records.h).
//
// Whether the meter may be shown is the setting "TL Display Meter Window" (song/app_settings.h).
//
// Global record: `g_InputMeter` (input_meter.cpp): the meter's state and placement; main
// task only (the capture task writes only the level history and asks for redraws through the main
// queue).
#pragma once

#include <cstdint>

#include "platform/drawing/rgb_colour.h"
#include "platform/text/tchar.h"
#include "platform/windows/palettes.h"
#include "waveview/waveview_globals.h"

struct InputMeterState {
  int32_t MeterMaxLevel = 255;
  uint8_t MeterClicked = 0;  // clicked in the MIDI-driver mode
  // The MIDI driver's late notes (none are counted on this system) and its latency (seconds).
  int32_t LateNoteTime = 0;  // centiseconds
  int32_t LateNoteCount = 0;
  float LateSecondsTotal = 0.0f;
  float DriverLatencySeconds = 2.0f;
  PaletteDock Dock{0, 200, -78, 400, 256, kCornerBottomLeft};
};

// The bar colour of level m (1..e) with e = `MeterMaxLevel`.
RGBColor MeterLevelColour(uint32_t level, uint32_t maxLevel);

// Makes the meter window (hidden) when it does not exist: a palette named "TLMeter" titled
// "WT_TL_METER", placed by the dock. Its handle (`g_MeterWindow`).
HWND OpenInputMeterWindow();
// Paints the meter window's content with its top left corner at (x, y) (y downwards).
void DrawInputMeterWindow(int32_t x, int32_t y);
// Shows the meter (making its window first when the waveform window has not): the history sized
// from the analysis window (halved while a file opens) and cleared, the title set. Nothing when
// the meter is off or already shown.
void ShowInputMeter();
void HideInputMeter();
void UpdateMeterWindowTitle();
// The name of the input the meter listens to (`units` >= 1).
void GetInputSourceName(TCHAR* out, int32_t units);

// Back to the start: settings at their defaults, no window (tests).
void ResetInputMeterForTests();

// The MIDI driver's latency (seconds) that the meter shows and the meter window's placement, as
// the settings give them.
void ConfigureInputMeter(float driverLatencySeconds, const PaletteDock& dock);
