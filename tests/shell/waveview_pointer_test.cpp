// The waveform window's pointer hit-test: every zone of a note bar (body, start and end edges,
// joined edges, the edge tolerance of short and long notes), barlines, the score and recording
// ends, empty ground with its note name and frequency, a score-preview row, and the pointer shape
// and status line each gives; a pending paste's pointer; the arrow restored as the pointer enters
// and leaves a pane, and the hover state emptied when it leaves the window; the pointer time the
// engine reads.
#include "shell/waveview_pointer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <regex>
#include <string>

#include "editing/editing_globals.h"
#include "editing/pointer_hit_test.h"
#include "editing/time_selection.h"
#include "host/host_globals.h"
#include "host/platform_calls.h"
#include "host/ui.h"
#include "platform/input/cursors.h"
#include "platform/platform_globals.h"
#include "platform/text/text.h"
#include "shell/hooks_install.h"
#include "shell/main_window.h"
#include "shell/main_window_fixture.h"
#include "shell/waveview_pane_rows.h"
#include "shell/waveview_window_controller.h"
#include "song/song_globals.h"
#include "song/track_table.h"
#include "song/track_types.h"
#include "song/waveview_records.h"
#include "waveview/frequency_axis.h"
#include "waveview/performance_view.h"
#include "waveview/status_bar.h"
#include "waveview/waveview_globals.h"
#include "waveview/waveview_rows.h"
#include "waveview/waveview_state.h"

namespace {

struct NoteAt {
  float start, end, pitch;
};

// Notes 0 and 1 share the boundary at 1 s a semitone apart; note 2 lasts 3 pixels (23 ms at 128
// pixels a second), note 3 a whole second. Barlines at 2.5 s and 5 s (the last one ends the
// score); the recording lasts 6 s.
constexpr NoteAt kNotes[] = {{0.5f, 1.0f, 60}, {1.0f, 1.5f, 61}, {1.998f, 2.021f, 60}, {3.0f, 4.0f, 72}};
constexpr float kPixel = 1.0f / 128.0f;

class WaveviewPointer : public MainWindow {
 protected:
  void SetUp() override {
    MainWindow::SetUp();
    mainWindow = Shell_OpenMainWindow();
    ASSERT_NE(mainWindow, 0);
    ASSERT_EQ(TLAddTrack(0, 1, 1, 1, 0, 0, -1), 0u);
    TLTrack& track = g_TLTracks[0];
    track.framePeriod = 0.01;
    track.frameCount = 600;
    track.barCount = 2;
    track.barTimes[0] = 2.5f;
    track.barTimes[1] = 5.0f;
    TLNoteList& list = track.lists[0];
    std::free(list.notes);
    list.notes = static_cast<TLNote*>(std::calloc(std::size(kNotes), sizeof(TLNote)));
    list.count = list.capacity = static_cast<uint32_t>(std::size(kNotes));
    for (size_t i = 0; i < std::size(kNotes); ++i) {
      TLNote& n = list.notes[i];
      n.start = n.detectedStart = n.chordStart = kNotes[i].start;
      n.end = n.detectedEnd = n.chordEnd = kNotes[i].end;
      n.partCount = 1;
      n.parts[0].pitch = kNotes[i].pitch;
      n.parts[0].frequency = 440.0f * std::exp2((kNotes[i].pitch - 69) / 12);
      n.parts[0].level = 200;
    }
    g_TLCurrentTrack = 0;
    OpenWaveviewWindows();
    g_WaveviewNoteMode = kNoteModeNotes;
    g_WaveviewScaleMode = kScaleModeLog;
    g_WaveviewZoom = 4.0f;           // 128 pixels a second
    g_StaffLineExtent = {0, 10000};  // barlines reach over the whole pane
  }

