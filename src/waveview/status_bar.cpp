// The status bar of the waveform window: its texts, the tuning indicator and the tempo.
#include "waveview/status_bar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>

#include "platform/drawing/drawing.h"
#include "platform/drawing/font_layer.h"
#include "platform/hooks.h"
#include "platform/messages/message_tables.h"
#include "platform/platform_globals.h"
#include "platform/text/text.h"
#include "platform/text/wide_format.h"
#include "song/audio_records.h"
#include "song/note_operations.h"
#include "song/song_globals.h"
#include "song/unit_conversion.h"
#include "song/waveview_records.h"
#include "waveview/waveview_globals.h"
#include "waveview/waveview_rows.h"
#include "waveview/waveview_state.h"

// Writers fill one shared record with texts and a pointer pitch, and the painter turns that record
// into the strip without changing it. Whether the label is empty selects between two layouts: the
// reported values, or the time span and bars in view. The two report functions reset the whole
// record before filling it, while the set and clear functions touch just the texts whose bits they
// are given. A pointer pitch stored before a report is therefore lost and has to be set after it.
WaveviewStatusFields g_WaveviewStatusFields;

namespace {

constexpr RGBColor kGreen = Gdi_RGBConst(0, 255, 0);
constexpr RGBColor kWhite = Gdi_RGBConst(255, 255, 255);
constexpr RGBColor kDarkRed = Gdi_RGBConst(128, 0, 0);
constexpr RGBColor kRed = Gdi_RGBConst(255, 0, 0);
// The left edges of the five flat boxes, the centre marker and the five sharp boxes.
constexpr int32_t kFlatBoxes[5] = {450, 462, 474, 486, 498};
constexpr int32_t kSharpBoxes[5] = {514, 526, 538, 550, 562};
constexpr int32_t kCentreMarkerX = 509;

// Relative to the bar's top, so `Text` adds the origin's y to it.
int32_t Baseline() { return g_WaveviewLayout.StatusBarHeight - 6; }

// Where the bar's top left corner lies in the drawing context.
struct BarOrigin {
  int32_t x = 0;
  int32_t y = 0;
};

// Text at x on the baseline in `colour`; its width.
int32_t Text(const BarOrigin& o, int32_t x, const TCHAR* text, RGBColor colour) {
  Gdi_SetTextColour(nullptr, colour);
  Font_DrawString(o.x + x, o.y + Baseline(), text);
  Rect r;
  Font_MeasureString(&r, text);
  // An empty string counts as width 0 whatever the measuring returned, which keeps the texts
  // chained after it in place.
  return text[0] == 0 ? 0 : r.right - r.left;
}

void Box(const BarOrigin& o, int32_t x, int32_t top, int32_t width, int32_t height, RGBColor colour) {
  Gdi_SetColour(colour);
  // Bar coordinates run downwards, but the fill is given the negated lower edge: top 4 and height
  // 16 at origin 0 pass y = -20 with height 16.
  Gdi_FillRect(o.x + x, -(o.y + top + height), width, height, nullptr);
}

std::u16string Lookup(const char* key) {
  TCHAR text[256];
  Msg_Lookup(0, key, text, 256);
  return text;
}

std::u16string FormatTime(float seconds) {
  TCHAR text[64];
  TLFormatTime(text, seconds);
  return text;
}

// A wave or MIDI recording runs, or a recording is being finished.
bool InputRecording() {
  return g_TLRecording != 0 || g_TLRecordingMidi != 0 || g_TLInputSession.finishState.load() == 1;
}

}  // namespace

void ReportPlayback(double t) {
  WaveviewStatusFields& f = g_WaveviewStatusFields;
  // The reset has to come first: it drops the end time, note name, frequency and sounding note of
  // an earlier report, which would otherwise be painted beside the new label.
  f = WaveviewStatusFields{};
  Msg_Lookup(0, g_Hooks.wavePlaybackPaused() ? "MGS_TLpaused" : "MGS_TLplayback", f.StatusLabel, 256);
  TLFormatTime(f.StatusTime, static_cast<float>(t));
}

void ReportInputStatus(const TCHAR* title, const TCHAR* position, const TCHAR* length) {
  WaveviewStatusFields& f = g_WaveviewStatusFields;
  f = WaveviewStatusFields{};
  // The caller's text goes in as an argument and not as the format, so a percent sign in it is
  // copied literally.
  Str_Printf(f.StatusLabel, 256, u"%s", title);
  Str_Printf(f.StatusTime, 64, u"%s", position);
  Str_Printf(f.StatusEndTime, 64, u"%s", length);
}

