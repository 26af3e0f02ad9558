// The create-score command over small songs transcribed by the rhythm engine: a melody, two
// voices, a piano grand staff, twenty staves (which land in the 4.5 mm attempt) and a song of
// more staves than any attempt can hold; the refusals. After every creation the score is checked
// whole (one skeleton, page table, boxes, chords) and the song's notes are compared with what
// they were before.
#include "scorebuild/create_score.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio/playback.h"
#include "editing/track_editing.h"
#include "export/staff_events.h"
#include "rhythm/rhythm_recalc.h"
#include "rhythm/score_builder.h"
#include "score/score_document.h"
#include "score/score_object.h"
#include "score/score_pages.h"
#include "score/score_summary.h"
#include "scorebuild/score_build_state.h"
#include "scorebuild/score_invariants.h"
#include "song/note_analysis.h"
#include "song/note_operations.h"
#include "song/track_fixture.h"
#include "song/track_table.h"

namespace {

struct SongNote {
  float start;
  float end;
  float pitch;
};

class CreateScoreTest : public song_test::TrackStoreTest {
 protected:
  void SetUp() override {
    TrackStoreTest::SetUp();
    ResetScoreDocumentForTests();
    ResetScoreBuildForTests();
  }
  void TearDown() override {
    ResetScoreDocumentForTests();
    ResetScoreBuildForTests();
    TrackStoreTest::TearDown();
  }

  // A track of `staves` staves whose notes (list 0, with their staff numbers) lie on a 4/4 grid of
  // 2-second bars covering them, transcribed by the rhythm engine.
  static uint32_t AddTranscribedTrack(const std::u16string& instrument, const std::vector<SongNote>& notes,
                                      const std::vector<uint8_t>& staffOf = {}, uint8_t staves = 1) {
    const uint32_t t = TLAddTrack(g_TLTrackCount, staves, 1, 1, 0, 0, -1);
    TLTrack& track = g_TLTracks[t];
    std::copy(instrument.begin(), instrument.end(), track.instrumentName);
    std::copy(instrument.begin(), instrument.end(), track.name);
    track.listCount = staves;
    track.flags = 0;  // its own grid
    track.framePeriod = 0.01;
    track.timeSigNumerator = 4;
    track.timeSigDenominator = 4;
    float last = 0;
    for (size_t i = 0; i < notes.size(); ++i) {
      EXPECT_TRUE(TLAddNote(t, 0));
      TLNoteList& list = track.lists[0];
      TLNote& note = list.notes[list.count - 1];
      TLInitNote(&note, 1);
      note.chordStart = note.detectedStart = note.start = notes[i].start;
      note.chordEnd = note.detectedEnd = note.end = notes[i].end;
      note.partCount = 1;
      note.parts[0].pitch = notes[i].pitch;
      note.parts[0].frequency = static_cast<float>(440.0 * std::pow(2.0, (notes[i].pitch - 69.0) / 12.0));
      note.level = 200;
      note.chordLink = -1.0f;
      note.notationCount = -1;
      note.staff = i < staffOf.size() ? staffOf[i] : 0;
      last = std::max(last, notes[i].end);
    }
    track.gridOrigin = 0.0f;
    track.barCount = static_cast<uint32_t>(std::ceil(last / 2.0f - 0.01f));
    for (uint32_t b = 0; b < track.barCount; ++b) track.barTimes[b] = 2.0f * static_cast<float>(b + 1);
    track.frameCount = static_cast<uint32_t>((last + 1.0f) / 0.01f);
    g_TLCurrentTrack = static_cast<int32_t>(t);
    TLResetScoreBuilder();
    TLSortTrackNotes(0, static_cast<int32_t>(t), 1, 0, 0, 0);
    RecalcRhythmFromBarIndex(0, 0x200, 0);
    return t;
  }

  // `count` quarter notes at 120 beats a minute walking a scale from `base`.
  static std::vector<SongNote> Quarters(int count, float base, float from = 0.0f) {
    static const float kSteps[] = {0, 2, 4, 5, 7, 9, 11, 12};
    std::vector<SongNote> notes;
    for (int i = 0; i < count; ++i) {
      const float start = from + 0.5f * static_cast<float>(i);
      notes.push_back({start, start + 0.5f, base + kSteps[i % 8]});
    }
    return notes;
  }

  // Start, end and pitch of every note of every track.
  static std::vector<std::vector<float>> NoteSnapshot() {
    std::vector<std::vector<float>> snapshot;
    for (uint32_t t = 0; t < g_TLTrackCount; ++t) {
      const TLNoteList& list = g_TLTracks[t].lists[0];
      for (uint32_t i = 0; i < list.count; ++i)
        snapshot.push_back(
            {static_cast<float>(t), list.notes[i].start, list.notes[i].end, list.notes[i].parts[0].pitch});
    }
    return snapshot;
  }

