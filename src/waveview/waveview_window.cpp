// The waveform window's panes inside the main window, and its state as the scripted user reads it.
#include "waveview/waveview_window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/platform_globals.h"
#include "platform/text/text.h"
#include "song/note_helpers.h"
#include "song/note_operations.h"
#include "song/note_selections.h"
#include "song/song_globals.h"
#include "song/track_table.h"
#include "song/unit_conversion.h"
#include "song/waveview_records.h"
#include "song/waveview_view_state.h"
#include "waveview/frequency_axis.h"
#include "waveview/status_bar.h"
#include "waveview/view_control.h"
#include "waveview/waveview_globals.h"
#include "waveview/waveview_state.h"

namespace {

constexpr int32_t kSymbolicWaveviewWindow = 3;

// The seconds at the visible area's left and right edges, as the paint computes them.
void VisibleSpan(double* start, double* end) {
  IntRect area;
  GetWaveviewVisibleArea(0, &area);
  const double pps = WaveviewPixelsPerSecond();
  const int32_t origin = WaveviewTimeOrigin();
  // Behind a real window the scrollers move the window layer's offset, which the next paint takes
  // up: the span is the one that paint shows.
  const bool real = Window_IsReal(static_cast<HWND>(g_WaveviewState.WaveviewWindowHandle));
  const float scroll =
      real ? std::clamp(g_WaveScrollX, 0.0f, static_cast<float>(g_WaveviewLayout.TimeScrollRange))
           : g_WaveviewTimeScroll;
  *start = (std::max(area.left, origin) + std::trunc(scroll) - origin) / pps;
  *end = (area.right + scroll + 0.5 - origin) / pps;
}

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", seconds);
  return text;
}

// The note numbers at the performance pane's top and bottom edges (the frequency axis scrolled by
// the performance scroll).
void VisiblePitches(int32_t* highest, int32_t* lowest) {
  FrequencyScale s;
  ComputeFrequencyScale(&s);
  const auto noteAt = [&s](int32_t y) {
    const float hz = FrequencyAtY(y, 0, s.height, s.lowPosition, s.highPosition, s.lowestFrequency,
                                  s.highestFrequency, s.pixelsPerLogUnit, s.logOfLowest);
    return hz > 0 ? static_cast<int32_t>(NearestNoteNumber(hz, 440.0)) : 0;
  };
  *highest = noteAt(g_WaveviewFreqScroll);
  *lowest = noteAt(g_WaveviewFreqScroll + PerformanceViewHeight());
}

// The status line's texts: "status: label | first | second | note name | frequency".
std::string StatusLineText() {
  const WaveviewStatusFields& f = g_WaveviewStatusFields;
  return "status: " + Str_Utf16ToUtf8(f.StatusLabel) + " | " + Str_Utf16ToUtf8(f.StatusTime) + " | " +
         Str_Utf16ToUtf8(f.StatusEndTime) + " | " + Str_Utf16ToUtf8(f.StatusNoteName) + " | " +
         Str_Utf16ToUtf8(f.StatusFrequency) + "\n";
}

}  // namespace

void Waveview_SetWindow(HWND window) {
  const bool real = Window_IsReal(window);
  g_WaveviewState.WaveviewWindowHandle = real ? static_cast<int32_t>(window) : kSymbolicWaveviewWindow;
  if (real) UpdateWaveviewScrollbars(0, 0, 1);
}

void Waveview_LayoutPanes(int32_t width, int32_t performanceHeight, int32_t previewHeight) {
  const IntRect area{0, 0, performanceHeight + previewHeight + g_WaveviewLayout.StatusBarHeight, width};
  if (area.bottom != g_WaveviewHeadlessArea.bottom || area.right != g_WaveviewHeadlessArea.right ||
      previewHeight != g_WaveviewLayout.PreviewPaneHeight) {
    // The panes were resized: the split view's new heights, then the ranges and knobs.
    g_WaveviewHeadlessArea = area;
    g_WaveviewLayout.PreviewPaneHeight = previewHeight;
    UpdateWaveviewScrollbars(0, 0, 1);
  }
  SetWaveviewTimeScroll(
      std::clamp(g_WaveScrollX, 0.0f, static_cast<float>(g_WaveviewLayout.TimeScrollRange)));
}

std::string Waveview_DumpText() {
  double start, end;
  VisibleSpan(&start, &end);
  std::string text = "waveview: time " + Seconds(std::max(0.0, start)) + " to " + Seconds(end) + " s, zoom " +
                     std::to_string(static_cast<int>(std::lround(g_WaveviewZoom * 100 / 4))) + " %, scale " +
                     ((g_WaveviewScaleMode & kScaleModeStaff) != 0 ? "staff" : "log") + ", " +
                     (g_WaveviewNoteMode == kNoteModePitchBend ? "pitch bend" : "notes") + "\n";
  if (!TLIsTrackIndex(g_TLCurrentTrack)) return text + "track: none\n" + StatusLineText();
  int32_t highest = 0, lowest = 0;
  VisiblePitches(&highest, &lowest);
  text += "pitches in view: " + std::to_string(lowest) + " to " + std::to_string(highest) + "\n";
  text += "time origin: " + std::to_string(WaveviewTimeOrigin()) + " px\n";
  const TLTrack& track = g_TLTracks[g_TLCurrentTrack];
  text += "track " + std::to_string(g_TLCurrentTrack + 1) + " of " + std::to_string(g_TLTrackCount) + ": " +
          Str_Utf16ToUtf8(track.instrumentName) + "\n";
  const TLNoteList& notes = track.lists[0];
  uint32_t shown = 0;
  std::string lines;
  for (uint32_t i = 0; i < notes.count; ++i) {
    const TLNote& n = notes.notes[i];
    if (!NotePassesLevelFilter(&n, g_TLCurrentTrack, -1.0f)) continue;
    if (n.end < start || n.start > end) continue;
    ++shown;
    const int32_t pitch = static_cast<int32_t>(std::lround(n.parts[0].pitch));
    TCHAR name[8];
    FormatNoteName(pitch, 0, name, true, SpellingTable);
    char frequency[32];
    std::snprintf(frequency, sizeof frequency, "%.1f Hz", n.parts[0].frequency);
    lines += "note " + std::to_string(i) + ": " + Seconds(n.start) + "-" + Seconds(n.end) + " s " +
             Str_Utf16ToUtf8(name) + " (" + std::to_string(pitch) + ") " + frequency + "\n";
  }
  // The current selection's notes (every one, in view or not).
  std::string selected;
  if (const NoteSelection* s = g_NoteSelectionList; s != nullptr)
    for (uint32_t i = 0; i < s->count; ++i) selected += " " + std::to_string(s->noteIndices[i]);
  return text + "notes in view: " + std::to_string(shown) + "\n" + lines +
         "selected notes:" + (selected.empty() ? " none" : selected) + "\n" + StatusLineText();
}
