// The waveform window's controller: the score-preview pane shown by the song's tracks, the play
// buttons the engine sets, the strips' stop with and without input, presses on the strips, the
// scrollers' actions, and what a release plays.
#include "shell/waveview_window_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "editing/editing_globals.h"
#include "platform/platform_globals.h"
#include "platform/tasks/main_queue.h"
#include "platform/windows/window_table.h"
#include "platform/windows/windows.h"
#include "score/score_globals.h"
#include "shell/main_window.h"
#include "shell/main_window_fixture.h"
#include "song/audio_records.h"
#include "song/note_selections.h"
#include "song/song_globals.h"
#include "song/track_table.h"
#include "song/track_types.h"
#include "waveview/frequency_axis.h"
#include "waveview/view_control.h"
#include "waveview/waveview_state.h"

namespace {

// Posts a marker block and pumps the main queue until it has run, so work posted earlier has taken
// effect by the time this returns. The tests rely on blocks running in the order they were posted.
// A failed assertion here ends only Pump, not the test that called it.
void Pump() {
  bool reached = false;
  MainQueue_Post([&reached] { reached = true; });
  ASSERT_TRUE(MainQueue_PumpUntil([&reached] { return reached; }, 5000));
}

class WaveviewController : public MainWindow {
 protected:
  void SetUp() override {
    // The base fixture must be set up before the main window is opened. A fatal failure here makes
    // the test framework skip the test body, so the tests can take an open window for granted.
    MainWindow::SetUp();
    ASSERT_NE(Shell_OpenMainWindow(), 0);
  }
  static bool PreviewScrollerShown() {
    return MainWindow_ScrollersShown()[static_cast<std::size_t>(MainScroller::ScorePreview)];
  }
  // A selection of note 0 with a time span, the barlines, labels and the time selection in bars.
  static void Select() {
    // Each field gets a value other than the cleared one that SelectionCleared looks for, such as
    // 2 barlines against 0 and a span starting at 1.0 against -1.0. A field added here needs its
    // cleared value added there too.
    g_BarlineSelection.count = 2;
    g_NoteSelectionList->spanStart = 1.0f;
    g_NoteSelectionList->spanEnd = 2.0f;
    TimeRangeMode = 1;
    g_InstrumentLabelSelected = g_TimeSignatureSelected = g_KeySignatureSelected = 1;
    g_TimeSelectionBarSpan[0] = 1.0f;
    g_TimeSelectionBarSpan[1] = 3.0f;
  }
  // True only when all of the fields set by Select are back at their empty values, where -1.0
  // stands for no span and 0 for nothing selected. A false result therefore means that at least
  // one field was kept, not that all of them were.
  static bool SelectionCleared() {
    return g_BarlineSelection.count == 0 && g_NoteSelectionList->spanStart == -1.0f &&
           g_NoteSelectionList->spanEnd == -1.0f && TimeRangeMode == 0 && g_InstrumentLabelSelected == 0 &&
           g_TimeSignatureSelected == 0 && g_KeySignatureSelected == 0 &&
           g_TimeSelectionBarSpan[0] == -1.0f && g_TimeSelectionBarSpan[1] == -1.0f;
  }
};

TEST_F(WaveviewController, TheScorePreviewPaneFollowsTheSongsTracks) {
  ASSERT_EQ(TLAddTrack(0, 1, 1, 1, 0, 0, -1), 0u);
  // With this flag on the only track the preview pane has nothing to show, so the window must open
  // without it.
  g_TLTracks[0].flags |= kTLTrackFlagSequence;  // filled from audio, shown as a pitch contour
  OpenWaveviewWindows();
  ASSERT_EQ(MainWindow_ShownDocumentWindow(), MainChildWindow::Waveview);
  EXPECT_FALSE(WaveviewWindowController_PreviewShown());
  EXPECT_FALSE(PreviewScrollerShown());
  EXPECT_EQ(MainWindow_Layout().panes.scorePreview, 0);
  // While the preview is hidden, the performance pane has the whole height the two panes share. It
  // is kept to check below that showing the preview only divides that height and neither adds nor
  // loses any.
  const int32_t allToPerformance = MainWindow_Layout().panes.performance;

  // A second track brings the pane back at its height.
  ASSERT_EQ(TLAddTrack(1, 1, 1, 1, 0, 0, -1), 1u);
  ShowScorePreviewPane();
  EXPECT_TRUE(WaveviewWindowController_PreviewShown());
  EXPECT_TRUE(PreviewScrollerShown());
  const WaveviewPanes& shown = MainWindow_Layout().panes;
  EXPECT_GT(shown.scorePreview, 0);
  EXPECT_EQ(shown.performance + shown.scorePreview, allToPerformance);

  // Asked on a task, the pane follows on the main queue.
  TLRemoveTrack(1, 1);
  // The join guarantees that the request has been made before the next check. The pane must still
  // be shown then, because a request from another thread may only post the change; Pump afterwards
  // lets it happen.
  std::thread([] { ShowScorePreviewPane(); }).join();
  EXPECT_TRUE(WaveviewWindowController_PreviewShown());
  Pump();
  EXPECT_FALSE(WaveviewWindowController_PreviewShown());
  ASSERT_EQ(TLAddTrack(1, 1, 1, 1, 0, 0, -1), 1u);
  ShowScorePreviewPane();

  // One ordinary track keeps it; no tracks hide it.
  TLRemoveTrack(0, 1);
  ShowScorePreviewPane();
  EXPECT_TRUE(WaveviewWindowController_PreviewShown());
  TLRemoveTrack(0, 1);
  ShowScorePreviewPane();
  EXPECT_FALSE(WaveviewWindowController_PreviewShown());
}

TEST_F(WaveviewController, PlayButtonsReachOnlyTheirStrip) {
  struct Case {
    int32_t strip;
    const char* performance;
    const char* preview;
  };
  // Value 2 gives the addressed strip the pause image: 0 is the performance strip and 1 the
  // preview strip. The numbers 2 and -1 belong to no strip, so both buttons keep the play image.
  const Case cases[] = {{0, "tb_pause", "tb_play"},
                        {1, "tb_play", "tb_pause"},
                        {2, "tb_play", "tb_play"},
                        {-1, "tb_play", "tb_play"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.strip);
    // Each case has to start from a controller whose window has not loaded, or the early call
    // below would find a strip.
    ResetWaveviewWindowControllerForTests();
    SetWavePlayButton(0, 2);  // before the window has loaded: no strip, nothing happens
    WaveviewWindowController_WindowDidLoad();
    SetWavePlayButton(c.strip, 2);
    // Pumping after the load also shows that the early call was not kept for later: if it were,
    // the performance button would show pause in the cases for strips 1, 2 and -1.
    Pump();
    EXPECT_EQ(WaveviewWindowController_Strip(kSectionPerformance)->playImage, c.performance);
    EXPECT_EQ(WaveviewWindowController_Strip(kSectionScorePreview)->playImage, c.preview);
  }
}

TEST_F(WaveviewController, StopWhileIdleClearsTheSelectionAndWhileRecordingKeepsIt) {
  ASSERT_EQ(TLAddTrack(0, 1, 1, 1, 0, 0, -1), 0u);
  OpenWaveviewWindows();
  for (bool recording : {false, true}) {
    SCOPED_TRACE(recording);
    Select();
    // Nothing is pumped between these two calls and the stop, so the stop's own button change has
    // to be the one that remains at the end.
    SetWavePlayButton(0, 2);
    SetWavePlayButton(1, 1);
    // The stop reads this flag to choose its path. Both paths put the buttons back to play, but
    // only the idle one clears the selection.
    g_TLInputSession.recording = recording ? 1 : 0;
    WaveviewWindowController_Stop();
    Pump();
    EXPECT_EQ(SelectionCleared(), !recording);
    EXPECT_EQ(WaveviewWindowController_Strip(kSectionPerformance)->playImage, "tb_play");
    EXPECT_EQ(WaveviewWindowController_Strip(kSectionScorePreview)->playImage, "tb_play");
    g_TLInputSession.recording = 0;
  }
}

TEST_F(WaveviewController, APressOnAStripButtonRunsItsActionAndElsewhereIsLeftToTheEditor) {
  ASSERT_EQ(TLAddTrack(0, 1, 1, 1, 0, 0, -1), 0u);
  OpenWaveviewWindows();
  struct Case {
    int32_t section;
    int32_t x;
    int32_t y;
    bool taken;
  };
  // The stop buttons of both panes, then beside them and in no pane.
  const Case cases[] = {{kSectionPerformance, 30, 10, true},
                        {kSectionScorePreview, 30, 10, true},
                        {kSectionPerformance, 100, 10, false},
                        {0, 30, 10, false}};
  // The selection is filled again for each case, since a press that is taken clears it. The
  // cleared selection is the evidence that the button's stop action really ran, not merely that
  // the press was reported as taken.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    Select();
    EXPECT_EQ(WaveviewView_MouseDown(c.section, c.x, c.y), c.taken);
    EXPECT_EQ(SelectionCleared(), c.taken);
  }
}

