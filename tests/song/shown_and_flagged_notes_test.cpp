// The track store's look-ups for the editor: the next shown note of a given track, selecting the
// notes marked by the waveview's double click, the level of a note over a frame range, and
// trimming a note to a selection's span.
#include <gtest/gtest.h>

#include <vector>

#include "song/note_operations.h"
#include "song/note_split.h"
#include "song/song_globals.h"
#include "song/track_fixture.h"

namespace {

class ShownAndFlaggedNotesTest : public song_test::TrackStoreTest {};

TEST_F(ShownAndFlaggedNotesTest, TheNextShownNoteOfAGivenTrack) {
  AddTracks(2);
  for (float start : {1.0f, 2.0f, 3.0f}) AddNote(1, start, start + 0.5f, 0);
  g_TLTracks[1].flags = kTLTrackFlagFilterOn;
  g_TLNoteLevelThreshold = 100.0f;
  NoteAt(1, 0).level = 255;  // hidden
  NoteAt(1, 2).level = 255;
  struct Case {
    int32_t track, from, expected;
  };
  for (const Case& c :
       {Case{1, 0, 1}, Case{1, 1, 1}, Case{1, 2, 3}, Case{1, -5, 1}, Case{0, 0, 0}, Case{7, 0, 0}}) {
    SCOPED_TRACE(testing::Message() << "track " << c.track << " from " << c.from);
    EXPECT_EQ(TLNextShownNoteInTrack(c.track, c.from), c.expected);
  }
  g_TLCurrentTrack = 1;
  EXPECT_EQ(TLNextShownNoteInTrack(-1, 0), 1);
}

TEST_F(ShownAndFlaggedNotesTest, TheMarkedNotesAreSelected) {
  AddTracks(1);
  for (float start : {1.0f, 2.0f, 3.0f, 4.0f}) AddNote(0, start, start + 0.5f, 0);
  NoteAt(0, 1).flags = 0x04;
  NoteAt(0, 3).flags = 0x04 | 0x02;
  NoteAt(0, 2).flags = 0x02;
  TLSelectFlaggedNotes();
  EXPECT_EQ(SelectionEntries(g_NoteSelectionList), (std::vector<uint32_t>{1, 3}));
}

TEST_F(ShownAndFlaggedNotesTest, ANoteWithoutAnalysisHasNoLevelAndIsNotTrimmed) {
  AddTracks(1);
  AddNote(0, 1.0f, 3.0f, 0);
  EXPECT_EQ(TLGetNotePartLevel(&NoteAt(0, 0), -1, -1), 0.0f);
  SetSelection({0});
  g_NoteSelectionList->spanStart = 1.5f;
  g_NoteSelectionList->spanEnd = 2.0f;
  EXPECT_FALSE(TLTrimNoteToSpan(0, g_NoteSelectionList, 0));
  EXPECT_FALSE(TLTrimNoteToSpan(4, g_NoteSelectionList, 0));
  EXPECT_EQ(NoteAt(0, 0).end, 3.0f);
}

}  // namespace