  // The pane x of time t and the pane y of the middle of pitch p's note row.
  static int32_t XAt(float t) {
    return WaveviewTimeOrigin() + static_cast<int32_t>(std::lround(t / kPixel)) - 1;
  }
  static int32_t YAt(float pitch) { return PaneYOfPitch(pitch); }
  static std::string Text(const TCHAR* t) { return Str_Utf16ToUtf8(t); }
  HWND mainWindow = 0;
};

TEST_F(WaveviewPointer, EachZoneOfTheNotesAndBarsGivesItsHoverPointerAndStatus) {
  using Shape = WaveviewPointerShape;
  struct Case {
    const char* what;
    float t;
    float pitch;
    int32_t note;       // hit note, -1 none
    int start, end;     // edge flags
    int32_t neighbour;  // joined neighbour, -1 none
    int32_t barline;
    Shape shape;
    const char* label;
    const char* first;
    const char* second;
  };
  const Case cases[] = {
      {"inside a note", 0.75f, 60, 0, 0, 0, -1, -1, Shape::Arrow, "Note from", "0:00.50", "0:01.00"},
      {"6 pixels into a long note: its start edge", 3 + 6 * kPixel, 72, 3, 1, 0, -1, -1,
       Shape::ResizeHorizontal, "Note from", "0:03.00", "0:04.00"},
      {"8 pixels into a long note: its body", 3 + 8 * kPixel, 72, 3, 0, 0, -1, -1, Shape::Arrow, "Note from",
       "0:03.00", "0:04.00"},
      {"3 pixels before a long note's end: its end edge", 4 - 3 * kPixel, 72, 3, 0, 1, -1, -1,
       Shape::ResizeHorizontal, "Note from", "0:03.00", "0:04.00"},
      {"a 3-pixel note's first pixel: its start edge", 2, 60, 2, 1, 0, -1, -1, Shape::ResizeHorizontal,
       "Note from", "0:02.00", "0:02.02"},
      {"a 3-pixel note's next pixel is neither edge", 2 + kPixel, 60, 2, 0, 0, -1, -1, Shape::Arrow,
       "Note from", "0:02.00", "0:02.02"},
      {"the end of a note joined to the next", 1 - 2 * kPixel, 60, 0, 0, 1, 1, -1, Shape::Unchanged,
       "Note from", "0:00.50", "0:01.00"},
      {"the start of a note joined to the previous", 1 + 2 * kPixel, 61, 1, 1, 0, 0, -1, Shape::Unchanged,
       "Note from", "0:01.00", "0:01.50"},
      {"5 pixels after a barline", 2.5f + 5 * kPixel, 60, -1, 0, 0, -1, 0, Shape::ResizeHorizontal,
       "Barline at", "0:02.50", ""},
      {"7 pixels before a barline", 2.5f - 6.9f * kPixel, 60, -1, 0, 0, -1, 0, Shape::ResizeHorizontal,
       "Barline at", "0:02.50", ""},
      {"6 pixels after a barline misses it", 2.5f + 6.1f * kPixel, 60, -1, 0, 0, -1, -1, Shape::IBeam,
       "Pointer at", "0:02.55", ""},
      {"the score end after the last barline", 5 + 5 * kPixel, 60, -1, 0, 0, -1, -1, Shape::IBeam,
       "Score end at", "0:05.00", ""},
      {"the recording's end", 6 - 3 * kPixel, 60, -1, 0, 0, -1, -1, Shape::IBeam, "Recording end at",
       "0:06.00", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TrackWaveviewPointer(static_cast<intptr_t>(g_WaveWindow), XAt(c.t), YAt(c.pitch), kSectionPerformance);
    const WaveviewHoverState& h = g_WaveviewHoverState;
    EXPECT_EQ(h.overNotes, 1);
    EXPECT_EQ(h.hitNote, c.note);
    EXPECT_EQ(g_WaveviewPointerNote, c.note);
    EXPECT_EQ(h.startEdge, c.start);
    EXPECT_EQ(h.endEdge, c.end);
    EXPECT_EQ(h.neighbourNote, c.neighbour);
    EXPECT_EQ(h.joinedEdge, c.neighbour >= 0 ? 1 : 0);
    EXPECT_EQ(h.barline, c.barline);
    EXPECT_EQ(h.hoverKind, c.note >= 0 ? 1 : 0);
    EXPECT_EQ(ChooseWaveviewPointerShape(), c.shape);
    const WaveviewStatusFields& f = g_WaveviewStatusFields;
    EXPECT_EQ(Text(f.StatusLabel), c.label);
    EXPECT_EQ(Text(f.StatusTime), c.first);
    EXPECT_EQ(Text(f.StatusEndTime), c.second);
    if (c.note >= 0) {
      TCHAR name[8];
      FormatNoteName(static_cast<int32_t>(kNotes[c.note].pitch), 0, name, true, SpellingTable);
      EXPECT_EQ(Text(f.StatusNoteName), Text(name));
      EXPECT_EQ(h.shownNoteIndex, c.note);
    }
  }
}

TEST_F(WaveviewPointer, EmptyGroundShowsThePointersTimeNoteAndFrequency) {
  struct Case {
    const char* what;
    float pitch;
    const char* name;
    const char* frequency;  // pattern
  };
  const Case cases[] = {
      {"below 1000 Hz with one decimal", 69, "A4", R"(4[0-9]{2}\.[0-9] Hz)"},
      {"from 1000 Hz without a decimal", 87, "D#6/Eb6", R"(1[0-9]{3} Hz)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TrackWaveviewPointer(static_cast<intptr_t>(g_WaveWindow), XAt(2.25f), YAt(c.pitch), kSectionPerformance);
    const WaveviewStatusFields& f = g_WaveviewStatusFields;
    EXPECT_EQ(Text(f.StatusLabel), "Pointer at");
    EXPECT_EQ(Text(f.StatusTime), "0:02.25");
    EXPECT_EQ(Text(f.StatusEndTime), "");
    EXPECT_TRUE(std::regex_match(Text(f.StatusFrequency), std::regex(c.frequency)))
        << Text(f.StatusFrequency);
    EXPECT_EQ(std::lround(g_WaveviewHoverState.pointerPitch), std::lround(c.pitch));
    EXPECT_EQ(g_WaveviewHoverState.shownNoteIndex, -1);
    EXPECT_GT(f.PointerFrequency, 0);
    EXPECT_EQ(ChooseWaveviewPointerShape(), WaveviewPointerShape::IBeam);
    EXPECT_NEAR(TLGetWaveviewPointerTime(), 2.25, 0.01);
  }
}

TEST_F(WaveviewPointer, APendingPasteShowsItsPointerEvenOverAnEdgeAndAResetRequestTheArrow) {
  g_PendingPasteKind = 2;
  TrackWaveviewPointer(static_cast<intptr_t>(g_WaveWindow), XAt(3 + 2 * kPixel), YAt(72),
                       kSectionPerformance);
  ASSERT_EQ(g_WaveviewHoverState.startEdge, 1);
  EXPECT_EQ(ChooseWaveviewPointerShape(), WaveviewPointerShape::PasteImage);
  g_WaveviewPointerResetRequested = 1;
  EXPECT_EQ(ChooseWaveviewPointerShape(), WaveviewPointerShape::Arrow);
  EXPECT_EQ(g_WaveviewPointerResetRequested, 0);
}

TEST_F(WaveviewPointer, LeavingTheNoteAreaClearsTheNoteAndTheStatus) {
  TrackWaveviewPointer(static_cast<intptr_t>(g_WaveWindow), XAt(0.75f), YAt(60), kSectionPerformance);
  ASSERT_EQ(g_WaveviewPointerNote, 0);
  // Left of the time origin, and far right of the recording's end.
  for (int32_t x : {WaveviewTimeOrigin() - 10, XAt(6.2f)}) {
    SCOPED_TRACE(x);
    TrackWaveviewPointer(static_cast<intptr_t>(g_WaveWindow), x, YAt(60), kSectionPerformance);
    EXPECT_EQ(g_WaveviewHoverState.hitNote, -1);
    EXPECT_EQ(g_WaveviewPointerNote, -1);
    EXPECT_EQ(g_WaveviewHoverState.overNotes, 0);
    EXPECT_EQ(Text(g_WaveviewStatusFields.StatusLabel), "");
    EXPECT_EQ(Text(g_WaveviewStatusFields.StatusNoteName), "");
  }
}

// The host reports the pointer at a place of the main window's content, and the null event that
// follows brings it to the panes, as the pointer's moves do.
void HostPointerAt(HWND window, const FrameRect& pane, int32_t x, int32_t y) {
  host::g_PlatformCalls.storePointerPosition(static_cast<int16_t>(pane.y + y),
                                             static_cast<int16_t>(pane.x + x));
  host::g_PlatformCalls.setPointerWindow(window);
  MainWindow_PointerAt(pane.x + x, pane.y + y);
}

TEST_F(WaveviewPointer, EnteringAPaneRestoresTheArrowAndLeavingTheWindowEmptiesTheHover) {
  Shell_InstallHooks();  // as the start-up does: the window's leave reaches the panes
  MainWindow_OrderFront(MainChildWindow::Waveview);
  const FrameRect notes = MainWindow_WaveviewPane(kSectionPerformance);
  const FrameRect rows = MainWindow_WaveviewPane(kSectionScorePreview);
  ASSERT_GT(notes.width, 0);
  ASSERT_GT(rows.height, 0);
  Cursor_SetSlot(CURSOR_IBEAM);
  const int ibeam = host::ui::Headless_PointerShape();
  ASSERT_NE(ibeam, -1);
  Cursor_SetArrow();
  // Empty ground of the note area: the I-beam, and the status names the pointer's place.
  HostPointerAt(mainWindow, notes, XAt(2.2f), YAt(66));
  ASSERT_EQ(g_WaveviewHoverState.overNotes, 1);
  EXPECT_EQ(host::ui::Headless_PointerShape(), ibeam);
  // Into the score preview's track selector, whose hit-test leaves the pointer as it is: the
  // entry has restored the arrow.
  HostPointerAt(mainWindow, rows, g_WaveviewLayout.LeftMargin + 10, GetTrackRowTop(0) + 40);
  ASSERT_EQ(g_WaveviewHoverState.trackSelector, 1);
  EXPECT_EQ(host::ui::Headless_PointerShape(), -1);
  // Back over a note, then out of the window: nothing is under the pointer any more.
  HostPointerAt(mainWindow, notes, XAt(0.75f), YAt(60));
  ASSERT_EQ(g_WaveviewHoverState.hitNote, 0);
  ASSERT_NE(Text(g_WaveviewStatusFields.StatusLabel), "");
  Cursor_SetSlot(CURSOR_IBEAM);
  host::g_PlatformCalls.setPointerWindow(0);
  EXPECT_EQ(g_WaveviewHoverState.hitNote, -1);
  EXPECT_EQ(g_WaveviewHoverState.overNotes, 0);
  EXPECT_EQ(g_WaveviewPointerNote, -1);
  EXPECT_EQ(Text(g_WaveviewStatusFields.StatusLabel), "");
  EXPECT_EQ(host::ui::Headless_PointerShape(), -1);
}

TEST_F(WaveviewPointer, AScorePreviewRowNamesItsTrackAndBar) {
  const int32_t y = GetTrackRowTop(0) + 5 - g_WaveviewState.PreviewScroll;
  TrackWaveviewPointer(static_cast<intptr_t>(g_WaveWindow), XAt(3.0f), y, kSectionScorePreview);
  const WaveviewHoverState& h = g_WaveviewHoverState;
  EXPECT_EQ(h.previewRow, 0);
  EXPECT_EQ(h.previewBar, 1);
  EXPECT_NEAR(h.barFraction, 0.2, 0.01);
  EXPECT_EQ(h.hitNote, -1);
  EXPECT_EQ(Text(g_WaveviewStatusFields.StatusLabel), "Notation");
  EXPECT_EQ(Text(g_WaveviewStatusFields.StatusTime), "Track 1");
  EXPECT_EQ(Text(g_WaveviewStatusFields.StatusEndTime), "Bar 2");
  EXPECT_EQ(ChooseWaveviewPointerShape(), WaveviewPointerShape::IBeam);
}

}  // namespace