  // Creates the score and checks it whole; the song's notes must come back as they were.
  CreateScoreResult Create() {
    const auto before = NoteSnapshot();
    const CreateScoreResult result = CreateScoreFromTracks(false);
    for (const std::string& problem : CheckCreatedScore()) ADD_FAILURE() << problem;
    EXPECT_EQ(NoteSnapshot(), before);
    EXPECT_EQ(g_TLMergedNoteLists, 0);
    EXPECT_EQ(g_ScoreFromTracks, 0);
    return result;
  }

  static ScoreFileSummary Summary() {
    ScoreFileSummary s;
    s.staves = g_StaffCount > 0 ? g_StaffCount - 1 : 0;
    s.pages = g_ScorePageCount;
    s.bars = g_StaffCount > 1 ? CountBarNumber(1, g_ScoreDocument.staves[1].length - 1) - 1 : 0;
    return s;
  }

  // Note heads per staff, as the score walker reads them.
  static std::vector<int> WalkedNotesPerStaff() {
    const ScoreWalkSummary walk = WalkScoreDocument();
    EXPECT_TRUE(walk.walked) << walk.failure;
    std::vector<int> notes;
    for (const StaffWalkSummary& staff : walk.staves) notes.push_back(staff.notes);
    return notes;
  }
  static int WalkedNotes() {
    int notes = 0;
    for (int n : WalkedNotesPerStaff()) notes += n;
    return notes;
  }
};

TEST_F(CreateScoreTest, MelodyBecomesOnePageOfEightBars) {
  AddTranscribedTrack(u"Flute", Quarters(32, 72));
  const CreateScoreResult result = Create();
  ASSERT_EQ(result.outcome, CreateScoreOutcome::kCreated) << result.message;
  EXPECT_EQ(result.attempt, 0);
  EXPECT_DOUBLE_EQ(result.staffHeight, 6.0);
  const ScoreFileSummary s = Summary();
  EXPECT_EQ(s.staves, 1);
  EXPECT_EQ(s.pages, 1);
  EXPECT_EQ(s.bars, 8);
  EXPECT_EQ(WalkedNotes(), 32);
  EXPECT_EQ(g_ScoreCurrentPage, 1);
}

// Two voices of one staff: a line of quarters above a line of half notes.
TEST_F(CreateScoreTest, TwoVoicesShareAStaff) {
  std::vector<SongNote> notes = Quarters(16, 72);
  for (int i = 0; i < 8; ++i) notes.push_back({1.0f * i, 1.0f * i + 1.0f, 60.0f - (i % 2) * 3});
  std::stable_sort(notes.begin(), notes.end(),
                   [](const SongNote& a, const SongNote& b) { return a.start < b.start; });
  const uint32_t t = AddTranscribedTrack(u"Flute", notes);
  const CreateScoreResult result = Create();
  ASSERT_EQ(result.outcome, CreateScoreOutcome::kCreated) << result.message;
  EXPECT_GE(StaffVoiceCount[t][0], 1);
  const ScoreFileSummary s = Summary();
  EXPECT_EQ(s.staves, 1);
  EXPECT_EQ(s.pages, 1);
  EXPECT_EQ(s.bars, 4);
  EXPECT_EQ(WalkedNotes(), 24);
}

// A piano track of two staves: the right hand's quarters on the upper staff, the left hand's
// half notes on the lower one.
TEST_F(CreateScoreTest, PianoGrandStaff) {
  std::vector<SongNote> notes;
  std::vector<uint8_t> staffOf;
  for (int i = 0; i < 16; ++i) {
    notes.push_back(Quarters(16, 72)[static_cast<size_t>(i)]);
    staffOf.push_back(0);
    if (i % 2 == 0) {
      notes.push_back({0.5f * i, 0.5f * i + 1.0f, 48.0f + (i / 2) % 4});
      staffOf.push_back(1);
    }
  }
  AddTranscribedTrack(u"Acoustic Grand Piano", notes, staffOf, 2);
  const CreateScoreResult result = Create();
  ASSERT_EQ(result.outcome, CreateScoreOutcome::kCreated) << result.message;
  const ScoreFileSummary s = Summary();
  EXPECT_EQ(s.staves, 2);
  EXPECT_EQ(s.pages, 1);
  EXPECT_EQ(s.bars, 4);
}

// The hands on their own staves: with the note lists merged, each staff's walk takes only the notes
// of its staff from list 0.
TEST_F(CreateScoreTest, PianoHandsOnTheirStaves) {
  std::vector<SongNote> notes;
  std::vector<uint8_t> staffOf;
  for (int i = 0; i < 16; ++i) {
    notes.push_back(Quarters(16, 72)[static_cast<size_t>(i)]);
    staffOf.push_back(0);
    if (i % 2 == 0) {
      notes.push_back({0.5f * i, 0.5f * i + 1.0f, 48.0f + (i / 2) % 4});
      staffOf.push_back(1);
    }
  }
  AddTranscribedTrack(u"Acoustic Grand Piano", notes, staffOf, 2);
  ASSERT_EQ(Create().outcome, CreateScoreOutcome::kCreated);
  EXPECT_EQ(WalkedNotesPerStaff(), (std::vector<int>{16, 8}));
}

// Twenty staves need 278.4 mm at 6 mm but fit at 4.5 mm.
TEST_F(CreateScoreTest, TwentyStavesLandInTheSecondAttempt) {
  for (int t = 0; t < 20; ++t)
    AddTranscribedTrack(u"Violin", Quarters(16, 60.0f + static_cast<float>(t % 12)));
  g_TLCurrentTrack = 0;
  const CreateScoreResult result = Create();
  ASSERT_EQ(result.outcome, CreateScoreOutcome::kCreated) << result.message;
  EXPECT_EQ(result.attempt, 1);
  EXPECT_DOUBLE_EQ(result.staffHeight, 4.5);
  EXPECT_EQ(g_ScoreDocument.staffHeight, 45);
  const ScoreFileSummary s = Summary();
  EXPECT_EQ(s.staves, 20);
  EXPECT_EQ(s.pages, 1);
  EXPECT_EQ(s.bars, 4);
  EXPECT_EQ(WalkedNotes(), 20 * 16);
}

// Forty-eight staves do not fit even at 2.53125 mm: the user is told and no score is made.
TEST_F(CreateScoreTest, MusicThatFitsNoAttempt) {
  for (int t = 0; t < 24; ++t) {
    std::vector<SongNote> notes = {{0.0f, 2.0f, 48.0f}};
    std::vector<uint8_t> staves = {1};
    for (const SongNote& n : Quarters(4, 72)) notes.push_back(n), staves.push_back(0);
    AddTranscribedTrack(u"Acoustic Grand Piano", notes, staves, 2);
  }
  const CreateScoreResult result = Create();
  EXPECT_EQ(result.outcome, CreateScoreOutcome::kFitsNothing);
  EXPECT_EQ(g_ScorePageCount, 0);
  const auto alerts = AlertMessages();
  ASSERT_FALSE(alerts.empty());
  EXPECT_EQ(alerts.back(), kScoreFitsNothingText);
}

// A track opened from audio holds, under its melody, a weak note that a louder neighbour masks
// (rating 255): the score made from the analysed tracks leaves it out, and the track keeps its
// level filter after it becomes a notation track.
TEST_F(CreateScoreTest, NotesHiddenByTheLevelFilterStayOutOfTheScoreOfAnAudioTrack) {
  std::vector<SongNote> notes = Quarters(16, 72);
  notes.push_back({1.0f, 1.5f, 60.0f});
  const uint32_t t = AddTranscribedTrack(u"Flute", notes);
  TLNoteList& list = g_TLTracks[t].lists[0];
  for (uint32_t i = 0; i < list.count; ++i)
    list.notes[i].level = list.notes[i].parts[0].pitch < 70.0f ? 255 : 0;
  g_TLTracks[t].flags |= kTLTrackFlagSequence;
  g_TLNoteLevelThreshold = 130.0f;
  const CreateScoreResult result = CreateScoreFromAnalysedTracks();
  ASSERT_EQ(result.outcome, CreateScoreOutcome::kCreated) << result.message;
  EXPECT_NE(g_TLTracks[t].flags & kTLTrackFlagFilterOn, 0);
  EXPECT_EQ(g_TLTracks[t].flags & kTLTrackFlagSequence, 0);
  EXPECT_EQ(WalkedNotes(), 16);
}

TEST_F(CreateScoreTest, Refusals) {
  const uint32_t t = AddTranscribedTrack(u"Flute", Quarters(8, 72));
  g_TLTracks[t].flags |= kTLTrackFlagSequence;
  EXPECT_EQ(Create().outcome, CreateScoreOutcome::kNoNotation);
  g_TLTracks[t].flags &= static_cast<uint8_t>(~kTLTrackFlagSequence);
  g_TLRecording = 1;
  EXPECT_EQ(Create().outcome, CreateScoreOutcome::kCapturing);
  g_TLRecording = 0;
  g_TLOpeningWave = 1;
  EXPECT_EQ(Create().outcome, CreateScoreOutcome::kOpening);
  g_TLOpeningWave = 0;
  EXPECT_EQ(g_ScorePageCount, 0);
}

}  // namespace