TEST_F(WaveviewController, ScrollerActionsPageByThePaneAndTakeTheKnob) {
  ASSERT_EQ(TLAddTrack(0, 1, 1, 1, 0, 0, -1), 0u);
  OpenWaveviewWindows();
  Pump();  // the scrollers' update that the opening posted
  const int32_t pane = PerformanceViewHeight();
  IntRect area;
  GetWaveviewVisibleArea(0, &area);
  // A page in time is the visible width without the part left of the time origin, and never
  // negative. For example, an area 800 wide with its origin at 60 pages by 740.
  const int32_t timePage = std::max(0, area.right - area.left - WaveviewTimeOrigin());
  // A page up from 100 must pass the top for its case to test the limit: with a pane of 300 the
  // sum gives -200, and the expected scroll is 0.
  ASSERT_GT(pane, 100);
  // The value matters for the knob parts, where it is a fraction of the range: 0.25 of 10000 gives
  // 2500. The page parts ignore it and move from the current scroll, and parts 0 and 4 leave the
  // scroll at 100 although they pass 0.9.
  struct Case {
    const char* what;
    int32_t which;
    int32_t part;
    double value;
    double expected;  // the scroll after the action
  };
  // Every scroll starts at 100 of a range of 10000.
  const Case cases[] = {
      {"performance page up past the top", kPerformanceScroller, 1, 0, 0},
      {"performance page down by the pane's height", kPerformanceScroller, 3, 0, 100.0 + pane},
      {"performance knob: whole pixels", kPerformanceScroller, 2, 0.5, 5000},
      {"preview knob slot", kScorePreviewScroller, 6, 0.25, 2500},
      {"time knob: half a pixel added, nothing cut", kWaveviewScroller, 2, 0.5, 5000.5},
      {"time page down by the width less the origin", kWaveviewScroller, 3, 0, 100.0 + timePage},
      {"no part changes nothing", kPerformanceScroller, 0, 0.9, 100},
      {"a line arrow is not the scroller's", kWaveviewScroller, 4, 0.9, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All three ranges and scrolls are set again for each case, so no result depends on the case
    // before it.
    g_WaveviewFreqScrollRange = 10000;
    g_WaveviewLayout.PreviewScrollRange = 10000;
    g_WaveviewLayout.TimeScrollRange = 10000;
    g_WaveviewFreqScroll = 100;
    g_WaveviewState.PreviewScroll = 100;
    g_WaveviewTimeScroll = 100;
    const int assertions = Window_AssertionCount();
    // The result is true even for parts that scroll nothing. It tells that the window was there to
    // take the action, not that anything moved.
    EXPECT_TRUE(WaveviewWindowController_ScrollerAction(c.which, c.part, c.value));
    // The scroll is read as a double so that the time scroller's half pixel survives; the
    // tolerance of 0.01 is fine enough to tell 5000.5 from 5000.
    const double scroll = c.which == kPerformanceScroller    ? g_WaveviewFreqScroll
                          : c.which == kScorePreviewScroller ? g_WaveviewState.PreviewScroll
                                                             : g_WaveviewTimeScroll;
    EXPECT_NEAR(scroll, c.expected, 0.01);
    // The count is compared with the one taken just before the action, so only the line arrow,
    // part 4, may add an assertion. Part 0 is passed over silently.
    EXPECT_EQ(Window_AssertionCount() - assertions, c.part == 4 ? 1 : 0);
  }
  EXPECT_EQ(Window_LastAssertion(), "WaveviewWindowController: Unhandled scroller part");
  // The scrollers follow on the main queue: the performance pane's is the window's.
  g_WaveviewFreqScroll = 0;
  // The range is still 10000 from the loop, so a page down from 0 scrolls by the pane's height and
  // puts the knob at that height divided by 10000, such as 0.03 for a pane of 300.
  WaveviewWindowController_ScrollerAction(kPerformanceScroller, 3, 0);
  Pump();
  EXPECT_NEAR(Window_Find(g_WaveWindow)->vertical.value, static_cast<double>(pane) / 10000, 0.0001);
}

TEST(WaveviewPaneRelease, AReleasePlaysTheSelectionOnlyAfterAPressOnANote) {
  // Two things must hold before a release plays: the first press was on a note and the selection
  // is not empty. Held keys then only postpone the playing, and a double click changes how it is
  // played.
  struct Case {
    const char* what;
    int32_t pointerNote;  // under the pointer at the single press
    bool doubleClick;     // a second press followed
    uint32_t selected;
    bool command;
    bool shift;
    ReleasePlay play;
  };
  const Case cases[] = {
      {"a press on empty ground plays nothing", -1, false, 1, false, false, ReleasePlay::Nothing},
      {"a press on a note plays the selection", 3, false, 1, false, false, ReleasePlay::PlaySelection},
      {"an empty selection plays nothing", 3, false, 0, false, false, ReleasePlay::Nothing},
      {"Shift leaves it to the key release", 3, false, 1, false, true, ReleasePlay::Pending},
      {"Command leaves it to the key release", 3, false, 1, true, false, ReleasePlay::Pending},
      {"a double click plays without the node", 3, true, 1, false, false, ReleasePlay::PlayWithoutNode},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    melo_test::ResetEngine();
    g_NoteSelectionList->count = c.selected;
    g_WaveviewPointerNote = c.pointerNote;
    // The press records the note under the pointer, and the release decides from that record. The
    // pointer can therefore be over nothing by then without changing the outcome.
    WaveviewView_LeftPress(false);
    g_WaveviewPointerNote = -1;  // the second press of a double click keeps the first one's note
    if (c.doubleClick) WaveviewView_LeftPress(true);
    EXPECT_EQ(WaveviewView_MouseUpPlay(c.doubleClick, c.command, c.shift), c.play);
    // Only a pending release is played by the key release.
    EXPECT_EQ(WaveviewView_KeyUpPlay(false, false),
              c.play == ReleasePlay::Pending ? ReleasePlay::PlaySelection : ReleasePlay::Nothing);
    g_NoteSelectionList->count = 0;
  }
}

TEST(WaveviewPaneRelease, APendingPlayWaitsForTheKeysAndThenPlaysOnce) {
  struct Case {
    const char* what;
    bool doubleClickBefore;
    bool scoreDrag;
    ReleasePlay play;
  };
  const Case cases[] = {
      {"after a single click: with the selection", false, false, ReleasePlay::PlaySelection},
      {"after a double click: without the node", true, false, ReleasePlay::PlayWithoutNode},
      {"during a score drag: without the node", false, true, ReleasePlay::PlayWithoutNode},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    melo_test::ResetEngine();
    g_NoteSelectionList->count = 1;
    g_WaveviewPointerNote = 0;
    WaveviewView_LeftPress(false);
    // Shift is held at the release, which leaves the play pending for the key releases below.
    ASSERT_EQ(WaveviewView_MouseUpPlay(false, false, true), ReleasePlay::Pending);
    // A second press after the release must not drop the pending play; it only changes it to one
    // without the node.
    if (c.doubleClickBefore) WaveviewView_LeftPress(true);
    // The drag flag is set after the release has been handled, so this case passes only if the
    // flag is read when the key comes up.
    g_ScoreDragInProgress = c.scoreDrag;
    // The arguments tell which keys are still down, Command first and then Shift. Either one keeps
    // the play waiting without using it up, so the later call with both released can still deliver
    // it.
    EXPECT_EQ(WaveviewView_KeyUpPlay(false, true), ReleasePlay::Nothing);  // Shift still held
    EXPECT_EQ(WaveviewView_KeyUpPlay(true, false), ReleasePlay::Nothing);  // Command held
    EXPECT_EQ(WaveviewView_KeyUpPlay(false, false), c.play);
    EXPECT_EQ(WaveviewView_KeyUpPlay(false, false), ReleasePlay::Nothing);  // played once
    g_ScoreDragInProgress = false;
    g_NoteSelectionList->count = 0;
  }
}

// Without the fixture no main window is opened here, so the action must report false and leave the
// scroll alone, where the same knob action succeeds once the window is open.
TEST(WaveviewControllerClosed, ScrollerActionsNeedTheWindow) {
  melo_test::ResetEngine();
  EXPECT_FALSE(WaveviewWindowController_ScrollerAction(kPerformanceScroller, 2, 0.5));
  EXPECT_EQ(g_WaveviewFreqScroll, 0);
}

}  // namespace
