// The waveform window's presses and drags measured against the view: a press on a note and a drag
// moving it by the pointer's distance, a rubber band scrolling the time axis at the left edge, a
// pan, a track row dragged to another place among the score preview's rows, a key of the main
// window reaching the dispatcher, and the window's title. Drags through the window layer: the release
// follows the last movement, and a pointer held past the edge keeps scrolling on the timer's ticks.
#include "shell/waveview_mouse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "editing/editing_globals.h"
#include "editing/pointer_hit_test.h"
#include "editing/rubber_band.h"
#include "editing/time_selection.h"
#include "editing/waveview_drags.h"
#include "editing/waveview_mouse_down.h"
#include "host/clock.h"
#include "host/host_globals.h"
#include "host/platform_calls.h"
#include "platform/files/folders.h"
#include "platform/hooks.h"
#include "platform/input/drag_state.h"
#include "platform/input/input_events.h"
#include "platform/input/keys.h"
#include "platform/platform_globals.h"
#include "platform/tasks/null_events.h"
#include "platform/windows/windows.h"
#include "shell/hooks_install.h"
#include "shell/main_window.h"
#include "shell/main_window_fixture.h"
#include "shell/waveview_pane_rows.h"
#include "shell/waveview_pointer.h"
#include "shell/waveview_scrolling.h"
#include "shell/waveview_title.h"
#include "song/app_settings.h"
#include "song/document_record.h"
#include "song/note_selections.h"
#include "song/song_globals.h"
#include "song/track_table.h"
#include "song/track_types.h"
#include "song/waveview_records.h"
#include "waveview/frequency_axis.h"
#include "waveview/view_control.h"
#include "waveview/waveview_globals.h"
#include "waveview/waveview_rows.h"
#include "waveview/waveview_state.h"

