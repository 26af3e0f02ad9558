// Track operations: deleting the current or the marked tracks (never the last one), the time and
// key signature of all tracks and the track of an instrument; undo gives back the song.
#include "editing/track_operations.h"

#include <gtest/gtest.h>

#include <functional>
#include <string_view>
#include <vector>

#include "editing/note_edit_fixture.h"
#include "platform/text/text.h"
#include "song/instrument_models.h"
#include "song/note_operations.h"
#include "song/note_selections.h"
#include "song/track_editing.h"
#include "song/track_types.h"

namespace {

using editing_test::NoteEditTest;

class TrackOperationsTest : public NoteEditTest {
 protected:
  // Three tracks like track 0 of the fixture, with 1, 2 and 3 notes.
  void SetUp() override {
    NoteEditTest::SetUp();
    MakeThreeTracksOfNotes();
  }
  static std::vector<uint32_t> NoteCounts() {
    std::vector<uint32_t> counts;
    for (uint32_t t = 0; t < g_TLTrackCount; ++t) counts.push_back(g_TLTracks[t].lists[0].count);
    return counts;
  }
};

TEST_F(TrackOperationsTest, AnInstrumentGivenToTheMarkedTracksTranscribesTheirRhythmAgain) {
  // Tracks 1 (current) and 2 marked; each track's notes already sorted and grouped.
  for (uint32_t t = 0; t < 3; ++t) TLSortTrackNotes(0, static_cast<int32_t>(t), 1, 0, 0, 0);
  for (uint32_t t = 0; t < 3; ++t) g_TLTracks[t].barCount = 0;
  g_TLTrackMarks[1] = g_TLTrackMarks[2] = 1;
  SetSelectedTracksInstrument(u"Violin");
  for (uint32_t t = 0; t < 3; ++t) {
    SCOPED_TRACE(t);
    const bool marked = t > 0;
    EXPECT_EQ(std::u16string_view(g_TLTracks[t].instrumentName) == u"Violin", marked);
    EXPECT_EQ(g_TLTracks[t].barCount > 0, marked) << "a bar grid transcribed";
  }
  EXPECT_EQ(g_TLCurrentTrack, 1);
}

TEST_F(TrackOperationsTest, DeletingTracksKeepsOneAndUndoBringsThemBack) {
  struct Case {
    const char* name;
    std::vector<uint8_t> marks;
    std::function<bool()> command;
    std::vector<uint32_t> counts;  // notes of the tracks left
    int32_t current;
  };
  const auto deleteMarked = [] {
    TLDeleteSelectedTracks();
    return true;
  };
  const Case cases[] = {
      {"the current track", {}, [] { return TLDeleteTrack(1, 1, 1, 1); }, {1, 3}, 0},
      {"the first track", {}, [] { return TLDeleteTrack(0, 1, 1, 1); }, {2, 3}, 0},
      {"the marked tracks", {1, 0, 1}, deleteMarked, {2}, 0},
      {"every track marked", {1, 1, 1}, deleteMarked, {3}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (size_t t = 0; t < c.marks.size(); ++t) g_TLTrackMarks[t] = c.marks[t];
    const std::vector<uint8_t> before = SongBytes();
    EXPECT_TRUE(c.command());
    EXPECT_EQ(NoteCounts(), c.counts);
    EXPECT_EQ(g_TLCurrentTrack, c.current);
    EXPECT_EQ(g_TLProjectSaved, 0);
    ExpectUndoRestores(before);
    EXPECT_EQ(NoteCounts(), (std::vector<uint32_t>{1, 2, 3}));
    std::fill(g_TLTrackMarks, g_TLTrackMarks + 3, 0);
    g_TLCurrentTrack = 1;
  }
  EXPECT_FALSE(TLDeleteTrack(3, 1, 1, 1));
  while (g_TLTrackCount > 1) ASSERT_TRUE(TLDeleteTrack(0, 0, 1, 1));
  EXPECT_FALSE(TLDeleteTrack(0, 0, 1, 1));  // the last track stays
  EXPECT_EQ(FindFirstSelectedTrack(), -1);
}

TEST_F(TrackOperationsTest, TheTimeSignatureGoesToEveryTrack) {
  const std::vector<uint8_t> before = SongBytes();
  SetTimeSignatureAllTracks(6, 8, 1);
  for (uint32_t t = 0; t < 3; ++t) {
    EXPECT_EQ(g_TLTracks[t].timeSigNumerator, 6);
    EXPECT_EQ(g_TLTracks[t].timeSigDenominator, 8);
    EXPECT_EQ(g_TLTracks[t].timeSigType, 1);
  }
  ExpectUndoRestores(before);
}

// D major written for a trumpet in B flat is concert C: the piano gets C, the horn in F G.
TEST_F(TrackOperationsTest, AKeyWrittenForATransposingInstrumentGivesEachTrackItsOwnWrittenKey) {
  Str_CopyPadded(g_TLTracks[0].instrumentName, u"Trumpet", kTLNameUnits);
  Str_CopyPadded(g_TLTracks[1].instrumentName, u"Piano", kTLNameUnits);
  Str_CopyPadded(g_TLTracks[2].instrumentName, u"Horn in F", kTLNameUnits);
  SetKeySignatureAllTracks(0, 2);
  EXPECT_EQ(g_TLTracks[0].keySignature, 2);
  EXPECT_EQ(g_TLTracks[1].keySignature, 0);
  EXPECT_EQ(g_TLTracks[2].keySignature, 1);
  EXPECT_EQ(g_TLKeySetForAllTracks, 1);
}

// A track for an instrument goes after the track of the latest instrument before it in the
// instrument order, with the source track's length, signature and barlines.
TEST_F(TrackOperationsTest, ATrackForAnInstrumentTakesItsPlaceInTheInstrumentOrder) {
  g_TLTracks[1].barCount = 2;
  g_TLTracks[1].barTimes[0] = 1.0f;
  g_TLTracks[1].barTimes[1] = 2.0f;
  g_TLTracks[1].barValues[0] = 3.5;
  g_TLTracks[1].timeSigNumerator = 3;
  uint16_t early = 0;
  uint16_t late = 0;
  for (uint16_t id = 1; id < 512; ++id) {
    const int32_t order = TLInstrumentOrderIndex(id);
    if (order >= 0 && (early == 0 || order < TLInstrumentOrderIndex(early))) early = id;
    if (order >= 0 && (late == 0 || order > TLInstrumentOrderIndex(late))) late = id;
  }
  ASSERT_NE(early, late);
  g_TLTracks[0].separatedInstrument = static_cast<int16_t>(early);
  EXPECT_EQ(FindTrackByInstrumentId(late), -1);
  EXPECT_EQ(FindTrackByInstrumentId(kTLNoInstrument), 1);  // the first track without one

  const int32_t added = TLInsertTrackForInstrument(late);
  ASSERT_EQ(added, 1);
  EXPECT_EQ(g_TLCurrentTrack, 2);  // the source moved up with it
  const TLTrack& track = g_TLTracks[added];
  EXPECT_EQ(FindTrackByInstrumentId(late), added);
  EXPECT_EQ(track.frameCount, 300u);
  EXPECT_EQ(track.timeSigNumerator, 3);
  EXPECT_EQ(track.waveSourceTrack, 2);
  ASSERT_EQ(track.barCount, 2u);
  EXPECT_EQ(track.barTimes[1], 2.0f);
  EXPECT_EQ(track.barValues[0], 0.0);
  EXPECT_NE(track.flags & kTLTrackFlagGridAtTempo, 0);
  EXPECT_EQ(track.lists[0].count, 0u);

  while (g_TLTrackCount < TLMaxTracks()) ASSERT_GE(TLInsertTrackForInstrument(late), 0);
  EXPECT_EQ(TLInsertTrackForInstrument(late), -1);
}

TEST_F(TrackOperationsTest, NotesMovedToAGivenTrackAreSelectedThereAndAnEmptiedSourceGoes) {
  struct Case {
    const char* name;
    std::initializer_list<uint32_t> selected;  // notes of track 1 (two notes)
    int32_t target;
    bool copy;
    std::vector<uint32_t> counts;  // notes of the tracks afterwards
    int32_t current;
  };
  const Case cases[] = {
      {"one note to a later track", {0}, 2, false, {1, 1, 4}, 2},
      {"every note to an earlier track", {0, 1}, 0, false, {3, 3}, 0},
      {"every note to a later track, which moves down", {0, 1}, 2, false, {1, 5}, 1},
      {"a copy keeps the source", {0, 1}, 0, true, {3, 2, 3}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Select(c.selected);
    TLMoveSelectedNotesToGivenTrack(c.target, c.copy);
    EXPECT_EQ(NoteCounts(), c.counts);
    EXPECT_EQ(g_TLCurrentTrack, c.current);
    ASSERT_NE(g_NoteSelectionList, nullptr);
    EXPECT_EQ(g_NoteSelectionList->count, c.selected.size());
    for (uint32_t t = 0; t < g_TLTrackCount; ++t) {
      for (uint32_t n = 0; n < g_TLTracks[t].lists[0].count; ++n) {
        const bool marked = (g_TLTracks[t].lists[0].notes[n].flags & kTLNoteFlagHighlight) != 0;
        if (static_cast<int32_t>(t) != g_TLCurrentTrack) {
          EXPECT_FALSE(marked) << t << " " << n;
        }
      }
    }
  }
}

}  // namespace
