// The note selection list: ids, adding and finding notes, the notes of a time range, and the
// time-line operations on spans (shifting, deleting notes and time, opening gaps).
#include "editing/note_selection_sets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "editing_fixture.h"
#include "song/song_globals.h"

namespace {

using editing_test::EditingTest;

// Adds nothing to its base fixture. The base selection, g_NoteSelectionList with id 0, is there
// before a test appends any node. A test that needs notes or barlines calls AddSong first and then
// fills the tracks.
class NoteSelectionSetsTest : public EditingTest {};

TEST_F(NoteSelectionSetsTest, IdsRiseAndAreNeverHandedOutAgain) {
  ASSERT_NE(g_NoteSelectionList, nullptr);
  EXPECT_EQ(g_NoteSelectionList->id, 0);
  EXPECT_EQ(g_NoteSelectionList->kept, 1);

  // The second argument is the capacity and the third the kept flag. A capacity of 0 gives the
  // default of 1024 entries, while 5 is taken as given.
  NoteSelection* first = AppendNoteSelection(0, 0, 0);
  NoteSelection* second = AppendNoteSelection(0, 5, 1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->capacity, 1024u);
  EXPECT_EQ(second->capacity, 5u);
  EXPECT_EQ(first->kept, 0);
  EXPECT_EQ(second->kept, 1);
  EXPECT_EQ(first->spanStart, -1.0f);
  EXPECT_EQ(first->trackFixed, 0u);
  const int32_t secondId = second->id;
  EXPECT_EQ(FindNoteSelection(secondId), second);

  // Id 0 is the base selection, which must outlive every edit, so deleting it is refused just like
  // a negative or unknown id.
  EXPECT_FALSE(DeleteNoteSelection(0));
  EXPECT_FALSE(DeleteNoteSelection(-1));
  EXPECT_FALSE(DeleteNoteSelection(secondId + 40));
  EXPECT_TRUE(DeleteNoteSelection(secondId));
  EXPECT_EQ(FindNoteSelection(secondId), nullptr);
  EXPECT_EQ(FindNoteSelection(0), g_NoteSelectionList);
  EXPECT_EQ(FindNoteSelection(-1), nullptr);

  NoteSelection* third = AppendNoteSelection(0, 0, 0);
  ASSERT_NE(third, nullptr);
  // The deleted node held the highest id when it went, so taking the largest id still in the list
  // plus one could hand it out again. An id kept from a deleted selection must not find a newer
  // one.
  EXPECT_GT(third->id, secondId);
  // Deleting the middle node joined its neighbours, so the new node follows the first directly.
  EXPECT_EQ(first->next, third);
}

TEST_F(NoteSelectionSetsTest, AddingANoteRefusesWhatCannotBeSelected) {
  AddSong(2, 10.0);
  AddTimedNote(0, 1.0f, 2.0f);
  AddTimedNote(0, 3.0f, 4.0f);
  AddTimedNote(1, 1.0f, 2.0f);
  struct Case {
    const char* what;
    void (*prepare)();
    int32_t track;
    uint32_t note;
    bool added;
  };
  // The selection belongs to track 0, which has notes 0 and 1 only; index 2 is therefore the first
  // one past its list. The prepare step runs after the selection is made and before the note is
  // offered.
  const Case cases[] = {
      {"a shown note of the current track", [] {}, 0, 0, true},
      {"a note of another track than the selection's", [] {}, 1, 0, false},
      {"an index past the note list", [] {}, 0, 2, false},
      {"a track past the table", [] {}, 5, 0, false},
      {"a note hidden by the level filter",
       [] {
         FilterLoudNotes(0);
         NoteAt(0, 0).level = 255;
       },
       0, 0, false},
      {"a note of a muted instrument", [] { MuteInstrumentZero(0); }, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NoteSelection* selection = AppendNoteSelection(0, 0, 0);
    c.prepare();
    EXPECT_EQ(AddNoteToSelectionNode(selection, c.track, c.note, 0, nullptr), c.added);
    EXPECT_EQ(selection->count, c.added ? 1u : 0u);
    DeleteNoteSelection(selection->id);
    // Clears the flags, instrument count and level that a prepare step may have set. Otherwise the
    // filter or the muted instrument of one case would decide the result of the next.
    g_TLTracks[0].flags = 0;
    g_TLTracks[0].instrumentCount = 0;
    NoteAt(0, 0).level = 0;
  }
}

TEST_F(NoteSelectionSetsTest, AddingKeepsOneEntryPerNoteSortsAndWidensTheClippedSpan) {
  AddSong(1, 10.0);
  AddTimedNote(0, 1.0f, 2.0f);
  AddTimedNote(0, 1.0f, 2.5f);  // a chord with the first
  AddTimedNote(0, 3.0f, 6.0f);
  NoteSelection* clip = AppendNoteSelection(0, 1, 0);
  clip->spanStart = 1.5f;
  clip->spanEnd = 5.0f;
  NoteSelection* selection = AppendNoteSelection(0, 0, 0);
  // The notes go in as 2, 0, 2 again, 1. The repeat is refused, and the entries still end up in
  // note order. Unclipped, the three notes would span 1.0 to 6.0 s; the clip selection limits that
  // to its own 1.5 to 5.0 s.
  EXPECT_TRUE(AddNoteToSelectionNode(selection, 0, 2, 1, clip));
  EXPECT_TRUE(AddNoteToSelectionNode(selection, 0, 0, 1, clip));
  EXPECT_FALSE(AddNoteToSelectionNode(selection, 0, 2, 1, clip));
  EXPECT_TRUE(AddNoteToSelectionNode(selection, 0, 1, 1, clip));
  EXPECT_EQ(SelectionEntries(selection), (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_FLOAT_EQ(selection->spanStart, 1.5f);
  EXPECT_FLOAT_EQ(selection->spanEnd, 5.0f);
}

TEST_F(NoteSelectionSetsTest, TheEntryPastTheCapacityGrowsTheArrayBy1024) {
  AddSong(1, 2000.0);
  // Entries 0 to 1023 fill the default capacity of 1024, so adding note 1024 is the one call that
  // has to grow the array, to 1024 + 1024 = 2048.
  for (uint32_t note = 0; note < 1025; ++note) AddTimedNote(0, note * 1.0f, note * 1.0f + 0.5f);
  NoteSelection* selection = AppendNoteSelection(0, 0, 0);
  for (uint32_t note = 0; note < 1025; ++note)
    ASSERT_TRUE(AddNoteToSelectionNode(selection, 0, note, 0, nullptr));
  EXPECT_EQ(selection->count, 1025u);
  EXPECT_EQ(selection->capacity, 2048u);
  // A requested capacity below the present 2048 is refused, so the array is not shrunk under its
  // entries; a null selection is refused as well.
  EXPECT_FALSE(GrowNoteSelection(selection, 100));
  EXPECT_FALSE(GrowNoteSelection(nullptr, 4096));
}

// The cursor is an index into the selection's entries, kept by the caller between calls. It moves
// forward only, so notes must be asked for in ascending order. Without a cursor the whole
// selection is searched. A track of -1 leaves the track unchecked.
TEST_F(NoteSelectionSetsTest, ACursorWalksSortedNotesInOnePass) {
  AddSong(1, 10.0);
  for (float start : {1.0f, 1.0f, 2.0f, 3.0f, 4.0f}) AddTimedNote(0, start, start + 0.5f);
  SetSelection({0, 2, 4});
  uint32_t cursor = 0;
  EXPECT_TRUE(FindNoteInSelection(g_NoteSelectionList, 2, -1, &cursor));
  EXPECT_EQ(cursor, 1u);
  EXPECT_FALSE(FindNoteInSelection(g_NoteSelectionList, 3, -1, &cursor));
  EXPECT_EQ(cursor, 1u);  // entry 2 starts 1 s before note 3: the cursor stays on it
  EXPECT_TRUE(FindNoteInSelection(g_NoteSelectionList, 4, -1, &cursor));
  EXPECT_EQ(cursor, 2u);
  EXPECT_FALSE(FindNoteInSelection(g_NoteSelectionList, 0, -1, &cursor));  // passed for good
  EXPECT_TRUE(FindNoteInSelection(g_NoteSelectionList, 0, -1, nullptr));
  EXPECT_FALSE(FindNoteInSelection(g_NoteSelectionList, 0, 1, nullptr));  // not the selection's track
}

TEST_F(NoteSelectionSetsTest, ATimeRangeSelectsTheNotesOverlappingItByMoreThanAFrame) {
  AddSong(1, 10.0);
  AddTimedNote(0, 0.5f, 1.005f);  // 0: ends 5 ms into the range
  AddTimedNote(0, 0.5f, 1.02f);   // 1: ends 20 ms into it
  AddTimedNote(0, 1.5f, 2.5f);    // 2: a chord inside
  AddTimedNote(0, 1.5f, 2.0f);    // 3
  AddTimedNote(0, 2.6f, 3.5f);    // 4: crosses the end
  AddTimedNote(0, 2.995f, 3.5f);  // 5: starts 5 ms before the end
  AddTimedNote(0, 4.0f, 5.0f);    // 6: after it
  // Notes 0 and 5 reach only 5 ms into the range and are left out; note 1 reaches 20 ms into it
  // and is taken. Note 4 is selected although it ends after the range, and the span stays the
  // range asked for instead of widening to 3.5 s.
  const int32_t id = SelectNotesInTimeRange(0, 0, 1.0f, 3.0f);
  const NoteSelection* selection = FindNoteSelection(id);
  ASSERT_NE(selection, nullptr);
  EXPECT_EQ(SelectionEntries(selection), (std::vector<uint32_t>{1, 2, 3, 4}));
  EXPECT_EQ(selection->spanStart, 1.0f);
  EXPECT_EQ(selection->spanEnd, 3.0f);
  EXPECT_EQ(selection->kept, 0);

  // With 1 as the second argument the selection carries the span alone: no entries, and a capacity
  // of 1. A track outside the table gives -1 instead of an id.
  const NoteSelection* empty = FindNoteSelection(SelectNotesInTimeRange(0, 1, 1.0f, 3.0f));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->count, 0u);
  EXPECT_EQ(empty->capacity, 1u);
  EXPECT_EQ(empty->spanEnd, 3.0f);
  EXPECT_EQ(SelectNotesInTimeRange(3, 0, 1.0f, 3.0f), -1);
}

TEST_F(NoteSelectionSetsTest, ShiftingMovesLaterMaterialAndCollapsesEdgesInAClosedGap) {
  AddSong(1, 20.0);
  SetBarlines(0, {2.0f, 4.0f, 6.0f}, 1.0f);
  AddTimedNote(0, 0.5f, 1.5f);
  AddTimedNote(0, 3.0f, 5.0f);
  NoteSelection* selection = AppendNoteSelection(0, 0, 0);
  selection->spanStart = 3.5f;
  selection->spanEnd = 5.0f;

  // Times at or after 2.0 s move by 1 s, so the barline exactly at 2.0 goes to 3.0. The score
  // start at 1.0 and the note that starts at 0.5 stay.
  ShiftTrackTimes(0, 2.0f, 1.0f);
  EXPECT_EQ(Barlines(0), (std::vector<float>{3.0f, 5.0f, 7.0f}));
  EXPECT_EQ(g_TLTracks[0].gridOrigin, 1.0f);
  EXPECT_EQ(NoteStarts(0), (std::vector<float>{0.5f, 4.0f}));
  EXPECT_EQ(NoteAt(0, 1).end, 6.0f);
  EXPECT_EQ(selection->spanStart, 4.5f);
  EXPECT_EQ(selection->spanEnd, 6.0f);

  // A negative shift closes the stretch just before the given time. The barline at 5.0 lands on
  // the one at 3.0 and both remain, since shifting removes no barlines; a caller that wants them
  // gone must delete them first.
  ShiftTrackTimes(0, 5.0f, -2.0f);  // closes 3..5
  EXPECT_EQ(Barlines(0), (std::vector<float>{3.0f, 3.0f, 5.0f}));
  EXPECT_EQ(selection->spanStart, 3.0f);  // inside the closed stretch: onto its start
  EXPECT_EQ(selection->spanEnd, 4.0f);
}

TEST_F(NoteSelectionSetsTest, BarlinesInsideASpan) {
  AddSong(1, 20.0);
  SetBarlines(0, {2.0f, 4.0f, 6.0f, 8.0f}, 1.0f);
  struct Case {
    float start, end;
    int32_t first, last;
  };
  // Index -1 stands for the score start time, here 1.0 s, so it cannot also mean "none". An empty
  // span gives the barline count, 4, as first and -2 as last; with first above last, a loop from
  // one to the other does nothing.
  const Case cases[] = {
      {3.0f, 7.0f, 1, 2},    // two barlines
      {2.0f, 4.0f, 0, 0},    // the start edge counts as inside, the end edge not
      {2.5f, 3.5f, 4, -2},   // none
      {0.5f, 2.5f, -1, 0},   // the score start time and barline 0
      {0.5f, 1.5f, -1, -1},  // the score start time alone
      {7.0f, 30.0f, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.end));
    // 99 is no possible result here, so an output left unwritten fails the check.
    int32_t first = 99;
    int32_t last = 99;
    FindBarlinesInSpan(0, c.start, c.end, &first, &last);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(last, c.last);
  }
}

TEST_F(NoteSelectionSetsTest, DeletingTheTimeOfASpanRemovesItsBarlinesAndClosesTheGap) {
  AddSong(1, 20.0);
  SetBarlines(0, {2.0f, 4.0f, 6.0f, 8.0f});
  // The last argument is a tag that the checks read back from exportScratch, to tell which notes
  // survived once their indices have changed.
  AddTimedNote(0, 1.0f, 2.0f, 1);
  AddTimedNote(0, 3.5f, 4.5f, 2);  // inside the span, tied across barline 1
  AddTimedNote(0, 3.5f, 5.0f, 3);  // a chord with it
  AddTimedNote(0, 7.0f, 9.0f, 4);
  NoteSelection* other = AppendNoteSelection(0, 0, 1);
  other->spanStart = 4.0f;  // inside the deleted span
  other->spanEnd = 9.0f;
  const int32_t id = SelectNotesInTimeRange(0, 0, 3.0f, 6.5f);
  ASSERT_EQ(FindNoteSelection(id)->count, 2u);

  // The span is 3.5 s long. Barlines 4.0 and 6.0 lie inside and go, 8.0 becomes 4.5, and the note
  // at 7.0 moves to 3.5. The other selection starts inside the span, so its start falls onto 3.0,
  // while its end moves from 9.0 to 5.5.
  EXPECT_TRUE(DeleteSelectionNotesAndTime(id, 1));
  EXPECT_EQ(Barlines(0), (std::vector<float>{2.0f, 4.5f}));
  ASSERT_EQ(g_TLTracks[0].lists[0].count, 2u);
  EXPECT_EQ(NoteAt(0, 0).exportScratch, 1u);
  EXPECT_EQ(NoteAt(0, 1).exportScratch, 4u);
  EXPECT_FLOAT_EQ(NoteAt(0, 1).start, 3.5f);
  EXPECT_FLOAT_EQ(other->spanStart, 3.0f);
  EXPECT_FLOAT_EQ(other->spanEnd, 5.5f);
  EXPECT_FALSE(DeleteSelectionNotesAndTime(id + 50, 1));
}

TEST_F(NoteSelectionSetsTest, ASpanOfAMillisecondOrLessDeletesItsNotesButNoTime) {
  AddSong(1, 20.0);
  SetBarlines(0, {2.0f, 4.0f});
  AddTimedNote(0, 2.0f, 2.0008f);
  AddTimedNote(0, 5.0f, 6.0f);
  NoteSelection* selection = AppendNoteSelection(0, 0, 0);
  ASSERT_TRUE(AddNoteToSelectionNode(selection, 0, 0, 0, nullptr));
  selection->spanStart = 2.0f;
  selection->spanEnd = 2.001f;
  // The barline at 2.0 lies on the start edge, which counts as inside a span, yet it stays because
  // no time is deleted. The later note keeps its start at 5.0 for the same reason.
  EXPECT_TRUE(DeleteSelectionNotesAndTime(selection->id, 1));
  EXPECT_EQ(Barlines(0), (std::vector<float>{2.0f, 4.0f}));
  EXPECT_EQ(NoteStarts(0), (std::vector<float>{5.0f}));
}

// An entry past the note list (left by an edit that went wrong) is dropped: deleting the notes
// of the selection ends and deletes the real ones.
TEST_F(NoteSelectionSetsTest, DeletingTheNotesOfASelectionWithAStaleEntryEnds) {
  AddSong(1, 20.0);
  AddTimedNote(0, 2.0f, 3.0f);
  AddTimedNote(0, 5.0f, 6.0f);
  NoteSelection* selection = AppendNoteSelection(0, 0, 0);
  // The entries are written directly because AddNoteToSelectionNode refuses an index past the note
  // list. Index 40 can never be matched to a note, so a loop that waits for the count to reach 0
  // has to drop it.
  selection->noteIndices[0] = 1;
  selection->noteIndices[1] = 40;
  selection->count = 2;
  EXPECT_TRUE(DeleteSelectionNotesAndTime(selection->id, 0));
  EXPECT_EQ(selection->count, 0u);
  EXPECT_EQ(NoteStarts(0), (std::vector<float>{2.0f}));
}

TEST_F(NoteSelectionSetsTest, InsertingTimeOpensAGapWithCopiesOfTheBarlinesInside) {
  AddSong(1, 20.0);
  SetBarlines(0, {2.0f, 4.0f, 6.0f});
  AddTimedNote(0, 1.0f, 1.5f);
  AddTimedNote(0, 3.0f, 3.5f);
  AddTimedNote(0, 7.0f, 8.0f);
  NoteSelection* span = AppendNoteSelection(0, 1, 1);
  span->spanStart = 2.5f;
  span->spanEnd = 4.5f;
  // The gap is 2 s long: notes at 3.0 and 7.0 move to 5.0 and 9.0, barlines 4.0 and 6.0 to 6.0 and
  // 8.0. The result is the id of a selection covering the gap, or 0 when the span's id is unknown.
  const int32_t gap = InsertTimeForSpan(span->id, 1);
  const NoteSelection* opened = FindNoteSelection(gap);
  ASSERT_NE(opened, nullptr);
  EXPECT_FLOAT_EQ(opened->spanStart, 2.5f);
  EXPECT_FLOAT_EQ(opened->spanEnd, 4.5f);
  EXPECT_EQ(NoteStarts(0), (std::vector<float>{1.0f, 5.0f, 9.0f}));
  EXPECT_EQ(Barlines(0), (std::vector<float>{2.0f, 4.0f, 6.0f, 8.0f}));  // 4 copied into the gap
  EXPECT_EQ(InsertTimeForSpan(gap + 50, 1), 0);
}

// The score start time inside the span: its copy becomes the score start time and the old mark
// becomes barline 0.
TEST_F(NoteSelectionSetsTest, AScoreStartInsideTheGapIsCopiedToo) {
  AddSong(1, 20.0);
  SetBarlines(0, {5.0f, 7.0f}, 3.0f);
  NoteSelection* span = AppendNoteSelection(0, 1, 1);
  span->spanStart = 2.5f;
  span->spanEnd = 4.5f;
  // Moving by 2 s takes the score start from 3.0 to 5.0 and the barlines to 7.0 and 9.0. The copy
  // left at 3.0 has to be the score start, as it now comes before every barline.
  ASSERT_GE(OpenSelectionSpanGap(span->id, 1, 1), 0);
  EXPECT_FLOAT_EQ(g_TLTracks[0].gridOrigin, 3.0f);
  EXPECT_EQ(Barlines(0), (std::vector<float>{5.0f, 7.0f, 9.0f}));
  // Without moving anything there is nothing to copy.
  NoteSelection* still = AppendNoteSelection(0, 1, 1);
  still->spanStart = 6.0f;
  still->spanEnd = 8.0f;
  // With 0 as the second argument later material stays put. Barline 7.0 lies inside this span, and
  // copying it would put two barlines at the same time.
  ASSERT_GE(OpenSelectionSpanGap(still->id, 0, 1), 0);
  EXPECT_EQ(Barlines(0), (std::vector<float>{5.0f, 7.0f, 9.0f}));
}

TEST_F(NoteSelectionSetsTest, AGapOnAFullBarGridCopiesNoBarlines) {
  AddSong(1, 4000.0);
  TLTrack& track = g_TLTracks[0];
  // Barlines stand at 1, 2, 3 s and so on until the table is full. Those at 3.0 and 4.0 lie inside
  // the span and would be copied if there were room.
  for (uint32_t bar = 0; bar < kTLMaxBars; ++bar) track.barTimes[bar] = 1.0f + static_cast<float>(bar);
  track.barCount = kTLMaxBars;
  NoteSelection* span = AppendNoteSelection(0, 1, 1);
  span->spanStart = 2.5f;
  span->spanEnd = 4.5f;
  const int32_t gap = OpenSelectionSpanGap(span->id, 1, 1);
  EXPECT_GE(gap, 0);
  EXPECT_EQ(track.barCount, kTLMaxBars);
  // The gap still opens without the copies. Had one been written, index 2 would hold 3.0 instead
  // of the moved barline.
  EXPECT_FLOAT_EQ(track.barTimes[2], 5.0f);  // barline 3 s moved by the gap's 2 s
}

}  // namespace