int32_t TuningIndicatorBoxes(float frequency, uint8_t note) {
  if (frequency == 0 || note == 0) return 0;
  const double h = NoteNumberToFrequency(note, 440.0);
  // With h = 440 the tolerance is about 3.18 Hz, so 443 Hz still lights nothing.
  const double tolerance = h / 138.53723;  // about 12.5 cents
  if (frequency <= h + tolerance && frequency >= h - tolerance) return 0;
  // Five boxes correspond to h / 34.634308, about 12.7 Hz at h = 440. There 446 Hz gives 6 * 5 /
  // 12.7 + 0.5 = 2.86, cut to 2 boxes, and 434 Hz gives -2. Just outside the tolerance the value
  // is about 1.75, so a frequency that gets this far lights at least one box.
  const int32_t count =
      std::min(5, static_cast<int32_t>(std::trunc(std::fabs(frequency - h) * 5 / (h / 34.634308) + 0.5)));
  return frequency > h ? count : -count;
}

void DrawWaveviewStatusBar(int32_t, int32_t) { DrawWaveviewStatusBarAt(0, 0); }

void DrawWaveviewStatusBarAt(int32_t left, int32_t top) {
  const BarOrigin o{left, top};
  const WaveviewStatusFields& f = g_WaveviewStatusFields;
  IntRect area;
  GetWaveviewVisibleArea(0, &area);
  const int32_t height = g_WaveviewLayout.StatusBarHeight;
  Gdi_SetOpacity(255);
  // The black fill covers the previous paint and must come before the texts and boxes.
  Box(o, 0, 0, area.right - area.left, height, Gdi_RGBConst(0, 0, 0));
  Font_SetFont(u"Helvetica", 1, 18);
  // Times, note name and frequency are drawn only with a label present; a writer that sets them
  // and leaves the label empty gets the time span instead.
  const bool reported = f.StatusLabel[0] != 0;
  if (reported) {
    // Each text starts 2 pixels after the measured end of the one before: with w1 = 40 and w2 = 20
    // the joining word starts at 192 and the end time at 214.
    const int32_t w1 = Text(o, 150, f.StatusTime, kGreen);
    if (f.StatusEndTime[0] != 0) {
      std::u16string join;
      if (TLOpeningFile.load() != 0) {
        // The opening's progress stands for the analysis percentage of the file being opened.
        join = Str_Utf8ToUtf16(std::to_string(static_cast<int>(TLOpenStageProgress.load())) + "%");
      } else {
        join = Lookup(InputRecording() ? "MGS_TLtimeof" : "MGS_TLnoteto");
      }
      const int32_t w2 = Text(o, 152 + w1, join.c_str(), kWhite);
      Text(o, 154 + w1 + w2, f.StatusEndTime, kGreen);
    }
    Text(o, 344, f.StatusNoteName, kGreen);
  } else {
    const std::u16string start = FormatTime(g_VisibleTimeRange.start);
    const std::u16string end = FormatTime(g_VisibleTimeRange.end);
    const int32_t w1 = Text(o, 150, start.c_str(), kGreen);
    const int32_t w2 = Text(o, 152 + w1, Lookup("MGS_TLnoteto").c_str(), kWhite);
    Text(o, 154 + w1 + w2, end.c_str(), kGreen);
  }

  // The ten boxes are painted unlit first; the lit ones are then painted over them.
  for (int32_t x : kFlatBoxes) Box(o, x, 4, 8, 16, kDarkRed);
  for (int32_t x : kSharpBoxes) Box(o, x, 4, 8, 16, kDarkRed);
  Box(o, kCentreMarkerX, 2, 2, 20, kDarkRed);
  // A playback position of 0 or more counts as playing, unless an input is busy.
  const bool playing = g_Hooks.wavePlaybackPosition() >= 0 && !TLIsInputBusy();
  // The stored pitch may outlast the moment it belonged to, so it is shown only while the pointer
  // is on a note or playback runs.
  if (g_WaveviewPointerNote >= 0 || playing) {
    const int32_t boxes = TuningIndicatorBoxes(f.PointerFrequency, f.PointerNote);
    // Boxes light from the centre outwards: -2 lights the flat boxes at 498 and 486, +2 the sharp
    // ones at 514 and 526.
    for (int32_t i = 0; i < std::abs(boxes); ++i)
      Box(o, boxes > 0 ? kSharpBoxes[i] : kFlatBoxes[4 - i], 4, 8, 16, kRed);
  }

  Font_SetFont(u"Helvetica", 0, 12);
  if (g_WaveviewNoteMode == kNoteModeNotes) {
    Text(o, 586, Str_Utf8ToUtf16(std::to_string(TLGetSongTempo()) + " BPM").c_str(), kWhite);
  }
  if (reported) {
    Text(o, 6, f.StatusLabel, kWhite);
    Text(o, 392, f.StatusFrequency, kWhite);
    // A wave recording whose analysis lags a second or more, or whose reader works 90 % of the
    // time or more, is warned of in red.
    const float latency = g_TLInputSession.inputLatency;
    // The atomic load is read once, so the threshold test and the printed percentage use the same
    // value.
    const float load = g_TLInputSession.processorLoad.load();
    if (g_TLRecording != 0 && (latency >= 1.0f || load >= 0.9f)) {
      TCHAR latencyText[64], processorText[64], warning[256];
      Msg_Lookup(0, "MGS_TLlatency", latencyText, 64);
      Msg_Lookup(0, "MGS_TLprocessor", processorText, 64);
      // The latency is named only when it is itself at the limit; a warning raised by the load
      // alone shows just the percentage.
      if (latency >= 1.0f) {
        Str_Printf(warning, 256, u"%s %.1fs  %s %.0f%%", latencyText, static_cast<double>(latency),
                   processorText, static_cast<double>(load) * 100);
      } else {
        Str_Printf(warning, 256, u"%s %.0f%%", processorText, static_cast<double>(load) * 100);
      }
      Text(o, 662, warning, kRed);
    }
  } else {
    Text(o, 6, Lookup("MGS_TLtimeshown").c_str(), kWhite);
    if (g_WaveviewNoteMode == kNoteModeNotes) {
      // Bar positions count from 0 and the shown numbers from 1: position 3.7 is bar 4. A view
      // that starts before the first bar, at -2.3 say, would give -1 and is raised to 1.
      const int32_t b1 =
          std::max(1, static_cast<int32_t>(std::trunc(ViewTimeToBarPosition(g_VisibleTimeRange.start))) + 1);
      const int32_t b2 =
          std::max(1, static_cast<int32_t>(std::trunc(ViewTimeToBarPosition(g_VisibleTimeRange.end))) + 1);
      const std::u16string bars =
          Lookup("MGS_TLbarsshown") + Str_Utf8ToUtf16(std::to_string(b1) + "-" + std::to_string(b2));
      Text(o, 340, bars.c_str(), kWhite);
    }
  }
}

