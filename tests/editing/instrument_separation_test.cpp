// Separating a track's notes into one track per instrument: the notes of each recognised
// instrument move into that instrument's track (found or added), the rest stay; the refusals
// and the question before a separation with few instruments assigned by hand; a full song keeps
// the notes it has no track for; undo gives back the song.
#include "editing/instrument_separation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "editing/note_edit_fixture.h"
#include "host/ui.h"
#include "platform/messages/message_tables.h"
#include "platform/text/text.h"
#include "song/instrument_models.h"
#include "song/note_analysis.h"
#include "song/project_file.h"
#include "song/rip_list.h"
#include "song/song_globals.h"
#include "song/track_editing.h"
#include "song/track_table.h"
#include "song/track_types.h"

namespace {

using editing_test::NoteEditTest;

class InstrumentSeparationTest : public NoteEditTest {
 protected:
  // Track 0: five notes (pitches 60..64) of the instruments early, late, early, none and late,
  // where early comes before late in the instrument order.
  void SetUp() override {
    NoteEditTest::SetUp();
    early_ = late_ = 0;
    for (uint16_t id = 1; id < 512; ++id) {
      const int32_t order = TLInstrumentOrderIndex(id);
      if (order >= 0 && (early_ == 0 || order < TLInstrumentOrderIndex(early_))) early_ = id;
      if (order >= 0 && (late_ == 0 || order > TLInstrumentOrderIndex(late_))) late_ = id;
    }
    ASSERT_NE(early_, late_);
    const uint16_t ids[] = {early_, late_, early_, kTLNoInstrument, late_};
    for (int n = 0; n < 5; ++n) {
      TLNote& note = AddAnalysedNote(0.4f * static_cast<float>(n), 30, 60.0f + static_cast<float>(n));
      note.parts[0].analysis->instruments[0].instrumentId = ids[n];
    }
    g_TLInstrumentAssignments = 2;  // enough assigned by hand: no question
  }
  // The pitches of each track's notes, in track order.
  static std::vector<std::vector<float>> Pitches() {
    std::vector<std::vector<float>> tracks;
    for (uint32_t t = 0; t < g_TLTrackCount; ++t) {
      std::vector<float> pitches;
      const TLNoteList& list = g_TLTracks[t].lists[0];
      for (uint32_t n = 0; n < list.count; ++n) pitches.push_back(list.notes[n].parts[0].pitch);
      tracks.push_back(pitches);
    }
    return tracks;
  }
  // A message's text as its alert shows it: before its informative part.
  static std::u16string Text(const char* key) {
    TCHAR text[1024];
    Msg_LookupKey(key, text, 1024);
    const std::u16string whole = text;
    return whole.substr(0, whole.find(u"\n\n"));
  }
  uint16_t early_ = 0;
  uint16_t late_ = 0;
};

TEST_F(InstrumentSeparationTest, EachInstrumentsNotesMoveToItsTrackAndUndoBringsThemBack) {
  const std::vector<uint8_t> before = SongBytes();
  TLSeparateInstruments();
  // The new tracks take their places by instrument order: early's before late's, both before the
  // source, which has no instrument of its own and stays current.
  using Pitches3 = std::vector<std::vector<float>>;
  ASSERT_EQ(Pitches(), (Pitches3{{60.0f, 62.0f}, {61.0f, 64.0f}, {63.0f}}));
  EXPECT_EQ(FindTrackByInstrumentId(early_), 0);
  EXPECT_EQ(FindTrackByInstrumentId(late_), 1);
  for (uint32_t t = 0; t < 2; ++t) {
    const TLNoteList& list = g_TLTracks[t].lists[0];
    for (uint32_t n = 0; n < list.count; ++n) {
      ASSERT_NE(list.notes[n].parts[0].analysis, nullptr);
      EXPECT_EQ(list.notes[n].parts[0].analysis->instruments[0].instrumentId,
                static_cast<uint16_t>(g_TLTracks[t].separatedInstrument));
      EXPECT_EQ(list.notes[n].parts[0].analysis->endFrame - list.notes[n].parts[0].analysis->firstFrame, 30);
    }
  }
  EXPECT_EQ(g_TLCurrentTrack, 2);
  EXPECT_EQ(g_TLProjectSaved, 0);
  EXPECT_TRUE(AlertMessages().empty());
  ExpectUndoRestores(before);
  EXPECT_EQ(Pitches(), (Pitches3{{60.0f, 61.0f, 62.0f, 63.0f, 64.0f}}));

  // A track that exists for an instrument takes its notes; a second run finds nothing to move.
  TLSeparateInstruments();
  const auto separated = Pitches();
  TLSeparateInstruments();
  EXPECT_EQ(Pitches(), separated);
}

// The tracks added for the instruments share their source's time base, sample rate included:
// the project saved after the separation opens again with every track at the recording's rate.
TEST_F(InstrumentSeparationTest, AddedTracksKeepTheSourcesAudioFormatThroughASave) {
  const TLWaveFormat recorded{1, 2, 44100, 88200, 2, 16, 0, {0, 0}};
  TLSetTrackWaveFormat(0, recorded);
  TLSeparateInstruments();
  ASSERT_EQ(g_TLTrackCount, 3u);
  const auto expectRecorded = [&recorded](const char* when) {
    SCOPED_TRACE(when);
    for (uint32_t t = 0; t < g_TLTrackCount; ++t) {
      SCOPED_TRACE(t);
      EXPECT_EQ(std::memcmp(&g_TLTracks[t].waveFormat, &recorded, sizeof recorded), 0);
      EXPECT_EQ(g_TLTracks[t].waveFormat.sampleRate, 44100u);
      EXPECT_EQ(g_TLTracks[t].frameLength, 256u);
    }
  };
  expectRecorded("separated");
  const std::u16string path = Str_Utf8ToUtf16(File("separated.qtl").string());
  ASSERT_TRUE(TLSaveProject(path.c_str(), false, false, false, -1));
  TLResetSongForTests();
  ASSERT_EQ(TLOpenProject(path.c_str(), false, false, false, -1), 0);
  ASSERT_EQ(g_TLTrackCount, 3u);
  expectRecorded("opened again");
  EXPECT_EQ(Pitches(), (std::vector<std::vector<float>>{{60.0f, 62.0f}, {61.0f, 64.0f}, {63.0f}}));
}

TEST_F(InstrumentSeparationTest, NothingToSeparateIsReported) {
  struct Case {
    const char* what;
    void (*prepare)();
    const char* key;
  };
  const Case cases[] = {
      {"no notes",
       [] {
         while (g_TLTracks[0].lists[0].count > 0) TLDeleteNote(0, 0, 0);
       },
       "MGS_TLnonotestosep"},
      {"every note filtered out",
       [] {
         for (uint32_t n = 0; n < g_TLTracks[0].lists[0].count; ++n)
           g_TLTracks[0].lists[0].notes[n].level = 255;
         g_TLTracks[0].flags = kTLTrackFlagFilterOn;  // the level filter applies
         g_TLNoteLevelThreshold = 0.0f;
       },
       "MGS_TLnonotestosep"},
      {"no note with an instrument",
       [] {
         for (uint32_t n = 0; n < g_TLTracks[0].lists[0].count; ++n)
           g_TLTracks[0].lists[0].notes[n].parts[0].analysis->instruments[0].instrumentId = kTLNoInstrument;
       },
       "MGS_TLnoinststosep"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    c.prepare();
    const uint32_t notes = g_TLTracks[0].lists[0].count;
    TLSeparateInstruments();
    EXPECT_EQ(g_TLTrackCount, 1u);
    EXPECT_EQ(g_TLTracks[0].lists[0].count, notes);
    EXPECT_EQ(AlertMessages(), std::vector<std::u16string>{Text(c.key)});
    EXPECT_FALSE(TLCanUndo());
  }
}

// With fewer than two notes given an instrument by hand the user is asked first; Cancel stops,
// and once the user went on the question is not asked again.
TEST_F(InstrumentSeparationTest, FewInstrumentsAssignedByHandAskFirst) {
  struct Case {
    const char16_t* answer;
    uint32_t tracks;
  };
  const Case cases[] = {{u"Cancel", 1}, {u"Yes", 3}, {u"No", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.answer, c.answer + std::char_traits<char16_t>::length(c.answer)));
    SetUp();
    g_TLInstrumentAssignments = 0;
    host::ui::Headless_QueueAnswerByTitle(c.answer);
    TLSeparateInstruments();
    EXPECT_EQ(g_TLTrackCount, c.tracks);
    EXPECT_EQ(AlertMessages(), std::vector<std::u16string>{Text("MGS_TLassigninstruments")});
    EXPECT_EQ(g_TLInstrumentAssignments >= 2, c.tracks > 1);
  }
}

// With the table full the notes of an instrument without a track stay, with one message; those of
// an instrument that has a track still move.
TEST_F(InstrumentSeparationTest, AFullSongKeepsTheNotesItHasNoTrackFor) {
  ASSERT_EQ(TLInsertTrackForInstrument(early_), 0);  // before the source in the order
  ASSERT_EQ(g_TLCurrentTrack, 1);
  while (g_TLTrackCount < TLMaxTracks()) AppendTracks(1);
  TLSeparateInstruments();
  EXPECT_EQ(Pitches()[0], (std::vector<float>{60.0f, 62.0f}));
  EXPECT_EQ(Pitches()[1], (std::vector<float>{61.0f, 63.0f, 64.0f}));
  EXPECT_EQ(AlertMessages(), std::vector<std::u16string>{Text("MGS_TLMaxTracksReached")});
}

// The project's rip in the sidebar reads "unread" for a song of one recorded track and "read"
// once the song holds note tracks; an undo that brings back the recorded track alone brings back
// "unread" with it.
TEST_F(InstrumentSeparationTest, UndoGivesTheProjectsRipTheReadStateOfTheSongItBringsBack) {
  g_TLTracks[0].flags |= kTLTrackFlagSequence;
  const std::u16string path = Str_Utf8ToUtf16(File("recorded.qtl").string());
  ASSERT_TRUE(TLSaveProject(path.c_str(), false, false, false, -1));
  TLResetSongForTests();
  ASSERT_EQ(TLOpenProject(path.c_str(), false, false, false, -1), 0);
  const auto ripState = [] {
    for (int32_t r = 0; r < g_TLRipCount; ++r) {
      if (g_TLRips[r].id == g_CurrentProjectRipId) return g_TLRips[r].state;
    }
    return uint8_t{255};
  };
  ASSERT_NE(g_CurrentProjectRipId, 0);
  EXPECT_EQ(ripState(), kTLRipUnread);
  TLSeparateInstruments();
  ASSERT_EQ(g_TLTrackCount, 3u);
  EXPECT_EQ(ripState(), kTLRipRead);
  ASSERT_TRUE(TLCanUndo());
  TLUndo();
  ASSERT_EQ(g_TLTrackCount, 1u);
  EXPECT_EQ(ripState(), kTLRipUnread);
  TLRedo();
  ASSERT_EQ(g_TLTrackCount, 3u);
  EXPECT_EQ(ripState(), kTLRipRead);
}

}  // namespace
