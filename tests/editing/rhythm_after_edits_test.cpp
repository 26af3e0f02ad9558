// The rhythm recalculation over several tracks after an edit: the rhythm track's grid carried to
// the tracks that follow it (from a bar, or whole with the score start time; a follower's own bars
// well after the source's last stay), a lone follower changing nothing but the song tempo, and
// the recalculation of all tracks leaving sequence tracks alone.
#include "editing/rhythm_after_edits.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "editing/edit_song_fixture.h"
#include "song/song_globals.h"
#include "song/track_editing.h"

namespace {

using editing_test::BarsAre;

class RhythmAfterEditsTest : public editing_test::EditSongTest {
 protected:
  void SetUp() override {
    EditSongTest::SetUp();
    g_TLTracks[0].flags |= kTLTrackFlagSharedGrid;
    g_TLTracks[1].flags |= kTLTrackFlagSharedGrid;
  }
};

TEST_F(RhythmAfterEditsTest, TheGridIsCarriedToTheFollowers) {
  struct Case {
    const char* name;
    int32_t bar;
    std::vector<float> followerBars;
    float followerOrigin;
    std::vector<float> expected;  // the follower's first bars afterwards
    float expectedOrigin;
  };
  const Case cases[] = {
      {"the whole grid with the score start time", -1, {1.0f, 2.5f}, 0.5f, {2.0f, 4.0f}, 0.0f},
      {"from bar 1: bar 0 keeps its time", 1, {1.0f, 2.5f}, 0.5f, {1.0f, 4.0f}, 0.5f},
      {"a follower bar within 0.3 s after the source's last goes, a later one stays",
       0,
       {1.0f, 2.5f, 4.2f, 5.0f},
       0.0f,
       {2.0f, 4.0f, 5.0f},
       0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    melo_test::ResetEngine();
    SetUp();
    TLTrack& follower = g_TLTracks[1];
    follower.barCount = 0;
    for (float time : c.followerBars) follower.barTimes[follower.barCount++] = time;
    follower.gridOrigin = c.followerOrigin;
    g_TLTracks[0].barTimes[1] = 4.0f;
    RecalculateRhythmFromBar(0, c.bar);
    const std::vector<float> bars = Bars(1);
    ASSERT_GE(bars.size(), c.expected.size());
    EXPECT_THAT(
        std::vector<float>(bars.begin(), bars.begin() + static_cast<std::ptrdiff_t>(c.expected.size())),
        BarsAre(c.expected));
    EXPECT_FLOAT_EQ(g_TLTracks[1].gridOrigin, c.expectedOrigin);
    EXPECT_EQ(g_TLSongTempo, 120);
    EXPECT_EQ(g_TLCurrentTrack, 0);
  }
}

TEST_F(RhythmAfterEditsTest, ALoneFollowerChangesNothingButTheSongTempo) {
  g_TLTracks[1].flags &= static_cast<uint8_t>(~kTLTrackFlagSharedGrid);
  SetGrid(0, {2.5f, 5.0f});  // bars of 2.5 s: 96 beats per minute
  g_TLSongTempo = 120;
  const std::vector<editing_test::NoteView> notes = Notes(0);
  const std::vector<float> follower = Bars(1);
  RecalculateRhythmFromBar(0, -1);
  EXPECT_EQ(g_TLSongTempo, 96);
  EXPECT_EQ(Notes(0), notes);
  EXPECT_THAT(Bars(0), BarsAre(std::vector<float>{2.5f, 5.0f}));
  EXPECT_THAT(Bars(1), BarsAre(follower));
}

TEST_F(RhythmAfterEditsTest, RecalculatingAllTracksLeavesSequenceTracksAloneUnlessRedetecting) {
  g_TLTracks[1].flags |= kTLTrackFlagSequence;
  g_TLTracks[1].gridOrigin = 1.5f;
  const std::vector<editing_test::NoteView> notes = Notes(1);
  const int32_t notation = NoteAt(1, 0).notationCount;
  const std::vector<float> bars = Bars(1);
  g_TLCurrentTrack = 1;
  EXPECT_TRUE(RecalculateRhythmAllTracks(false, false));
  EXPECT_EQ(g_TLCurrentTrack, 1);
  EXPECT_EQ(Notes(1), notes);
  EXPECT_EQ(NoteAt(1, 0).notationCount, notation);
  EXPECT_THAT(Bars(1), BarsAre(bars));
  EXPECT_FLOAT_EQ(g_TLTracks[1].gridOrigin, 1.5f);
  // Redetecting, the sequence track's rhythm is detected afresh from its notes: the score starts
  // at its note.
  EXPECT_TRUE(RecalculateRhythmAllTracks(true, false));
  EXPECT_EQ(g_TLCurrentTrack, 1);
  EXPECT_NEAR(g_TLTracks[1].gridOrigin, NoteAt(1, 0).start, 0.003f);
}

}  // namespace
