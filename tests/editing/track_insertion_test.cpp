// Inserting a new track: where it goes and what it leaves of the other tracks, the track sized to
// the song, the refusals (the track limit with its message, a position past the end), the name a
// new song gets; undo gives back the song.
#include "editing/track_insertion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editing/editing_globals.h"
#include "editing/note_edit_fixture.h"
#include "platform/hooks.h"
#include "platform/messages/message_tables.h"
#include "platform/platform_globals.h"
#include "platform/text/text.h"
#include "song/song_globals.h"
#include "song/time_base.h"
#include "song/track_editing.h"
#include "song/track_types.h"

namespace {

using editing_test::NoteEditTest;

class TrackInsertionTest : public NoteEditTest {
 protected:
  // Three tracks like the fixture's, with 1, 2 and 3 notes; track 1 current.
  void SetUp() override {
    NoteEditTest::SetUp();
    MakeThreeTracksOfNotes();
  }
  // Each track's note count and the pitch of its first note (0: empty), in track order.
  static std::vector<std::pair<uint32_t, float>> Tracks() {
    std::vector<std::pair<uint32_t, float>> tracks;
    for (uint32_t t = 0; t < g_TLTrackCount; ++t) {
      const TLNoteList& list = g_TLTracks[t].lists[0];
      tracks.emplace_back(list.count, list.count > 0 ? list.notes[0].parts[0].pitch : 0.0f);
    }
    return tracks;
  }
  static std::u16string Text(const char* key) {
    TCHAR text[512];
    Msg_LookupKey(key, text, 512);
    return text;
  }
};

TEST_F(TrackInsertionTest, ANewTrackGoesAtItsPositionAndBecomesCurrentAndUndoTakesItOut) {
  using TrackList = std::vector<std::pair<uint32_t, float>>;
  struct Case {
    uint32_t position;
    TrackList after;
  };
  const Case cases[] = {
      {0, {{0, 0.0f}, {1, 60.0f}, {2, 61.0f}, {3, 62.0f}}},
      {2, {{1, 60.0f}, {2, 61.0f}, {0, 0.0f}, {3, 62.0f}}},
      {3, {{1, 60.0f}, {2, 61.0f}, {3, 62.0f}, {0, 0.0f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    const std::vector<uint8_t> before = SongBytes();
    ASSERT_TRUE(TLInsertNewTrack(c.position, 0, 0, 0, 0, 3));
    EXPECT_EQ(Tracks(), c.after);
    EXPECT_EQ(g_TLCurrentTrack, static_cast<int32_t>(c.position));
    EXPECT_EQ(g_TLTracks[c.position].waveSourceTrack, 255);  // no wave source without keep-link
    EXPECT_EQ(g_TLProjectSaved, 0);
    ExpectUndoRestores(before);
    EXPECT_EQ(Tracks(), (TrackList{{1, 60.0f}, {2, 61.0f}, {3, 62.0f}}));
    g_TLCurrentTrack = 1;
  }
  EXPECT_FALSE(TLInsertNewTrack(4, 0, 0, 1, 0, 3));  // past the end
  EXPECT_EQ(g_TLTrackCount, 3u);
  EXPECT_TRUE(AlertMessages().empty());
}

// Sized to the song, the new track takes the bars and tempo of the longest track when that one
// has two barlines or more, else 30 bars at the metronome tempo; one barline is laid.
TEST_F(TrackInsertionTest, ATrackSizedToTheSongTakesTheLongestTracksBars) {
  struct Case {
    const char* what;
    uint32_t longestBars;  // barlines of track 2, 2 s apart
    int32_t metronome;
    int32_t tempo;  // the song's afterwards
    uint32_t bars;  // inserted into the new track
  };
  const Case cases[] = {
      {"the longest track's bars", 4, 90, 120, 4},
      {"a track of one barline does not count", 1, 90, 90, 30},
      {"a metronome below 30 reads as 120", 0, 20, 120, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    g_TLMetronomeTempo = c.metronome;
    TLTrack& longest = g_TLTracks[2];
    for (uint32_t b = 0; b < c.longestBars; ++b) longest.barTimes[b] = 2.0f * static_cast<float>(b + 1);
    longest.barCount = c.longestBars;
    longest.frameCount = 900;
    ASSERT_TRUE(TLInsertNewTrack(3, 1, 0, 1, 0, 3));
    const TLTrack& added = g_TLTracks[3];
    const double bar = 4.0 * 60.0 / c.tempo;
    EXPECT_EQ(g_TLSongTempo, c.tempo);
    EXPECT_NEAR(TLGetTrackDuration(3), c.bars * bar, kPeriod);
    ASSERT_EQ(added.barCount, 1u);
    EXPECT_NEAR(added.barTimes[0], bar, 1e-4);
    EXPECT_EQ(added.gridOrigin, 0.0f);
  }
}

// The song holds one track fewer through this insertion than the table holds.
TEST_F(TrackInsertionTest, TheTrackBeforeTheLastSlotIsRefusedWithItsMessage) {
  while (g_TLTrackCount < TLMaxTracks() - 2) AppendTracks(1);
  ASSERT_TRUE(TLInsertNewTrack(g_TLTrackCount, 0, 0, 1, 0, 3));
  EXPECT_TRUE(AlertMessages().empty());
  ASSERT_EQ(g_TLTrackCount, TLMaxTracks() - 1);
  EXPECT_FALSE(TLInsertNewTrack(0, 0, 0, 1, 0, 3));
  EXPECT_EQ(g_TLTrackCount, TLMaxTracks() - 1);
  EXPECT_EQ(AlertMessages(), std::vector<std::u16string>{Text("MGS_TLMaxTracksReached")});
}

// An opened file's track follows the rhythm track, an empty one when another track does, a
// recording never.
TEST_F(TrackInsertionTest, ANewTrackFollowsTheRhythmTrackByItsKind) {
  struct Case {
    int32_t kind;
    bool otherFollows;
    bool follows;
  };
  const Case cases[] = {{4, false, true}, {3, false, false}, {3, true, true}, {2, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    SetUp();
    for (uint32_t t = 0; t < 3; ++t)
      g_TLTracks[t].flags = c.otherFollows && t == 2 ? kTLTrackFlagSharedGrid : 0;
    ASSERT_TRUE(TLInsertNewTrack(1, 0, 0, 1, 0, c.kind));
    EXPECT_EQ((g_TLTracks[1].flags & kTLTrackFlagSharedGrid) != 0, c.follows);
    EXPECT_EQ(g_TLTracks[1].flags & 0x06, 0);
  }
}

// A first track made by the user names the song with a running number; an import's does not.
TEST_F(TrackInsertionTest, TheFirstTrackOfASongNamesIt) {
  struct Case {
    int32_t kind;
    std::u16string name;
  };
  const Case cases[] = {{3, u"Untitled 1"}, {2, u"Untitled 2"}, {4, u""}, {0, u""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    while (g_TLTrackCount > 0) TLRemoveTrack(0, 1);
    g_TLProjectName[0] = 0;
    ASSERT_TRUE(TLInsertNewTrack(0, 0, 0, 1, 0, c.kind));
    EXPECT_EQ(std::u16string(g_TLProjectName), c.name);
    if (!c.name.empty()) {
      EXPECT_EQ(std::u16string(g_TLDocumentNames[3]), c.name);
    }
  }
}

// The dialogs as the hooks answer them: for a first track a chooser cancelled brings the
// new-recording dialog back, beside tracks it ends the insertion; in the application a kind of -1
// asks the dialogs for an empty track (with the size flag) or a recording.
struct DialogScript {
  std::vector<int32_t> newSong;  // the answers of the new-recording dialog, in turn
  std::vector<bool> chooser;     // the answers of the instrument chooser, in turn
  std::vector<int32_t> modes;    // the modes both were run in
};
DialogScript g_dialogs;

TEST_F(TrackInsertionTest, TheDialogsRunUntilTheUserDecides) {
  struct Case {
    const char* what;
    bool emptySong;
    int32_t sizeFlag, kind;
    bool application;
    std::vector<int32_t> newSong;
    std::vector<bool> chooser;
    bool inserted;
    std::vector<int32_t> modes;
  };
  const Case cases[] = {
      {"first track: chooser cancelled, then the recording cancelled",
       true,
       0,
       3,
       false,
       {1, 0},
       {false},
       false,
       {3, 3, 3}},
      {"first track: chooser cancelled, then accepted",
       true,
       0,
       3,
       false,
       {1, 1},
       {false, true},
       true,
       {3, 3, 3, 3}},
      {"beside tracks a cancelled chooser ends it", false, 0, 3, false, {}, {false}, false, {3}},
      {"kind -1 with the size flag is an empty track", false, 1, -1, true, {}, {true}, true, {3}},
      {"kind -1 without it is a recording", false, 0, -1, true, {}, {true}, true, {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    if (c.emptySong) {
      while (g_TLTrackCount > 0) TLRemoveTrack(0, 1);
    }
    g_TLSameInstrumentAllTracks = 0;
    g_dialogs = {c.newSong, c.chooser, {}};
    g_Hooks.runNewSongDialog = [](int32_t mode, bool) {
      g_dialogs.modes.push_back(mode);
      const int32_t answer = g_dialogs.newSong.empty() ? 0 : g_dialogs.newSong.front();
      if (!g_dialogs.newSong.empty()) g_dialogs.newSong.erase(g_dialogs.newSong.begin());
      return answer;
    };
    g_Hooks.runInstrumentChooser = [](int32_t mode) {
      g_dialogs.modes.push_back(mode);
      const bool answer = !g_dialogs.chooser.empty() && g_dialogs.chooser.front();
      if (!g_dialogs.chooser.empty()) g_dialogs.chooser.erase(g_dialogs.chooser.begin());
      return answer;
    };
    g_Hooks.applicationMode = c.application ? [] { return true; } : [] { return false; };
    Str_CopyPadded(g_TLDefaultInstrument, u"Oboe", kTLNameUnits);
    const uint32_t tracks = g_TLTrackCount;
    EXPECT_EQ(TLInsertNewTrack(0, c.sizeFlag, 0, 0, 0, c.kind), c.inserted);
    EXPECT_EQ(g_TLTrackCount, tracks + (c.inserted ? 1 : 0));
    EXPECT_EQ(g_dialogs.modes, c.modes);
    if (c.inserted) {
      EXPECT_EQ(std::u16string(g_TLTracks[0].instrumentName), u"Oboe");
    }
    Hooks_ResetForTests();
  }
}

}  // namespace
