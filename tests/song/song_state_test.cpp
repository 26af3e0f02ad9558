// The operations through which the layers above change the song's records: the current-track
// scope and the note selection list's linking, reset and span.
#include "song/song_state.h"

#include <cstdint>

#include "song/note_selections.h"
#include "song/song_globals.h"
#include "song/track_fixture.h"

namespace {

using song_test::TrackStoreTest;

class SongStateTest : public TrackStoreTest {};

// Runs the scope over `track`, switching on to `then` (-2: stays) and leaving early when asked;
// returns the current track seen inside.
int32_t RunInScope(int32_t track, int32_t then, bool leaveEarly) {
  const CurrentTrackScope restore(track);
  if (leaveEarly) return g_TLCurrentTrack;
  if (then != -2) SetCurrentTrack(then);
  return g_TLCurrentTrack;
}

TEST_F(SongStateTest, CurrentTrackScopeMakesTheSavedTrackCurrentAgainOnEveryExit) {
  AddTracks(4);
  struct Case {
    int32_t before;
    int32_t track;
    int32_t then;
    bool leaveEarly;
    int32_t inside;
  };
  const Case cases[] = {
      {1, 3, -2, false, 3},   // made current, then restored
      {1, 3, 2, false, 2},    // another track made current inside: the saved one still comes back
      {0, 2, -2, true, 2},    // an early return restores too
      {-1, 3, -2, false, 3},  // no current track before: none after
  };
  for (const Case& c : cases) {
    SetCurrentTrack(c.before);
    EXPECT_EQ(RunInScope(c.track, c.then, c.leaveEarly), c.inside) << c.before << " " << c.track;
    EXPECT_EQ(g_TLCurrentTrack, c.before) << c.before << " " << c.track;
  }
  // The form without a track only remembers it.
  SetCurrentTrack(2);
  {
    const CurrentTrackScope restore;
    EXPECT_EQ(g_TLCurrentTrack, 2);
    EXPECT_EQ(restore.Saved(), 2);
    SetCurrentTrack(0);
  }
  EXPECT_EQ(g_TLCurrentTrack, 2);
}

TEST_F(SongStateTest, SelectionListLinksResetsAndSetsTheCurrentSpan) {
  InitNoteSelections();
  NoteSelection* head = g_NoteSelectionList;
  ASSERT_NE(head, nullptr);
  NoteSelection* first = CreateNoteSelection(1, 4, 1);
  NoteSelection* second = CreateNoteSelection(2, 4, 0);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  LinkNoteSelection(first);
  LinkNoteSelection(second);
  EXPECT_EQ(g_NoteSelectionList, head);
  EXPECT_EQ(head->next, first);
  EXPECT_EQ(first->next, second);
  EXPECT_EQ(FindNoteSelection(second->id), second);

  SetCurrentSelectionSpan(1.5f, 2.5f);
  EXPECT_EQ(head->spanStart, 1.5f);
  EXPECT_EQ(head->spanEnd, 2.5f);
  EXPECT_EQ(first->spanStart, -1.0f);

  head->count = 3;
  head->trackFixed = 1;
  head->track = 2;
  ResetNoteSelectionList();
  EXPECT_EQ(g_NoteSelectionList, head);
  EXPECT_EQ(head->next, nullptr);
  EXPECT_EQ(head->count, 0u);
  EXPECT_EQ(head->spanStart, -1.0f);
  EXPECT_EQ(head->spanEnd, -1.0f);
  EXPECT_EQ(head->trackFixed, 0u);
  EXPECT_EQ(head->track, -1);
  EXPECT_EQ(g_NextNoteSelectionId, head->id + 1);
  NoteSelection* again = CreateNoteSelection(0, 1, 0);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->id, head->id + 1);  // the freed ids are taken again
  LinkNoteSelection(again);
}

}  // namespace