void ClearWaveviewStatusTexts(uint32_t texts) {
  WaveviewStatusFields& f = g_WaveviewStatusFields;
  if ((texts & kWaveviewStatusLabel) != 0) f.StatusLabel[0] = 0;
  if ((texts & kWaveviewStatusTime) != 0) f.StatusTime[0] = 0;
  if ((texts & kWaveviewStatusEndTime) != 0) f.StatusEndTime[0] = 0;
  if ((texts & kWaveviewStatusNoteName) != 0) f.StatusNoteName[0] = 0;
  if ((texts & kWaveviewStatusFrequency) != 0) f.StatusFrequency[0] = 0;
}

void SetWaveviewStatusTexts(uint32_t texts, const TCHAR* value) {
  WaveviewStatusFields& f = g_WaveviewStatusFields;
  // The field is taken as an array reference so that its own length is known: the label and the
  // shorter fields are each cut to their size.
  const auto set = [texts, value](uint32_t bit, auto& field) {
    if ((texts & bit) == 0) return;
    size_t n = 0;
    // One unit is kept back for the terminator, so a field of 64 holds at most 63 units of text.
    for (; n + 1 < std::size(field) && value[n] != 0; ++n) field[n] = value[n];
    field[n] = 0;
  };
  set(kWaveviewStatusLabel, f.StatusLabel);
  set(kWaveviewStatusTime, f.StatusTime);
  set(kWaveviewStatusEndTime, f.StatusEndTime);
  set(kWaveviewStatusNoteName, f.StatusNoteName);
  set(kWaveviewStatusFrequency, f.StatusFrequency);
}

// The texts are left alone; the two values belong together, since the indicator measures the
// frequency against this note.
void SetWaveviewPointerValues(float frequency, uint8_t note) {
  g_WaveviewStatusFields.PointerFrequency = frequency;
  g_WaveviewStatusFields.PointerNote = note;
}
