// The input level meter window: its bars, latency line and hint, showing and hiding it.
#include "waveview/input_meter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/drawing/drawing.h"
#include "platform/drawing/font_layer.h"
#include "platform/messages/message_tables.h"
#include "platform/messages/messages.h"
#include "platform/platform_globals.h"
#include "platform/text/text.h"
#include "platform/text/wide_format.h"
#include "platform/windows/window_table.h"
#include "platform/windows/windows.h"
#include "song/app_settings.h"
#include "song/audio_records.h"
#include "song/song_globals.h"
#include "song/song_state.h"
#include "song/time_base.h"

InputMeterState g_InputMeter;

namespace {

// A silent recording shows the hint after this long without a good level.
constexpr int32_t kHintAfterCs = 601;
// In hundredths of a second, just under ten seconds.
constexpr int32_t kLateQuietCs = 999;
constexpr int32_t kLateNotesShown = 5;
// Seconds, compared with the average lateness of the late notes.
constexpr float kRestartDriverLateness = 2.0f;
constexpr int32_t kNarrowestBar = 4;

void FillBox(int32_t x, int32_t top, int32_t width, int32_t height, RGBColor colour) {
  Gdi_SetColour(colour);
  // Callers count y downwards from the top, but the rectangle is passed by its lower edge,
  // negated: top 8 and height 20 give -28.
  Gdi_FillRect(x, -(top + height), width, height, nullptr);
}

void TextAt(int32_t x, int32_t y, const TCHAR* text, RGBColor colour) {
  Gdi_SetTextColour(nullptr, colour);
  Font_DrawString(x, y, text);
}

std::u16string Lookup(const char* key) {
  // Zeroed, so that a look-up that writes nothing yields an empty string.
  TCHAR text[256] = {};
  Msg_Lookup(0, key, text, 256);
  return text;
}

}  // namespace

// Runs from red through yellow to green and back to red as the level nears the maximum. With e =
// 200 the limits are 50, 75, 150 and 175: level 25 gives (255, 127, 0), 100 pure green and 190
// gives (255, 102, 0). Each division is reached only when its divisor is above zero.
RGBColor MeterLevelColour(uint32_t m, uint32_t e) {
  const uint32_t q1 = (e / 4) & 0xFF;
  const uint32_t q3 = (3 * e / 8) & 0xFF;
  const uint32_t q6 = (6 * e / 8) & 0xFF;
  const uint32_t q7 = (7 * e / 8) & 0xFF;
  if (m < q1) return Gdi_RGBConst(255, static_cast<int>(m * 255 / q1), 0);
  if (m < q3) return Gdi_RGBConst(static_cast<int>(255 - (m - q1) * 255 / (q3 - q1)), 255, 0);
  if (m < q6) return Gdi_RGBConst(0, 255, 0);
  if (m < q7) return Gdi_RGBConst(static_cast<int>((m - q6) * 255 / (q7 - q6)), 255, 0);
  // Levels above e are held at e, and the divisor is at least 1 for an e too small to leave a top
  // band.
  return Gdi_RGBConst(255, static_cast<int>(255 - std::min(m - q7, e - q7) * 255 / std::max(1u, e - q7)), 0);
}

void ConfigureInputMeter(float driverLatencySeconds, const PaletteDock& dock) {
  g_InputMeter.DriverLatencySeconds = driverLatencySeconds;
  g_InputMeter.Dock = dock;
}

void DrawInputMeterWindow(int32_t x, int32_t y) {
  IntRect r{};
  Window_GetContentRect(g_MeterWindow, &r);
  const int32_t width = r.right - r.left;
  const int32_t height = r.bottom - r.top;
  FillBox(x, y, width, height, Gdi_RGBConst(32, 32, 32));
  // Read once, so that the column width and the loop use the same count even if the history
  // changes during drawing.
  const int32_t n = g_TLInputMeter.length.load();
  const auto e = static_cast<uint32_t>(g_InputMeter.MeterMaxLevel);
  if (n > 0 && e > 0) {
    const float column = static_cast<float>(width - 16) / static_cast<float>(n);
    const uint32_t tallest = static_cast<uint32_t>(std::max(0, height - 16));
    for (int32_t i = 0; i < n; ++i) {
      // Capped at e because e - m below is unsigned and would wrap.
      const uint32_t m = std::min(g_TLInputMeter.values[i].load(), e);
      if (m == 0) continue;
      const auto x0 = static_cast<int32_t>(i * column + 8);
      // Measured to the rounded start of the next bar, so rounding leaves no gaps. With 6.25
      // pixels per entry, bar 0 covers 8 to 14 and bar 3 covers 26 to 33.
      const int32_t barWidth = std::max(1, static_cast<int32_t>((i + 1) * column + 8) - x0);
      // The empty part above the bar. In a window 116 high with e = 200, level 50 gives d = 75, so
      // the bar is 25 high and ends 8 pixels above the bottom.
      const uint32_t d = (e - m) * tallest / e;
      const int32_t barHeight = std::max(1, height - 16 - static_cast<int32_t>(d));
      FillBox(x + x0, y + 8 + static_cast<int32_t>(d), barWidth, barHeight, MeterLevelColour(m, e));
    }
  }
  Font_SetFont(u"Helvetica", 0, width / 40);
  if (g_TLMidiDriverMode != 0) {
    TCHAR line[256];
    const bool quiet = Time_Centiseconds() - g_InputMeter.LateNoteTime > kLateQuietCs ||
                       g_InputMeter.LateNoteCount < kLateNotesShown;
    if (quiet) {
      Str_Printf(line, 256, u"%s %.1fs", Lookup("MGS_TLlatency").c_str(), g_InputMeter.DriverLatencySeconds);
      TextAt(x + 16, y + 16, line, Gdi_RGBConst(128, 128, 128));
    } else {
      // This branch needs at least kLateNotesShown late notes, so the count is not zero.
      const float average = g_InputMeter.LateSecondsTotal / static_cast<float>(g_InputMeter.LateNoteCount);
      if (average > kRestartDriverLateness) {
        Str_Printf(line, 256, u"%s", Lookup("MGS_TLrestartmididriver").c_str());
      } else {
        // Half of the last shown digit is added, so that the delay is rounded up: 1.23 is shown as
        // 1.3.
        Str_Printf(line, 256, u"%s %.1fs", Lookup("MGS_TLskippingnotes").c_str(), average + 0.05f);
      }
      TextAt(x + 16, y + 16, line, Gdi_RGBConst(255, 0, 0));
    }
  }
  // Offered only during recording and until the meter has been clicked. ShowInputMeter restarts
  // the clock, so the wait counts from the opening at the earliest.
  if (g_InputMeter.MeterClicked == 0 && g_TLInputSession.recording.load() != 0 &&
      Time_Centiseconds() - g_TLInputMeter.loudClock.load() >= kHintAfterCs) {
    TextAt(x + width / 16, y + height * 4 / 5, Lookup("MGS_TLclickforrecopts").c_str(),
           Gdi_RGBConst(192, 192, 192));
  }
}

