// The editing routines that several edit paths share: spans, the time selection over the
// selected notes, dragged barlines and the score start time, notes in a bar, the level slider,
// frames of a time range and the length of a bar.
#include "editing/shared_edits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editing/time_selection.h"
#include "editing_fixture.h"
#include "song/note_operations.h"
#include "waveview/waveview_rows.h"

namespace {

using editing_test::EditingTest;

class SharedEditsTest : public EditingTest {};

// With nothing selected, both ends come back as -1, the marker for "no span", in place of the
// zeros passed in. Otherwise the result runs from the earliest start to the latest end of the
// selected notes.
TEST_F(SharedEditsTest, TheSpanOfSelectedNotesIsCutByTheSelectionRange) {
  AddSong(1, 20.0);
  AddTimedNote(0, 1.0f, 3.0f);
  AddTimedNote(0, 2.0f, 6.0f);
  float start = 0.0f;
  float end = 0.0f;
  GetNoteSelectionTimeSpan(&start, &end, false, nullptr);
  EXPECT_EQ(start, -1.0f);
  EXPECT_EQ(end, -1.0f);
  SetSelection({0, 1});
  GetNoteSelectionTimeSpan(&start, &end, false, nullptr);
  EXPECT_EQ(start, 1.0f);
  EXPECT_EQ(end, 6.0f);
  g_NoteSelectionList->spanStart = 1.5f;
  g_NoteSelectionList->spanEnd = 4.0f;
  // Passing true with a selection cuts the notes' own span of 1.0 to 6.0 s down to that
  // selection's stored range, giving 1.5 to 4.0 s. The calls with false pass no list at all.
  GetNoteSelectionTimeSpan(&start, &end, true, g_NoteSelectionList);
  EXPECT_EQ(start, 1.5f);
  EXPECT_EQ(end, 4.0f);
}

TEST_F(SharedEditsTest, ASpanWidensToTheRhythmSpansOfTouchingNotes) {
  AddSong(1, 20.0);
  AddTimedNote(0, 1.0f, 2.5f);  // reaches into the span
  AddTimedNote(0, 2.0f, 3.0f);  // inside
  AddTimedNote(0, 3.5f, 5.0f);  // crosses the end
  AddTimedNote(0, 4.5f, 6.0f);  // starts after the end: left out
  AddTimedNote(0, 0.5f, 1.9f);  // ends before the start: left out
  float start = 2.0f;
  float end = 4.0f;
  // Widening does not cascade. The note at 3.5 to 5.0 s moves the end from 4.0 to 5.0, and the one
  // at 4.5 to 6.0 s would touch that new end, yet it is left out because it starts after the end
  // passed in.
  WidenSpanToTouchingNotes(&start, &end);
  EXPECT_EQ(start, 1.0f);
  EXPECT_EQ(end, 5.0f);
}

TEST_F(SharedEditsTest, TheTimeSelectionIsSetOrWidenedOverTheSelectedNotes) {
  AddSong(1, 20.0);
  AddTimedNote(0, 1.0f, 3.0f);
  AddTimedNote(0, 2.0f, 6.0f);
  SetSelection({1});
  g_NoteSelectionList->spanStart = 0.5f;
  g_NoteSelectionList->spanEnd = 4.0f;
  // Argument 0 only widens the stored range: the start stays at 0.5, which is earlier than the
  // note's 2.0, and the end grows from 4.0 to the note's 6.0. Argument 1 below replaces the range
  // with the note's own times.
  SetTimeSelectionFromNotes(0);
  EXPECT_EQ(g_NoteSelectionList->spanStart, 0.5f);
  EXPECT_EQ(g_NoteSelectionList->spanEnd, 6.0f);
  EXPECT_TRUE(IsTimeSelectionShown());
  SetTimeSelectionFromNotes(1);
  EXPECT_EQ(g_NoteSelectionList->spanStart, 2.0f);
  EXPECT_EQ(g_NoteSelectionList->spanEnd, 6.0f);
  SetSelection({});
  // Without notes the range is reset to -1, but the time selection still counts as shown, so the
  // shown state does not prove that the range is valid.
  SetTimeSelectionFromNotes(1);
  EXPECT_EQ(g_NoteSelectionList->spanStart, -1.0f);
  EXPECT_TRUE(IsTimeSelectionShown());
}

// Emptying the selection with its span hides the time selection; emptying only the notes keeps it.
TEST_F(SharedEditsTest, ClearingTheSelectionWithItsSpanHidesTheTimeSelection) {
  AddSong(1, 20.0);
  AddTimedNote(0, 1.0f, 3.0f);
  SetSelection({0});
  SetTimeSelectionFromNotes(1);
  TLClearNoteSelection(0);
  EXPECT_TRUE(IsTimeSelectionShown());
  EXPECT_EQ(g_NoteSelectionList->spanEnd, 3.0f);
  TLClearNoteSelection(1);
  EXPECT_FALSE(IsTimeSelectionShown());
  EXPECT_EQ(g_NoteSelectionList->spanEnd, -1.0f);
}

// The dragged barline keeps at least 0.3001 s from the barline before it or, for barline 0, from
// the score start time: with barline 0 at 2.0 s, barline 1 dropped at 2.1 s goes to 2.3001 s. A
// barline 0.01 s after a note's start moves back onto it, while one 0.5 s after stays.
TEST_F(SharedEditsTest, ADraggedBarlineKeepsClearOfNotesAndOtherBars) {
  struct Case {
    const char* what;
    float origin;
    float barline0, barline1;
    int32_t dragged;
    float noteStart, noteEnd;  // none when negative
    float expected;
  };
  const Case cases[] = {
      {"barline 0 dragged to 0.1 s", 0.0f, 0.1f, 4.0f, 0, -1.0f, -1.0f, 0.3001f},
      {"0.3 s after the score start time", 1.0f, 1.1f, 4.0f, 0, -1.0f, -1.0f, 1.3001f},
      {"0.3 s after the bar before", 0.0f, 2.0f, 2.1f, 1, -1.0f, -1.0f, 2.3001f},
      {"just after a note's start: onto it", 0.0f, 2.01f, 4.0f, 0, 2.0f, 3.0f, 2.0f},
      {"well after a note's start: stays", 0.0f, 2.5f, 4.0f, 0, 2.0f, 3.0f, 2.5f},
      {"past the track's end", 0.0f, 2.0f, 30.0f, 1, -1.0f, -1.0f, 20.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row needs a fresh song, or a note left by an earlier row could attract the barline of a
    // later one.
    melo_test::ResetEngine();
    AddSong(1, 20.0);
    SetBarlines(0, {c.barline0, c.barline1}, c.origin);
    if (c.noteStart >= 0.0f) AddTimedNote(0, c.noteStart, c.noteEnd);
    // The argument is the barline's index; its dragged time is read from the track, so SetBarlines
    // has to run first. The permitted time is the return value.
    EXPECT_NEAR(ClampDraggedBarline(c.dragged), c.expected, 1e-5);
  }
}

TEST_F(SharedEditsTest, TheScoreStartTimeStaysBeforeTheFirstBarAndTheFirstNote) {
  struct Case {
    const char* what;
    float origin, barline0, firstNote;
    bool checkDuration;
    float expected;
    bool changed;
  };
  const Case cases[] = {
      {"already in place", 1.0f, 3.0f, 2.0f, true, 1.0f, false},
      {"too close to barline 0: snapped to a frame", 2.9f, 3.0f, 2.95f, false, 2.7f, true},
      {"after the first note", 1.5f, 3.0f, 1.2f, false, 1.2f, true},
      {"negative, with the duration checked", -0.5f, 3.0f, 2.0f, true, 0.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    melo_test::ResetEngine();
    AddSong(1, 20.0);
    SetBarlines(0, {c.barline0, 6.0f}, c.origin);
    AddTimedNote(0, c.firstNote, c.firstNote + 0.5f);
    // The return value tells whether the score start time had to move. The limit is the earlier of
    // the first note's start and 0.3 s before barline 0: with barline 0 at 3.0 s and a note at
    // 2.95 s, a start at 2.9 s goes back to 2.7 s.
    EXPECT_EQ(ClampScoreStart(c.checkDuration), c.changed);
    EXPECT_NEAR(g_TLTracks[0].gridOrigin, c.expected, 1e-5);
  }
}

TEST_F(SharedEditsTest, TracksThatShareTheRhythmGridKeepTheScoreStartBeforeAllTheirNotes) {
  AddSong(3, 20.0);
  for (uint32_t track = 0; track < 3; ++track) SetBarlines(track, {4.0f, 8.0f}, 2.0f);
  g_TLTracks[0].flags = kTLTrackFlagSharedGrid;
  g_TLTracks[1].flags = kTLTrackFlagSharedGrid;
  g_TLTracks[2].flags = 0;
  AddTimedNote(0, 1.8f, 2.5f);
  AddTimedNote(1, 1.5f, 2.5f);
  AddTimedNote(2, 0.5f, 2.5f);  // not sharing the grid: not looked at
  // The barline at 4.0 s is too far off to matter here, so the notes decide: the earliest among
  // the sharing tracks is at 1.5 s, on track 1, and track 0's start moves there from 2.0 s.
  EXPECT_TRUE(ClampScoreStart(false));
  EXPECT_FLOAT_EQ(g_TLTracks[0].gridOrigin, 1.5f);
}

TEST_F(SharedEditsTest, NotesInABarAndThirtySecondsInABar) {
  AddSong(1, 20.0);
  SetBarlines(0, {2.0f, 4.0f, 6.0f}, 0.5f);
  AddTimedNote(0, 0.5f, 1.0f);
  AddTimedNote(0, 1.5f, 2.5f);  // tied across barline 0
  AddTimedNote(0, 1.5f, 2.0f);  // a chord with it that ends on the barline
  AddTimedNote(0, 3.0f, 3.5f);
  AddTimedNote(0, 4.5f, 5.0f);
  // Bar 0 runs from the score start time to barline 0, and bar n from barline n-1 to barline n.
  // The tied note counts in both bars it sounds in, but the one ending exactly at 2.0 s counts
  // only in bar 0, so bar 1 holds two notes.
  EXPECT_EQ(CountNotesInBar(0), 3);
  EXPECT_EQ(CountNotesInBar(1), 2);
  EXPECT_EQ(CountNotesInBar(2), 1);
  EXPECT_EQ(CountNotesInBar(3), 0);
  struct Signature {
    uint16_t numerator, denominator;
    int32_t thirtySeconds;
  };
  for (const Signature& s : {Signature{3, 4, 24}, Signature{6, 8, 24}, Signature{4, 4, 32},
                             Signature{3, 8, 12}, Signature{5, 0, 0}}) {
    SCOPED_TRACE(std::to_string(s.numerator) + "/" + std::to_string(s.denominator));
    g_TLTracks[0].timeSigNumerator = s.numerator;
    g_TLTracks[0].timeSigDenominator = s.denominator;
    // The count is numerator * 32 / denominator, so 6/8 gives 6 * 32 / 8 = 24. A denominator of 0
    // gives 0 instead of a division by zero.
    EXPECT_EQ(BarThirtySecondCount(2.0f), s.thirtySeconds);
  }
}

TEST_F(SharedEditsTest, TheLevelSliderAndTheSubdivisionSlider) {
  struct Case {
    int32_t percent;
    float threshold;
  };
  for (const Case& c :
       {Case{150, 0.0f}, Case{-20, 200.0f}, Case{50, 100.0f}, Case{100, 0.0f}, Case{0, 200.0f}}) {
    SCOPED_TRACE(c.percent);
    // No row expects 77, so the first call must change the threshold and return true; the repeated
    // call finds it already set and returns false. The percentage is limited to 0 to 100 and then
    // mapped to (100 - percent) * 2, so 50 gives 100 and -20 gives 200.
    g_TLNoteLevelThreshold = 77.0f;
    EXPECT_TRUE(SetLevelThresholdPercent(c.percent));
    EXPECT_EQ(g_TLNoteLevelThreshold, c.threshold);
    EXPECT_FALSE(SetLevelThresholdPercent(c.percent));
  }
  for (int32_t position = -1; position <= 5; ++position) {
    EXPECT_EQ(CheckSliderIndex(position), position >= 0 && position <= 3) << position;
  }
}

TEST_F(SharedEditsTest, TheRangeOfSelectedBarlines) {
  int32_t lowest = -1;
  int32_t highest = -1;
  // An empty selection yields 0 and 0, not -1, which looks the same as barline 0 selected alone;
  // only the selection's count tells them apart.
  GetSelectedBarlineRange(&lowest, &highest);
  EXPECT_EQ(lowest, 0);
  EXPECT_EQ(highest, 0);
  // The indices are deliberately out of order: the range must come from comparing them all, not
  // from the first and last entries.
  g_BarlineSelection.indices[0] = 5;
  g_BarlineSelection.indices[1] = 2;
  g_BarlineSelection.indices[2] = 7;
  g_BarlineSelection.count = 3;
  GetSelectedBarlineRange(&lowest, &highest);
  EXPECT_EQ(lowest, 2);
  EXPECT_EQ(highest, 7);
}

TEST_F(SharedEditsTest, ATimeRangeBecomesWholeFramesInsideTheTrack) {
  AddSong(1, 10.0);  // 1000 frames of 10 ms
  struct Case {
    float start, length;
    bool ok;
    int32_t first, count;
  };
  const Case cases[] = {
      {1.0f, 0.5f, true, 100, 50},
      {1.004f, 0.5f, true, 100, 50},  // (t + 0.5 ms) truncated
      {9.5f, 2.0f, true, 950, 50},    // clipped at the track's end
      {11.0f, 1.0f, false, 0, 0},     // wholly after it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + " + " + std::to_string(c.length));
    // Start and length are passed as copies because the call rewrites them to whole frames: 1.004
    // s comes back as 1.00 s, and 2.0 s from 9.5 s is cut to 0.5 s.
    float start = c.start;
    float length = c.length;
    int32_t first = -1;
    int32_t count = -1;
    ASSERT_EQ(ClampTimeRangeToTrack(&start, &length, &first, &count), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(count, c.count);
    EXPECT_NEAR(start, c.first * 0.01, 1e-5);
    EXPECT_NEAR(length, c.count * 0.01, 1e-5);
  }
}

TEST_F(SharedEditsTest, ABarLastsItsBeatsAtTheSongTempo) {
  AddSong(1, 10.0);
  g_TLSongTempo = 120;
  int32_t tempo = 0;
  EXPECT_FLOAT_EQ(GetBarDuration(false, &tempo), 2.0f);
  EXPECT_EQ(tempo, 120);
  g_TLTracks[0].timeSigNumerator = 6;
  g_TLTracks[0].timeSigDenominator = 8;
  g_TLSongTempo = 90;
  // The tempo counts quarter notes, also in 6/8: six eighths are three quarters, and 3 * 60 / 90 =
  // 2.0 s. The tempo output is optional and may be null.
  EXPECT_FLOAT_EQ(GetBarDuration(false, nullptr), 2.0f);
  g_TLTracks[0].timeSigNumerator = 0;  // no time signature: 4/4
  g_TLTracks[0].timeSigDenominator = 0;
  g_TLSongTempo = 0;  // no tempo: 120
  EXPECT_FLOAT_EQ(GetBarDuration(false, nullptr), 2.0f);
}

}  // namespace