namespace {

constexpr float kPixel = 1.0f / 128.0f;  // zoom 4: 128 pixels a second

class WaveviewMouse : public MainWindow {
 protected:
  void SetUp() override {
    MainWindow::SetUp();
    host::Clock_InstallManual(1'000'000);
    File_CreateSharedFolders(false);  // the undo store's folder
    ASSERT_NE(Shell_OpenMainWindow(), 0);
    ASSERT_EQ(TLAddTrack(0, 1, 1, 1, 0, 0, -1), 0u);
    TLTrack& track = g_TLTracks[0];
    track.framePeriod = 0.01;
    track.frameCount = 1000;
    // Two notes without analyses: 1-1.5 s at pitch 60 and 2-2.5 s at pitch 72.
    TLNoteList& list = track.lists[0];
    std::free(list.notes);
    list.notes = static_cast<TLNote*>(std::calloc(2, sizeof(TLNote)));
    list.count = list.capacity = 2;
    for (uint32_t i = 0; i < 2; ++i) {
      TLNote& n = list.notes[i];
      n.start = n.detectedStart = n.chordStart = 1.0f + static_cast<float>(i);
      n.end = n.detectedEnd = n.chordEnd = 1.5f + static_cast<float>(i);
      n.partCount = 1;
      n.parts[0].pitch = 60.0f + 12.0f * static_cast<float>(i);
      n.parts[0].frequency = 440.0f * std::exp2((n.parts[0].pitch - 69) / 12);
      n.parts[0].level = 200;
    }
    g_TLCurrentTrack = 0;
    PluginModeFlag = 1;  // no rhythm transcription: the drags' own arithmetic
    OpenWaveviewWindows();
    MainWindow_OrderFront(MainChildWindow::Waveview);
    g_WaveviewNoteMode = kNoteModeNotes;
    g_WaveviewScaleMode = kScaleModeLog;
    g_WaveviewZoom = 4.0f;
    g_TLPreferences.outputDragMode = 1;
  }
  void TearDown() override {
    PluginModeFlag = 0;
    host::Clock_UseReal();
    MainWindow::TearDown();
  }
  static int32_t XAt(float t) {
    return WaveviewTimeOrigin() + static_cast<int32_t>(std::lround(t / kPixel)) - 1 -
           static_cast<int32_t>(g_WaveviewTimeScroll);
  }
  static int32_t YAt(float pitch) { return PaneYOfPitch(pitch); }
  // The press at pane (x, y) of the performance pane with the window layer's button code.
  static bool Press(int32_t x, int32_t y, int32_t buttons) {
    WimpMouseClickBlock block;
    block.buttons = buttons;
    block.x = x + Pane().x;
    block.y = -(y + Pane().y);
    Mouse_StorePosition(static_cast<int16_t>(y + Pane().y), static_cast<int16_t>(x + Pane().x));
    return WaveviewMouseDown(1, x, y, WaveviewClickCode(buttons), block);
  }
  // The pointer at pane (x, y) a tick later, and the drag's update.
  static void DragTo(int32_t x, int32_t y, void (*update)()) {
    host::Clock_Advance(20'000);
    Mouse_StorePosition(static_cast<int16_t>(y + Pane().y), static_cast<int16_t>(x + Pane().x));
    update();
  }
  static FrameRect Pane() { return MainWindow_WaveviewPane(1); }
  static TLNote& Note(uint32_t i) { return g_TLTracks[0].lists[0].notes[i]; }
  static uint32_t SelectedCount() { return g_NoteSelectionList->count; }
};

TEST_F(WaveviewMouse, APressSelectsANoteAndADragMovesItByThePointersDistance) {
  const int32_t x = XAt(1.25f), y = YAt(60);
  Press(x, y, kClickSelectSingle);
  ASSERT_EQ(SelectedCount(), 1u);
  Press(x, y, kClickSelectDrag);
  ASSERT_EQ(g_WaveviewDragInProgress, kDragNoteMove);
  DragTo(x + 64, y, WaveviewNoteDragUpdate);  // half a second later
  WaveviewDragEnd();
  EXPECT_NEAR(Note(0).start, 1.5f, 1e-4);
  EXPECT_NEAR(Note(0).end, 2.0f, 1e-4);
  EXPECT_EQ(g_WaveviewDragInProgress, 0);
}

TEST_F(WaveviewMouse, ABandLeftOfTheNotesScrollsTheTimeAxisBackToZero) {
  g_WaveviewLayout.TimeScrollRange = 2000;
  g_WaveviewTimeScroll = 80;
  const int32_t y = YAt(80);
  Press(XAt(2.8f), y, kClickSelectDrag);
  ASSERT_NE(g_WaveviewBandState.bandFlag, 0);
  const float expected[] = {48, 16, 0, 0};
  for (float scroll : expected) {
    DragTo(WaveviewTimeOrigin() - 10, y, WaveviewSelectDragUpdate);
    EXPECT_FLOAT_EQ(g_WaveviewTimeScroll, scroll);
  }
  WaveviewSelectDragEnd();
  EXPECT_EQ(g_WaveviewBandState.bandFlag, 0);
}

TEST_F(WaveviewMouse, ABandOverBothNotesSelectsThem) {
  const int32_t x = XAt(0.5f);
  Press(x, YAt(75), kClickSelectDrag);
  DragTo(XAt(2.9f), YAt(55), WaveviewSelectDragUpdate);
  WaveviewSelectDragEnd();
  EXPECT_EQ(SelectedCount(), 2u);
}

TEST_F(WaveviewMouse, ABandOverTheNotesScrollsThePitchAxisWithThePointer) {
  const int32_t before = g_WaveviewFreqScroll;
  Press(XAt(0.5f), YAt(60), kClickSelectDrag);
  ASSERT_NE(g_WaveviewBandState.bandFlag, 0);
  // 40 pixels below the pane: the axis moves down by as much, as far as it goes.
  DragTo(XAt(1.2f), PerformancePaneHeight() + 40, WaveviewSelectDragUpdate);
  EXPECT_GT(g_WaveviewFreqScroll, before);
  EXPECT_LE(g_WaveviewFreqScroll, before + 40 + g_WaveviewLayout.FrequencyOriginY);
  WaveviewSelectDragEnd();
}

TEST_F(WaveviewMouse, PanningMovesTheTimeAxisWithThePointer) {
  g_TLPreferences.outputDragMode = 0;
  g_WaveviewLayout.TimeScrollRange = 2000;
  g_WaveviewTimeScroll = 100;
  const int32_t y = YAt(80);
  Press(XAt(2.8f), y, kClickSelectDrag);
  ASSERT_NE(g_WaveviewBandState.panFlag, 0);
  DragTo(XAt(2.8f) + 30, y, WaveviewPanDragUpdate);
  EXPECT_FLOAT_EQ(g_WaveviewTimeScroll, 70);
  WaveviewPanDragEnd();
  EXPECT_EQ(g_WaveviewBandState.panFlag, 0);
}

// Drags handed over as the toolkit does, through the window layer's hooks and drag machinery.
class WaveviewWindowDrag : public WaveviewMouse {
 protected:
  void SetUp() override {
    WaveviewMouse::SetUp();
    Shell_InstallHooks();
  }
};

// The toolkit's press at pane (x, y) of the performance pane, a click there and the button held:
// the drag machinery of the window layer starts the drag once the pointer moves away.
void PressInWindow(int32_t x, int32_t y) {
  const host::PlatformCalls& calls = host::g_PlatformCalls;
  const FrameRect pane = MainWindow_WaveviewPane(1);
  calls.storePointerPosition(static_cast<int16_t>(y + pane.y), static_cast<int16_t>(x + pane.x));
  calls.setPointerWindow(g_WaveWindow);
  MainWindow_PointerAt(x + pane.x, y + pane.y);
  calls.viewButtonDown(g_WaveWindow, x + pane.x, y + pane.y);
  calls.dispatchClick(g_WaveWindow, x + pane.x, y + pane.y, host::ViewClick::SelectSingle);
}

// The toolkit's movement to pane (x, y) with the button held (the clock left as it is).
void MoveInWindow(int32_t x, int32_t y) {
  const host::PlatformCalls& calls = host::g_PlatformCalls;
  const FrameRect pane = MainWindow_WaveviewPane(1);
  calls.storePointerPosition(static_cast<int16_t>(y + pane.y), static_cast<int16_t>(x + pane.x));
  calls.pointerDragged(g_WaveWindow, x + pane.x, y + pane.y);
}

TEST_F(WaveviewWindowDrag, TheReleaseFollowsAMovementInTheSameCentisecondAsTheOneBefore) {
  const int32_t x = XAt(1.25f), y = YAt(60);
  PressInWindow(x, y);
  ASSERT_EQ(SelectedCount(), 1u);
  MoveInWindow(x + 10, y);  // the drag starts
  ASSERT_EQ(g_WaveviewDragInProgress, kDragNoteMove);
  host::Clock_Advance(10'000);
  MoveInWindow(x + 32, y);  // a quarter of a second
  EXPECT_NEAR(Note(0).start, 1.25f, 1e-4);
  MoveInWindow(x + 64, y);  // half a second, within the same centisecond
  host::g_PlatformCalls.buttonUp(g_WaveWindow);
  EXPECT_EQ(g_WaveviewDragInProgress, 0);
  EXPECT_NEAR(Note(0).start, 1.5f, 1e-4);
  EXPECT_NEAR(Note(0).end, 2.0f, 1e-4);
}

TEST_F(WaveviewWindowDrag, APointerHeldLeftOfTheNotesKeepsABandScrollingOnEveryTick) {
  g_WaveviewLayout.TimeScrollRange = 2000;
  g_WaveviewTimeScroll = 80;
  const int32_t y = YAt(80);
  PressInWindow(XAt(2.8f), y);
  MoveInWindow(WaveviewTimeOrigin() - 10, y);  // the band starts there; no movement follows
  ASSERT_NE(g_WaveviewBandState.bandFlag, 0);
  const float expected[] = {48, 16, 0, 0};
  for (float scroll : expected) {
    host::Clock_Advance(200'000);
    Event_DispatchNull(kNullEventWildcardWindow, kNullEventWildcardIcon);
    EXPECT_FLOAT_EQ(g_WaveviewTimeScroll, scroll);
  }
  host::g_PlatformCalls.buttonUp(g_WaveWindow);
  EXPECT_EQ(g_WaveviewBandState.bandFlag, 0);
  // The ticks end with the drag.
  g_WaveviewTimeScroll = 80;
  host::Clock_Advance(200'000);
  Event_DispatchNull(kNullEventWildcardWindow, kNullEventWildcardIcon);
  EXPECT_FLOAT_EQ(g_WaveviewTimeScroll, 80);
}

// Four tracks told apart by their frame counts (1000, 1001, ...), whose rows the score preview
// shows; presses and moves in its track-selector column drag a row through the drag machinery's
// installed callbacks.
class TrackRowDrag : public WaveviewMouse {
 protected:
  void SetUp() override {
    WaveviewMouse::SetUp();
    for (int i = 0; i < 3; ++i) ASSERT_NE(TLAddTrack(g_TLTrackCount, 1, 1, 1, 0, 0, -1), kTLTrackRefused);
    for (uint32_t t = 0; t < g_TLTrackCount; ++t) g_TLTracks[t].frameCount = 1000 + t;
    // Every row in view.
    g_WaveviewLayout.PreviewPaneHeight = 800;
    g_WaveviewState.PreviewScroll = 0;
    UpdateWaveviewScrollbars(0, 0, 1);
    g_TLProjectSaved = 1;
    PluginModeFlag = 0;  // a row drag transcribes nothing; its drop marks the project changed
  }
  static FrameRect Preview() { return MainWindow_WaveviewPane(2); }
  static int32_t SelectorX() { return g_WaveviewLayout.LeftMargin + g_WaveviewLayout.HeaderWidth / 2; }
  // The press in the selector column at preview-pane y: the hit-test of the pointer there first,
  // as its moves give it.
  static void PressRow(int32_t y, int32_t buttons) {
    WimpMouseClickBlock block;
    block.buttons = buttons;
    block.x = SelectorX() + Preview().x;
    block.y = -(y + Preview().y);
    Mouse_StorePosition(static_cast<int16_t>(y + Preview().y),
                        static_cast<int16_t>(SelectorX() + Preview().x));
    TrackWaveviewPointer(static_cast<intptr_t>(g_WaveWindow), SelectorX(), y, 2);
    WaveviewMouseDown(2, SelectorX(), y, WaveviewClickCode(buttons), block);
  }
  // The pointer at preview-pane y a tick later, and the installed update.
  static void MoveTo(int32_t y) {
    host::Clock_Advance(20'000);
    Mouse_StorePosition(static_cast<int16_t>(y + Preview().y),
                        static_cast<int16_t>(SelectorX() + Preview().x));
    ASSERT_NE(g_Drag.update, nullptr);
    g_Drag.update();
  }
  static std::vector<uint32_t> Order() {
    std::vector<uint32_t> order;
    for (uint32_t t = 0; t < g_TLTrackCount; ++t) order.push_back(g_TLTracks[t].frameCount - 1000);
    return order;
  }
  // The pane y that makes `row` the target (the row under the pointer half a row unit and a row
  // margin lower).
  static int32_t DepthForTarget(int32_t row) {
    const WaveviewLayout& l = g_WaveviewLayout;
    return GetTrackRowTop(row) + 5 - l.RowUnitHeight / 2 - l.RowMargin - g_WaveviewState.PreviewScroll;
  }
};

TEST_F(TrackRowDrag, ARowDroppedLowerGoesBeforeTheTargetRowAndTheRowsShowItThereMeanwhile) {
  ASSERT_EQ(ScorePreviewHeight(), 800);
  ASSERT_GT(Preview().height, 0);
  const int32_t heights[] = {GetTrackRowHeight(0), GetTrackRowHeight(1), GetTrackRowHeight(2)};
  const int32_t depth = DepthForTarget(3);
  PressRow(heights[0] / 2, kClickSelectDrag);
  ASSERT_EQ(g_WaveviewDragInProgress, kDragTrackRow);
  EXPECT_EQ(g_TLTrackMarks[0], 1);
  MoveTo(depth);
  EXPECT_EQ(g_TrackRowDragRows.target, 3);
  // Rows 1 and 2 move up by row 0's height; row 0 lies where it lands, before row 3.
  EXPECT_EQ(GetTrackRowTop(1), 0);
  EXPECT_EQ(GetTrackRowTop(2), heights[1]);
  EXPECT_EQ(GetTrackRowTop(0), heights[1] + heights[2]);
  EXPECT_EQ(GetTrackRowTop(3), heights[0] + heights[1] + heights[2]);
  g_Drag.end();
  EXPECT_EQ(Order(), (std::vector<uint32_t>{1, 2, 0, 3}));
  EXPECT_EQ(g_WaveviewDragInProgress, 0);
  EXPECT_EQ(g_TLProjectSaved, 0);
  EXPECT_EQ(GetTrackRowTop(1), heights[1]);  // the layout is the plain one again
}

TEST_F(TrackRowDrag, ARowDroppedHigherOnItselfOrCancelledMovesAsTheDropSays) {
  struct Case {
    const char* what;
    int32_t row;     // the row pressed
    int32_t target;  // the row the pointer is taken to
    bool escape;     // the drag is cancelled by Escape before the release
    std::vector<uint32_t> order;
  };
  const Case cases[] = {
      {"the last row dropped before the first", 3, 0, false, {3, 0, 1, 2}},
      {"a row dropped before the row after it stays", 1, 2, false, {0, 1, 2, 3}},
      {"a row dropped on itself stays", 2, 2, false, {0, 1, 2, 3}},
      {"a cancelled drag moves nothing", 0, 3, true, {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (uint32_t t = 0; t < g_TLTrackCount; ++t) g_TLTracks[t].frameCount = 1000 + t;
    PressRow(GetTrackRowTop(c.row) + GetTrackRowHeight(c.row) / 2, kClickSelectDrag);
    ASSERT_EQ(g_WaveviewDragInProgress, kDragTrackRow);
    MoveTo(DepthForTarget(c.target));
    EXPECT_EQ(g_TrackRowDragRows.target, c.target);
    if (c.escape) {
      host::g_PlatformCalls.keyDown(g_WaveWindow, kKeyEscape, 0);
    } else {
      g_Drag.end();
    }
    EXPECT_EQ(Order(), c.order);
    EXPECT_EQ(g_WaveviewDragInProgress, 0);
  }
}

TEST_F(TrackRowDrag, ThePointerPastThePanesEdgesScrollsThePreview) {
  g_WaveviewLayout.PreviewPaneHeight = 200;
  UpdateWaveviewScrollbars(0, 0, 1);
  const int32_t pane = ScorePreviewHeight();
  ASSERT_EQ(pane, 200);
  ASSERT_GT(g_WaveviewLayout.PreviewScrollRange, 100);
  PressRow(20, kClickSelectDrag);
  ASSERT_EQ(g_WaveviewDragInProgress, kDragTrackRow);
  MoveTo(pane + 40);  // 40 pixels below the pane
  EXPECT_EQ(g_WaveviewState.PreviewScroll, 40);
  MoveTo(pane + 70);
  EXPECT_EQ(g_WaveviewState.PreviewScroll, 110);
  MoveTo(-30);  // above the pane: up by as much
  EXPECT_EQ(g_WaveviewState.PreviewScroll, 80);
  MoveTo(-500);  // far above: the top, and the first row the target
  EXPECT_EQ(g_WaveviewState.PreviewScroll, 0);
  EXPECT_EQ(g_TrackRowDragRows.target, 0);
  g_Drag.end();
  EXPECT_EQ(Order(), (std::vector<uint32_t>{0, 1, 2, 3}));
}

TEST_F(WaveviewMouse, TheMainWindowsKeysReachTheDispatcher) {
  Press(XAt(1.25f), YAt(60), kClickSelectSingle);
  ASSERT_EQ(SelectedCount(), 1u);
  // Forward Delete in the main window while it shows the waveform window.
  host::g_PlatformCalls.keyDown(g_WaveWindow, kKeyForwardDelete, 0);
  EXPECT_EQ(g_TLTracks[0].lists[0].count, 1u);
}

TEST_F(WaveviewMouse, ScrollingToARowShowsItWholeOrCentresATallOne) {
  for (int i = 0; i < 3; ++i) ASSERT_NE(TLAddTrack(g_TLTrackCount, 1, 1, 1, 0, 0, -1), kTLTrackRefused);
  g_WaveviewLayout.PreviewPaneHeight = 400;
  const int32_t pane = ScorePreviewHeight();
  ASSERT_EQ(pane, 400);
  struct Case {
    const char* what;
    int32_t rowUnit;  // pixels of a staff
    int32_t scrollBefore;
    int32_t row;
    int32_t scrollAfter;  // -1: the row's bottom at the pane's bottom; -2: the tall row centred
  };
  const Case cases[] = {
      {"a row in view leaves the scroll", 120, 0, 1, 0},
      {"a row below the view comes up to its bottom", 120, 0, 3, -1},
      {"a row above the view comes down to its top", 120, 500, 1, -3},
      {"a row taller than the pane is centred", 500, 0, 2, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_WaveviewLayout.RowUnitHeight = c.rowUnit;
    g_WaveviewState.PreviewScroll = c.scrollBefore;
    ScrollWaveviewTo(c.row, false, -1);
    const int32_t height = GetTrackRowHeight(c.row);
    const int32_t expected = c.scrollAfter == -1   ? GetTrackRowTop(c.row + 1) - pane
                             : c.scrollAfter == -2 ? GetTrackRowTop(c.row) - (pane - height) / 2
                             : c.scrollAfter == -3 ? GetTrackRowTop(c.row)
                                                   : c.scrollAfter;
    EXPECT_EQ(g_WaveviewState.PreviewScroll, expected);
  }
}

TEST_F(WaveviewMouse, ScrollingToATimeLeavesItSixtyFourPixelsInside) {
  g_TLTracks[0].frameCount = 6000;  // a minute: the time axis reaches far past the window
  UpdateWaveviewScrollbars(0, 0, 1);
  IntRect visible;
  GetWaveviewVisibleArea(0, &visible);
  ScrollWaveviewTo(-1, false, 3.0f);
  EXPECT_FLOAT_EQ(g_WaveviewTimeScroll, 3.0f * 128 - 64);
  ScrollWaveviewTo(-1, true, 20.0f);
  EXPECT_FLOAT_EQ(g_WaveviewTimeScroll, 20.0f * 128 + WaveviewTimeOrigin() + 64 - visible.right);
  ScrollWaveviewTo(-1, false, 0.1f);  // not before the start
  EXPECT_FLOAT_EQ(g_WaveviewTimeScroll, 0);
}

TEST(WaveviewTitle, ShowsTheLeafNameTheZoomAndTheUnsavedStar) {
  struct Case {
    double zoom;
    bool saved;
    const char16_t* extra;
    const char16_t* title;
  };
  const Case cases[] = {
      {4.0, true, nullptr, u"tune.wav - at 100%"},
      {1.0, true, nullptr, u"tune.wav - at 25%"},
      {5.0, false, nullptr, u"tune.wav - at 125% *"},
      {4.0, false, u" (playing)", u"tune.wav - at 100% * (playing)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatWaveviewTitle(u"/home/me/tune.wav", c.zoom, c.saved, c.extra), c.title);
}

}  // namespace