HWND OpenInputMeterWindow() {
  // The stored handle can outlive its window, so it is looked up before being reused.
  if (g_MeterWindow != 0 && Window_Find(g_MeterWindow) != nullptr) return g_MeterWindow;
  WindowSpec spec;
  spec.nib = "TLMeterWindow";
  spec.width = g_InputMeter.Dock.width;
  spec.height = g_InputMeter.Dock.height;
  spec.titleBar = 0;
  spec.toolPanel = true;
  spec.draw = [](int, int) { DrawInputMeterWindow(0, 0); };
  SetMeterWindow(Window_Create(spec));
  if (g_MeterWindow == 0) return 0;
  Palette_OpenWithKey(&g_InputMeter.Dock, u"TLMeter", "WT_TL_METER");
  // Left hidden because ShowInputMeter returns early for a visible window and would then skip the
  // clearing of the history and the title.
  Window_Hide(g_MeterWindow);
  return g_MeterWindow;
}

void ShowInputMeter() {
  if (!g_TLPreferences.displayMeterWindow) return;
  if (OpenInputMeterWindow() == 0 || Window_IsVisible(g_MeterWindow)) return;
  float window = 0.0f;
  TLGetAnalysisWindowTime(&window);
  // Shorter analysis windows get more entries for a similar time span: 0.371 s gives 32, 0.1 s
  // gives 118. A panel 216 wide then limits that to (216 - 16) / 4 = 50.
  int32_t length = window > 0.0f ? static_cast<int32_t>(0.371f / window * 32) : 32;
  // Short analysis windows would give hundreds of entries, each bar under a pixel wide: the
  // history keeps bars of at least kNarrowestBar pixels.
  length = std::min(length, std::max(1, (g_InputMeter.Dock.width - 16) / kNarrowestBar));
  if (TLOpeningFile.load() != 0) length /= 2;
  // The history, clock and title are set before the window comes to the front, so that it does not
  // open with old bars or an immediate hint.
  TLClearMeterHistory(length);
  SetInputMeterLoudClock(Time_Centiseconds());
  UpdateMeterWindowTitle();
  Window_BringToFront(g_MeterWindow);
  Window_SetPosition(g_MeterWindow, g_TLMidiDriverMode != 0 ? 1 : 3, 0, 0, 0, 0, 11);
  Window_RedrawIfVisible(g_MeterWindow);
}

void HideInputMeter() {
  if (g_MeterWindow != 0 && Window_Find(g_MeterWindow) != nullptr && Window_IsVisible(g_MeterWindow))
    Window_Hide(g_MeterWindow);
}

void UpdateMeterWindowTitle() {
  if (g_MeterWindow == 0) return;
  TCHAR title[512];
  // While a file is being opened the level comes from no input device, so the title names no
  // source.
  if (TLOpeningFile.load() != 0) {
    Str_Printf(title, 512, u"%s", Lookup("MGS_waveinput").c_str());
  } else {
    TCHAR source[256];
    GetInputSourceName(source, 256);
    Str_Printf(title, 512, u"%s%s%s", u"", Lookup("MGS_soundlevel").c_str(), source);
  }
  Window_SetTitle(g_MeterWindow, title);
}

void GetInputSourceName(TCHAR* out, int32_t units) {
  if (units <= 0) return;
  const std::u16string name =
      g_TLInputSourceName[0] != 0 ? std::u16string(g_TLInputSourceName) : Lookup("MGS_defaultdevice");
  Str_Printf(out, units, u"%s", name.c_str());
}

void ResetInputMeterForTests() {
  g_InputMeter = InputMeterState{};
  // Forgets the handle only; the window itself is not closed here.
  SetMeterWindow(0);
}
