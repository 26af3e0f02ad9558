// The edit frame: opening and closing a note edit, the selection's span and ranges, bar positions
// and view times, the paste and insertion positions, and switching the current track.
#include "editing/edit_frame.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "editing/time_selection.h"
#include "editing_fixture.h"
#include "platform/files/folders.h"
#include "platform/hooks.h"
#include "platform/platform_globals.h"
#include "platform/tasks/tasks.h"
#include "song/track_editing.h"
#include "song/waveview_records.h"
#include "waveview/waveview_rows.h"
#include "waveview/waveview_state.h"

namespace {

using editing_test::EditingTest;

// Log of the progress hooks, written as "begin " and "end " in call order. It sits at namespace
// scope because the hook lambdas capture nothing and can still reach it.
std::string g_progress;

class EditFrameTest : public EditingTest {
 protected:
  void SetUp() override {
    EditingTest::SetUp();
    g_progress.clear();
    g_Hooks.progressBegin = [](const TCHAR*) {
      g_progress += "begin ";
      return 1;
    };
    g_Hooks.progressEnd = [] { g_progress += "end "; };
    // Both conversions are hooked to the real functions, so code that reaches them through the
    // hooks gets true bar and time arithmetic.
    g_Hooks.viewTimeToBarPosition = ViewTimeToBarPosition;
    g_Hooks.mapTimeToCurrentTrack = MapTimeToCurrentTrack;
  }
  // Whether another thread could take the track lock now.
  static bool LockIsFree() {
    // The attempt is made on a second thread, since the test's own thread may be the one holding
    // the lock and could not judge this for others. A lock that is won is given back at once, so
    // asking changes nothing, and the join makes the result final before it is read.
    std::atomic<bool> free{false};
    std::thread other([&] {
      if (Mutex_Lock(&g_TLTrackLock, 0) == 0) {
        free = true;
        Mutex_Unlock(&g_TLTrackLock);
      }
    });
    other.join();
    return free;
  }
  // Two tracks of 20 s with notes at 1, 3 and 5 s on track 0 and bars of 2 s on both.
  static void AddTwoTrackSong() {
    AddSong(2, 20.0);
    // Track 1 gets one barline more than track 0, five against four, so a result can show which
    // track's grid was read.
    SetBarlines(0, {2.0f, 4.0f, 6.0f, 8.0f});
    SetBarlines(1, {2.0f, 4.0f, 6.0f, 8.0f, 10.0f});
    AddTimedNote(0, 1.0f, 1.5f);
    AddTimedNote(0, 3.0f, 3.5f);
    AddTimedNote(0, 5.0f, 7.0f);  // tied across barline 2
    // Pitches become 60.4, 61.4 and 62.4. The fraction lets a test see that a pitch is rounded to
    // a whole number.
    for (uint32_t note = 0; note < 3; ++note) NoteAt(0, note).parts[0].pitch = 60.4f + note;
  }
};

TEST_F(EditFrameTest, ANoteEditNeedsFramesNotesAndASelection) {
  struct Case {
    const char* what;
    std::vector<uint32_t> selected;
    uint8_t allTracks;
    bool noFrames;
    bool started;
  };
  // An empty selection is refused unless every track is asked for, and a selected note does not
  // help a track whose frame count is 0.
  const Case cases[] = {
      {"a selected note", {1}, 0, false, true},
      {"an empty selection", {}, 0, false, false},
      {"an empty selection, every track", {}, 1, false, true},
      {"a track without frames", {1}, 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    melo_test::ResetEngine();
    // The folders the undo store writes in, as start-up makes them.
    File_InitFolderPaths();
    File_CreateSharedFolders(false);
    AddTwoTrackSong();
    if (c.noFrames) g_TLTracks[0].frameCount = 0;
    SetSelection(c.selected);
    EXPECT_EQ(BeginNoteEdit(nullptr, c.allTracks, 0, 1), c.started);
    // A started edit keeps the track lock until EndNoteEdit. A refused one must leave it free,
    // because no EndNoteEdit follows to release it.
    EXPECT_EQ(LockIsFree(), !c.started);
    if (c.started) {
      EndNoteEdit();
      EXPECT_TRUE(LockIsFree());
      // Closing the edit marks the project as unsaved, even though no note was changed in between.
      EXPECT_EQ(g_TLProjectSaved, 0);
    }
  }
}

TEST_F(EditFrameTest, AProgressReportStartsOnlyForTwoNotesOrMore) {
  AddTwoTrackSong();
  SetSelection({1});
  ASSERT_TRUE(BeginNoteEdit("MGS_TLdeleting", 0, 0, 0));
  EndNoteEdit();
  // With one note there is no "begin", yet EndNoteEdit still calls the end hook, so that hook has
  // to cope with an end that had no beginning.
  EXPECT_EQ(g_progress, "end ");
  g_progress.clear();
  SetSelection({0, 1});
  ASSERT_TRUE(BeginNoteEdit("MGS_TLdeleting", 0, 0, 0));
  EndNoteEdit();
  EXPECT_EQ(g_progress, "begin end ");
}

TEST_F(EditFrameTest, TheSelectionSpanSaysWhatIsSelected) {
  struct Case {
    const char* what;
    std::vector<uint32_t> notes;
    std::vector<int32_t> barlines;
    float spanStart, spanEnd;
    uint8_t shown, rangeMode;
    int32_t kind;
    double start, end;
  };
  // The kind is 2 for notes or barlines, 1 for a time range and 0 for a marker or nothing. Notes 0
  // and 2 give 1.0 to 7.0, which a span of 1.2 to 6.0 cuts at both ends. Barlines 2 and 1 set only
  // the end, 6.0 from barline 2. A hidden time selection still answers 1 but hands back -1 for
  // both times, while a 4 ms marker answers 0 and keeps its times.
  const Case cases[] = {
      {"notes", {0, 2}, {}, -1.0f, -1.0f, 0, 0, 2, 1.0, 7.0},
      {"notes cut by the span", {0, 2}, {}, 1.2f, 6.0f, 0, 0, 2, 1.2, 6.0},
      {"barlines only: the end at the highest", {}, {2, 1}, -1.0f, -1.0f, 0, 0, 2, -1.0, 6.0},
      {"a shown time selection", {0}, {}, 2.0f, 5.0f, 1, 0, 1, 2.0, 5.0},
      {"a hidden time selection", {}, {}, 2.0f, 5.0f, 0, 0, 1, -1.0, -1.0},
      {"a marker", {}, {}, 2.0f, 2.004f, 1, 0, 0, 2.0, 2.004},
      {"the time-range mode over notes", {0}, {}, 2.0f, 5.0f, 1, 1, 1, 2.0, 5.0},
      {"nothing", {}, {}, -1.0f, -1.0f, 0, 0, 0, -1.0, -1.0},
  };
  AddTwoTrackSong();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The song is shared by the cases, so each one sets every piece of selection state and
    // inherits nothing from the case before.
    SetSelection(c.notes);
    g_NoteSelectionList->spanStart = c.spanStart;
    g_NoteSelectionList->spanEnd = c.spanEnd;
    g_BarlineSelection.count = static_cast<int32_t>(c.barlines.size());
    for (size_t at = 0; at < c.barlines.size(); ++at) g_BarlineSelection.indices[at] = c.barlines[at];
    g_TimeSelectionShown = c.shown;
    TimeRangeMode = c.rangeMode;
    double start = 0.0;
    double end = 0.0;
    EXPECT_EQ(GetSelectionTimeSpan(&start, &end), c.kind);
    // The spans are stored as floats, and 1.2f widened to double is not 1.2, so both sides are
    // narrowed before comparing.
    EXPECT_FLOAT_EQ(static_cast<float>(start), static_cast<float>(c.start));
    EXPECT_FLOAT_EQ(static_cast<float>(end), static_cast<float>(c.end));
  }
}

TEST_F(EditFrameTest, IndexPitchAndBarlineRangesOfTheSelection) {
  AddTwoTrackSong();
  int32_t lowest = 0;
  int32_t highest = 0;
  GetSelectedNoteIndexRange(&lowest, &highest);
  EXPECT_EQ(lowest, -1);
  EXPECT_EQ(highest, -1);
  // Given highest first, to show that the range does not depend on the order of selection.
  SetSelection({2, 0});
  GetSelectedNoteIndexRange(&lowest, &highest);
  EXPECT_EQ(lowest, 0);
  EXPECT_EQ(highest, 2);

  uint8_t low = 0;
  uint8_t high = 0;
  GetSelectedNotePitchRange(2, &low, &high);  // 62.4 rounds to 62
  EXPECT_EQ(low, 62);
  EXPECT_EQ(high, 62);
  // For a note outside the selection the range comes back inverted, low 255 above high 0, which a
  // caller can tell from any real range.
  GetSelectedNotePitchRange(1, &low, &high);  // not selected
  EXPECT_EQ(low, 255);
  EXPECT_EQ(high, 0);

  g_BarlineSelection.indices[0] = 3;
  g_BarlineSelection.indices[1] = 1;
  g_BarlineSelection.count = 2;
  // Receives the place in the selection list, not the barline's own number. Null is accepted here
  // for lookups that find nothing.
  int32_t position = -1;
  EXPECT_TRUE(FindSelectedBarline(1, &position));
  EXPECT_EQ(position, 1);
  EXPECT_FALSE(FindSelectedBarline(2, nullptr));
  EXPECT_FALSE(FindSelectedBarline(-1, nullptr));
}

TEST_F(EditFrameTest, SelectingTheNotesOfTheTimeSelectionInsideOrTouching) {
  AddTwoTrackSong();
  for (uint8_t touching : {0, 1}) {
    SCOPED_TRACE(touching);
    g_NoteSelectionList->spanStart = 1.2f;
    g_NoteSelectionList->spanEnd = 6.0f;
    SelectNotesInTimeSelection(touching);
    // Against 1.2 to 6.0 only note 1 (3.0 to 3.5) lies wholly inside; note 0 (1.0 to 1.5) and note
    // 2 (5.0 to 7.0) each cross an edge. The second pass lists note 1 once, so the earlier
    // selection is replaced, not added to.
    const std::vector<uint32_t> expected =
        touching != 0 ? std::vector<uint32_t>{0, 1, 2} : std::vector<uint32_t>{1};
    EXPECT_EQ(SelectionEntries(g_NoteSelectionList), expected);
  }
}

TEST_F(EditFrameTest, BarPositionsBecomeViewTimesOnTheRhythmTrack) {
  AddTwoTrackSong();
  g_TLTracks[1].barTimes[1] = 5.0f;  // track 1 is the rhythm track: bar 1 runs 2..5, bar 2 5..6
  // On the current track 0, the middle of bar 2 of the rhythm track is the middle of its own bar 2.
  EXPECT_DOUBLE_EQ(BarPositionToViewTime(2.5f), 5.0);
  g_TLCurrentTrack = 1;
  // The whole part picks the bar and the fraction runs through it: 2.5 is 5 + 0.5 * 1 = 5.5, 1.5
  // is 2 + 0.5 * 3 = 3.5, and 0.5 lies in bar 0, which starts at 0 s, giving 1.0.
  EXPECT_DOUBLE_EQ(BarPositionToViewTime(2.5f), 5.5);
  EXPECT_DOUBLE_EQ(BarPositionToViewTime(1.5f), 3.5);
  EXPECT_DOUBLE_EQ(BarPositionToViewTime(0.5f), 1.0);
  EXPECT_DOUBLE_EQ(BarPositionToViewTime(99.0f), 10.0);  // past the last barline: its time
  // In pitch bend mode the bar grid is not applied and the position comes back unchanged.
  g_WaveviewNoteMode = kNoteModePitchBend;
  EXPECT_DOUBLE_EQ(BarPositionToViewTime(2.5f), 2.5);
  g_WaveviewNoteMode = kNoteModeNotes;
  g_TLTracks[0].barCount = 0;
  g_TLTracks[1].barCount = 0;
  EXPECT_DOUBLE_EQ(BarPositionToViewTime(2.5f), 0.0);
}

TEST_F(EditFrameTest, InsertionAndEndTimesAndThePasteBar) {
  AddTwoTrackSong();
  struct Case {
    const char* what;
    std::vector<uint32_t> notes;
    float spanStart, spanEnd;
    uint8_t shown;
    float insertion, insertionOrEnd, end;
  };
  // The argument of GetInsertionTime picks the fallback: 0 gives the start of the track, 1 its end
  // at 20 s. In the shown but unset case the insertion time ignores the selected note and falls
  // back, whereas the end time still uses that note's end, 1.5.
  const Case cases[] = {
      {"a shown time selection", {0}, 3.0f, 4.5f, 1, 3.0f, 3.0f, 4.5f},
      {"a shown but unset one", {0}, -1.0f, -1.0f, 1, 0.0f, 20.0f, 1.5f},
      {"selected notes", {1, 2}, -1.0f, -1.0f, 0, 3.0f, 3.0f, 7.0f},
      {"nothing", {}, -1.0f, -1.0f, 0, 0.0f, 20.0f, 20.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetSelection(c.notes);
    g_NoteSelectionList->spanStart = c.spanStart;
    g_NoteSelectionList->spanEnd = c.spanEnd;
    g_TimeSelectionShown = c.shown;
    EXPECT_FLOAT_EQ(GetInsertionTime(0), c.insertion);
    EXPECT_FLOAT_EQ(GetInsertionTime(1), c.insertionOrEnd);
    EXPECT_FLOAT_EQ(GetSelectionEndTime(), c.end);
  }

  SetSelection({1});  // starts at 3 s: bar 1.5 of the current track
  g_TimeSelectionShown = 0;
  EXPECT_FLOAT_EQ(GetPasteBarPosition(), 1.5f);
  // The note ends at 3.5 s, three quarters through the bar from 2 to 4 s, hence 1.75.
  EXPECT_FLOAT_EQ(GetSelectionEndBarPosition(), 1.75f);
  SetSelection({});                              // at the end of the track
  EXPECT_FLOAT_EQ(GetPasteBarPosition(), 5.0f);  // the rhythm track's bar count
  // Once set, the stored bar span is returned as it stands, ahead of the end-of-track fallback
  // checked just above.
  g_TimeSelectionBarSpan[0] = 3.25f;
  g_TimeSelectionBarSpan[1] = 4.0f;
  EXPECT_FLOAT_EQ(GetPasteBarPosition(), 3.25f);
  EXPECT_FLOAT_EQ(GetSelectionEndBarPosition(), 4.0f);
}

TEST_F(EditFrameTest, SwitchingTracksKeepsTheTimeSelectionOnTheBarGrid) {
  AddTwoTrackSong();
  SetBarlines(1, {3.0f, 6.0f, 9.0f, 12.0f, 15.0f});  // bars of 3 s on the rhythm track
  SetSelection({1});
  g_NoteSelectionList->spanStart = 6.5f;  // bar 3.25 of track 0
  g_NoteSelectionList->spanEnd = 7.0f;
  g_BarlineSelection.count = 1;
  g_TimeSelectionShown = 1;

  EXPECT_TRUE(SelectCurrentTrack(1, 0));
  EXPECT_EQ(g_TLCurrentTrack, 1);
  EXPECT_EQ(g_WaveviewNoteMode, kNoteModeNotes);
  EXPECT_FLOAT_EQ(g_TimeSelectionBarSpan[0], 3.25f);
  // 7.0 s is halfway through track 0's bar from 6 to 8 s, hence 3.5.
  EXPECT_FLOAT_EQ(g_TimeSelectionBarSpan[1], 3.5f);
  EXPECT_EQ(g_NoteSelectionList->count, 0u);
  EXPECT_EQ(g_BarlineSelection.count, 0);
  EXPECT_EQ(g_TimeSelectionShown, 1);
  // Bar 3 of track 1 runs from 9 to 12 s, so 3.25 becomes 9 + 0.25 * 3 = 9.75. The end is set to
  // the same time; the selection's width survives only in the bar span.
  EXPECT_FLOAT_EQ(g_NoteSelectionList->spanStart, 9.75f);  // a marker at bar 3.25 of track 1
  EXPECT_FLOAT_EQ(g_NoteSelectionList->spanEnd, 9.75f);
  EXPECT_TRUE(LockIsFree());

  g_TLTracks[0].flags = kTLTrackFlagSequence;  // shown as pitch bends
  EXPECT_TRUE(SelectCurrentTrack(0, 0));
  EXPECT_EQ(g_WaveviewNoteMode, kNoteModePitchBend);

  // The span in seconds and the start of the bar span are both unset, as either could otherwise
  // supply a time selection to carry over.
  g_NoteSelectionList->spanStart = -1.0f;
  g_NoteSelectionList->spanEnd = -1.0f;
  g_TimeSelectionBarSpan[0] = -1.0f;
  EXPECT_TRUE(SelectCurrentTrack(1, 0));
  EXPECT_EQ(g_TimeSelectionShown, 0);  // no time selection to keep

  // The song has tracks 0 and 1 only. An index outside them is refused and the current track stays
  // as it was.
  EXPECT_FALSE(SelectCurrentTrack(2, 0));
  EXPECT_FALSE(SelectCurrentTrack(-1, 0));
  EXPECT_EQ(g_TLCurrentTrack, 1);
}

}  // namespace
