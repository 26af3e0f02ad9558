// Edits of a track's time axis on a small song: deleting a stretch of time (its notes, barlines
// and frames close up; a quiet delete leaves the grid), inserting time, inserting bars with and
// without placeholder notes, a new track's grid of empty bars, and a time's place in its bar.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "editing/bar_insertion.h"
#include "editing/edit_song_fixture.h"
#include "editing/time_range_edits.h"
#include "song/song_globals.h"
#include "song/track_editing.h"
#include "song/waveview_records.h"

namespace {

using editing_test::BarsAre;
using editing_test::kPeriod;
using editing_test::NoteView;
using testing::ElementsAre;

class TimeAndBarEditsTest : public editing_test::EditSongTest {
 protected:
  static float NoteStart(uint32_t note) { return Snap(0.1f + 0.4f * static_cast<float>(note)); }
  static float NoteEnd(uint32_t note) { return NoteStart(note) + static_cast<float>(26 * kPeriod); }
};

TEST_F(TimeAndBarEditsTest, DeletingTimeClosesTheRangeUp) {
  const auto p = static_cast<float>(kPeriod);
  struct Case {
    const char* name;
    uint8_t quiet;
    float start;
    float length;
    std::vector<float> pitches;        // of track 0 afterwards
    std::vector<NoteView> firstNotes;  // the first notes afterwards (times within 1.5 ms)
    std::vector<float> bars;
  };
  const Case cases[] = {
      {"a range holding two notes: later notes and bars move back",
       0,
       0.85f,
       0.8f,
       {60, 61, 64, 65, 66, 67, 68, 69, 70, 71},
       {{NoteStart(0), NoteEnd(0), 60},
        {NoteStart(1), NoteEnd(1), 61},
        {NoteStart(4) - 0.8f, NoteEnd(4) - 0.8f, 64}},
       {1.2f, 3.2f}},
      {"a quiet delete moves the notes but not the grid",
       1,
       0.85f,
       0.8f,
       {60, 61, 64, 65, 66, 67, 68, 69, 70, 71},
       {{NoteStart(0), NoteEnd(0), 60}},
       {2.0f, 4.0f}},
      {"notes across the edges are shortened, the first keeping its start",
       0,
       0.2f,
       0.4f,
       {60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71},
       {{NoteStart(0), 0.2f, 60},
        {0.2f, NoteEnd(1) - 0.4f, 61},
        {NoteStart(2) - 0.4f, NoteEnd(2) - 0.4f, 62}},
       {1.6f, 3.6f}},
      {"a note reaching a frame beyond both edges is deleted",
       0,
       NoteStart(2) + p,
       26 * p - 2 * p,
       {60, 61, 63, 64, 65, 66, 67, 68, 69, 70, 71},
       {{NoteStart(0), NoteEnd(0), 60}},
       {2.0f - 24 * p, 4.0f - 24 * p}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    melo_test::ResetEngine();
    SetUp();
    const uint32_t frames = g_TLTracks[0].frameCount;
    ASSERT_TRUE(TLDeleteTimeRange(c.quiet, c.start, c.length));
    EXPECT_THAT(Pitches(0), testing::ElementsAreArray(c.pitches));
    const std::vector<NoteView> notes = Notes(0);
    for (size_t at = 0; at < c.firstNotes.size(); ++at) EXPECT_EQ(notes[at], c.firstNotes[at]) << at;
    EXPECT_THAT(Bars(0), BarsAre(c.bars));
    EXPECT_NEAR(static_cast<double>(frames - g_TLTracks[0].frameCount), c.length / kPeriod, 1.0);
  }
}

TEST_F(TimeAndBarEditsTest, DeletingTheWholeTrackKeepsItsFirstFrameAndAnEmptyRangeIsRefused) {
  EXPECT_FALSE(TLDeleteTimeRange(0, 1.0f, 0.0f));
  ASSERT_TRUE(TLDeleteTimeRange(0, 0.0f, 10.0f));
  EXPECT_EQ(g_TLTracks[0].frameCount, 1u);
  EXPECT_TRUE(Notes(0).empty());
  EXPECT_TRUE(Bars(0).empty());
}

TEST_F(TimeAndBarEditsTest, InsertedTimeMovesWhatFollowsAndAppendedTimeMovesNothing) {
  // Less than half a frame: nothing.
  ASSERT_TRUE(TLInsertTrackTime(1, 1.0, 0.4 * kPeriod));
  EXPECT_EQ(g_TLTracks[0].frameCount, 1000u);
  // Half a second at 1.2 s: whole frames of it, and every note and barline after it moves by them.
  ASSERT_TRUE(TLInsertTrackTime(1, 1.2, 0.5));
  const auto frames = static_cast<uint32_t>(0.5001 / kPeriod);
  EXPECT_EQ(g_TLTracks[0].frameCount, 1000u + frames);
  const auto shift = static_cast<float>(frames * kPeriod);
  EXPECT_EQ(Notes(0)[2], (NoteView{NoteStart(2), NoteEnd(2), 62}));
  EXPECT_EQ(Notes(0)[3], (NoteView{NoteStart(3) + shift, NoteEnd(3) + shift, 63}));
  EXPECT_THAT(Bars(0), BarsAre(std::vector<float>{2.0f + shift, 4.0f + shift}));
  // At the end: the track grows, a grid laid past the end stays.
  SetGrid(0, {2.0f, 4.0f, 8.0f});
  const std::vector<NoteView> before = Notes(0);
  ASSERT_TRUE(TLInsertTrackTime(1, static_cast<double>(g_TLTracks[0].frameCount) * kPeriod, 1.0));
  EXPECT_EQ(Notes(0), before);
  EXPECT_THAT(Bars(0), BarsAre(std::vector<float>{2.0f, 4.0f, 8.0f}));
  // Outside the track: refused.
  EXPECT_FALSE(TLInsertTrackTime(1, 100.0, 1.0));
}

TEST_F(TimeAndBarEditsTest, InsertingABarAddsItsTimeAndBarlineAndUndoGivesTheSongBack) {
  g_WaveviewNoteMode = kNoteModeNotes;
  const std::vector<uint8_t> before = SongBytes();
  // Nothing selected: the bar goes in at the end of the rhythm track's grid (4 s), two seconds long
  // at 120 beats per minute. The rhythm transcription then lays the grid on over the moved notes.
  ASSERT_TRUE(TLInsertBars(1, 0, false));
  const auto shift = static_cast<float>(static_cast<uint32_t>(2.0001 / kPeriod) * kPeriod);
  const std::vector<float> bars = Bars(0);
  ASSERT_GE(bars.size(), 3u);
  EXPECT_THAT(std::vector<float>(bars.begin(), bars.begin() + 2), BarsAre(std::vector<float>{2.0f, 4.0f}));
  EXPECT_NEAR(bars[2], 6.0f, 0.1f);
  EXPECT_THAT(Bars(1), BarsAre(std::vector<float>{2.0f, 4.0f}));
  EXPECT_EQ(Notes(0)[9], (NoteView{NoteStart(9), NoteEnd(9), 69}));
  EXPECT_EQ(Notes(0)[10], (NoteView{NoteStart(10) + shift, NoteEnd(10) + shift, 70}));
  EXPECT_EQ(g_TLSongTempo, 120);
  ASSERT_TRUE(TLCanUndo());
  TLUndo();
  EXPECT_EQ(song_test::FirstDifference(SongBytes(), before), -1);
}

TEST_F(TimeAndBarEditsTest, InsertingAFilledBarAddsOnePlaceholderQuarterPerBeat) {
  g_WaveviewNoteMode = kNoteModeNotes;
  ASSERT_TRUE(TLInsertBars(1, 0, true));
  ASSERT_EQ(Notes(0).size(), 16u);
  for (uint32_t beat = 0; beat < 4; ++beat) {
    const TLNote& note = NoteAt(0, 10 + beat);
    EXPECT_NEAR(note.start, 4.0f + 0.5f * static_cast<float>(beat), 0.006f) << beat;
    EXPECT_NEAR(note.end, 4.5f + 0.5f * static_cast<float>(beat), 0.006f) << beat;
    EXPECT_EQ(note.parts[0].pitch, 71.0f);  // the middle of a treble staff
    ASSERT_EQ(note.notationCount, 1);
    EXPECT_EQ(note.notation[0].valueCode, 5);
    EXPECT_EQ(note.notation[0].bar, 2u);
    EXPECT_NE(note.parts[0].analysis, nullptr);
  }
  EXPECT_GT(NoteAt(0, 14).start, NoteAt(0, 13).end - 0.001f);  // the moved notes follow
}

// Inserting in every track: each track's bar length comes from the track done before it (the
// current one for the first), so a 3/4 track after a 4/4 one gets a bar of four beats.
TEST_F(TimeAndBarEditsTest, InsertingInAllTracksTakesEachBarLengthFromTheTrackBefore) {
  g_WaveviewNoteMode = kNoteModeNotes;
  g_TLTracks[1].timeSigNumerator = 3;
  SetGrid(1, {1.5f, 3.0f});
  const float end0 = static_cast<float>(g_TLTracks[0].frameCount * kPeriod);
  ASSERT_TRUE(TLInsertBars(1, 2, false));
  // Track 0 (4/4 at 120): two seconds; track 1 after it: a four-beat bar of track 0's metre at
  // the tempo of track 0's grid as its rhythm was redone (about 2 s), not a 3/4 bar (1.5 s).
  EXPECT_NEAR(g_TLTracks[0].frameCount * kPeriod - end0, 2.0, kPeriod);
  EXPECT_NEAR(g_TLTracks[1].frameCount * kPeriod - end0, 2.0, 0.06);
  EXPECT_EQ(g_TLCurrentTrack, 0);
}

TEST_F(TimeAndBarEditsTest, BarInsertionRefusals) {
  g_WaveviewNoteMode = kNoteModePitchBend;
  EXPECT_FALSE(TLInsertBars(1, 0, false));  // not in note mode
  g_WaveviewNoteMode = kNoteModeNotes;
  EXPECT_FALSE(TLInsertBars(0, 0, false));
  EXPECT_FALSE(TLInsertBars(1, 1, false));  // no track marked
  g_TLCurrentTrack = -1;
  EXPECT_FALSE(TLInsertBars(1, 0, false));
  EXPECT_FALSE(TLCanUndo());
}

TEST_F(TimeAndBarEditsTest, AnEmptyTrackWithOneBarlineGetsAGridOfEmptyBars) {
  TLTrack& track = g_TLTracks[1];
  TLFreeTrackNotes(&track, 0);
  SetGrid(1, {1.0f});
  ASSERT_TRUE(TLInsertBarsInTrack(1, true, 0.0f, 5.0f));
  EXPECT_THAT(Bars(1), BarsAre(std::vector<float>{2.0f, 4.0f}));
  EXPECT_EQ(Notes(1).size(), 8u);
  EXPECT_EQ(g_TLCurrentTrack, 0);
  // Less than a bar: nothing.
  EXPECT_FALSE(TLInsertBarsInTrack(1, true, 0.0f, 1.0f));
}

TEST_F(TimeAndBarEditsTest, BarFractionIsTheTimesPlaceInItsBar) {
  const struct {
    float time;
    float fraction;
  } cases[] = {{1.0f, 0.5f}, {3.0f, 0.5f}, {2.5f, 0.25f}, {5.0f, 0.0f}};
  for (const auto& c : cases) {
    EXPECT_NEAR(GetBarFraction(false, c.time), c.fraction, 1e-4) << c.time;
    EXPECT_NEAR(GetBarFraction(true, c.time), c.fraction, 1e-4) << c.time;
  }
}

}  // namespace
