// The worker's track table: 384 tracks, and the worker's plain new tracks.
#include "song/song_globals.h"
#include "song/track_fixture.h"

namespace {

using song_test::TrackStoreTest;

class WorkerTrackTableTest : public TrackStoreTest {};

TEST_F(WorkerTrackTableTest, HoldsThreeHundredEightyFourTracksAndRefusesTheNext) {
  ASSERT_EQ(TLMaxTracks(), 384u);
  for (uint32_t track = 0; track < 384u; ++track) {
    // The returned index must equal the requested one; the assertion stops at the first mismatch
    // because later tracks build on it.
    ASSERT_EQ(TLAddTrack(track, 1, 1, 1, 0, 0, -1), track);
  }
  EXPECT_TRUE(AlertMessages().empty());
  // A refusal leaves the count as it was and raises exactly one alert.
  EXPECT_EQ(TLAddTrack(384, 1, 1, 1, 0, 0, -1), kTLTrackRefused);
  EXPECT_EQ(g_TLTrackCount, 384u);
  EXPECT_EQ(AlertMessages(), std::vector<std::u16string>{u"TLAddTrack() - Too many tracks"});
  // A track index that does not fit the wave-source byte has no link rather than a wrong one.
  EXPECT_EQ(g_TLTracks[254].waveSourceTrack, 254);
  // 255 would fit a byte but reads as no link, so 254 is the last index that can be stored. Plain
  // narrowing would make 383 point at track 127.
  EXPECT_EQ(g_TLTracks[255].waveSourceTrack, kTLNoWaveSource);
  EXPECT_EQ(g_TLTracks[383].waveSourceTrack, kTLNoWaveSource);
}

TEST_F(WorkerTrackTableTest, NewTracksTakeNoTemplate) {
  AddTracks(1);
  g_TLTracks[0].timeSigNumerator = 3;
  g_TLTracks[0].framePeriod = 0.02;
  g_TLTracks[0].frameCount = 99;
  // The last argument is 0 here, not the -1 of the other calls. Track 0 was given values unlike
  // the defaults, so anything copied from it would show below.
  ASSERT_EQ(TLAddTrack(1, 1, 1, 1, 0, 0, 0), 1u);
  const TLTrack& added = g_TLTracks[1];
  EXPECT_EQ(added.flags, 0xC0);
  EXPECT_EQ(added.separatedInstrument, 0);
  EXPECT_EQ(added.timeSigNumerator, 0);
  EXPECT_EQ(added.framePeriod, 0.0);
  EXPECT_EQ(added.frameCount, 0u);
  EXPECT_EQ(std::u16string(added.instrumentName), u"Piano");
}

TEST_F(WorkerTrackTableTest, NoteListLimitsAreTheSame) {
  AddTracks(1);
  // Setting the count fills the list in one step, so the next single add is the one past the
  // limit.
  ASSERT_TRUE(TLSetNumNotes(0, 0, kTLMaxNotesPerList));
  EXPECT_FALSE(TLAddNote(0, 0));
  EXPECT_TRUE(TLSetNumNotes(0, 0, 0));
}

}  // namespace
