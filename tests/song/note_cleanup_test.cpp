// The clean-up pass, the trimming of quiet note tails, decibels of amplitudes and note similarity.
#include "song/note_cleanup.h"

#include <gtest/gtest.h>

#include <vector>

#include "analysis/notes/note_purification.h"
#include "analysis_fixtures.h"
#include "song/song_globals.h"

namespace song_test {
namespace {

// Places notes with chosen frame levels on the first list of track 0, runs the trimming, clean-up
// or matching functions on them, and reads the notes back from the list. AddNoteWithLevels ties
// each note's times to its analysis frames, so that a trimmed frame count can be compared with the
// new end times. The matching test sets its chord times by hand, because the scores compare those
// with each other or with a group's times. Notes are looked up again after a pass over the whole
// track.
class NoteCleanupTest : public AnalysedTrackTest {};

// Full scale is 32767, and a tenth of it is -20 dB. Zero and negative amplitudes have no logarithm
// and get the floor of -193 exactly, hence their tolerance of 0.
TEST_F(NoteCleanupTest, AmplitudeToDecibels) {
  struct Case {
    float amplitude;
    float db;
    float tolerance;
  };
  const Case cases[] = {
      {32767.0f, 0.0f, 1e-6f}, {16384.0f, -6.0206f, 1e-3f}, {3276.7f, -20.0f, 1e-4f},
      {0.0f, -193.0f, 0.0f},   {-5.0f, -193.0f, 0.0f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(TLAmplitudeToDb(c.amplitude), c.db, c.tolerance) << c.amplitude;
  }
}

// A note from frame 16 whose levels are `levels` frame by frame (200 Hz, so the minimum length
// is 13 frames of 1/128 s).
uint32_t AddNoteWithLevels(const std::vector<uint16_t>& levels, uint16_t flags = 0) {
  TLNoteAnalysis* a = MakeSteadyAnalysis(static_cast<int>(levels.size()), 2, 200.0f, 0, flags);
  for (size_t f = 0; f < levels.size(); ++f) SetFrameLevel(a, static_cast<int>(f), levels[f]);
  // The count before adding is the index of the new note. The array pointer is read only after
  // TLAddNote, so the lookup still holds if adding moved the array.
  const int32_t before = static_cast<int32_t>(g_TLTracks[0].lists[0].count);
  TLNoteList& list = g_TLTracks[0].lists[0];
  EXPECT_TRUE(TLAddNote(0, 0));
  TLNote& note = list.notes[before];
  TLInitNote(&note, 0);
  // Frame 16 is 0.125 s, and a note of 40 frames ends at 56 / 128 = 0.4375 s.
  note.start = static_cast<float>(16 * kTestFramePeriod);
  note.end = static_cast<float>((16 + levels.size()) * kTestFramePeriod);
  note.chordStart = note.start;
  note.chordEnd = note.end;
  note.detectedStart = note.start;
  note.detectedEnd = note.end;
  note.chordLink = -1.0f;
  note.partCount = 1;
  note.parts[0].analysis = a;
  return static_cast<uint32_t>(before);
}

// Expands runs of (frame count, level), so {20, 10000}, {20, 1000} gives 40 levels, one per frame.
std::vector<uint16_t> Levels(std::initializer_list<std::pair<int, uint16_t>> runs) {
  std::vector<uint16_t> levels;
  for (const auto& [count, level] : runs) levels.insert(levels.end(), count, level);
  return levels;
}

// Five decibels below 10000 is about 5623, so a tail at 6000 stays and one at 1000 goes. In the
// fifth row the opening 30000 would put the limit near 16870 and cut the rest, so the peak must
// come from later frames. A note shorter than the 13-frame minimum is not cut at all.
TEST_F(NoteCleanupTest, QuietTailsAreCutFiveDecibelsBelowTheOpeningPeak) {
  struct Case {
    const char* name;
    std::vector<uint16_t> levels;
    int framesLeft;
  };
  const Case cases[] = {
      {"long quiet tail cut after the last loud frame", Levels({{20, 10000}, {20, 1000}}), 20},
      {"tail within 5 dB kept", Levels({{20, 10000}, {20, 6000}}), 40},
      {"never below the minimum length", Levels({{8, 10000}, {32, 100}}), 13},
      {"three frames kept whole", Levels({{1, 10000}, {2, 10}}), 3},
      {"the peak is taken after the opening frames", Levels({{6, 30000}, {34, 6000}}), 40},
      {"a silent note is left alone", Levels({{40, 0}}), 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Gives every row an empty song and a fresh track, so that notes of earlier rows do not stay
    // in the list.
    TLResetSongForTests();
    SetUp();
    const uint32_t index = AddNoteWithLevels(c.levels);
    const float start = NoteAt(0, index).start;
    TLTrimNoteEnd(static_cast<int32_t>(index));
    const TLNote& note = NoteAt(0, index);
    EXPECT_EQ(note.parts[0].analysis->endFrame - note.parts[0].analysis->firstFrame, c.framesLeft);
    // All three end times must follow the frames that are left: 20 frames from 0.125 s end at
    // 0.28125 s.
    const auto end = static_cast<float>(start + c.framesLeft * kTestFramePeriod);
    EXPECT_FLOAT_EQ(note.end, end);
    EXPECT_FLOAT_EQ(note.chordEnd, end);
    EXPECT_FLOAT_EQ(note.detectedEnd, end);
    EXPECT_FLOAT_EQ(note.start, start);
  }
  // A note without analysis, or outside the list, is left alone.
  AddNote(0, 3.0f, 4.0f, 0);
  TLTrimNoteEnd(static_cast<int32_t>(NoteCount() - 1));
  TLTrimNoteEnd(500);
  EXPECT_FLOAT_EQ(NoteAt(0, NoteCount() - 1).end, 4.0f);
}

TEST_F(NoteCleanupTest, TrimNoteEndsSkipsPercussiveNotes) {
  const std::vector<uint16_t> levels = Levels({{20, 10000}, {20, 1000}});
  AddNoteWithLevels(levels);
  AddNoteWithLevels(levels, kTLAnalysisPercussive);
  TLTrimNoteEnds();
  ASSERT_EQ(NoteCount(), 2u);
  std::vector<int> frames;
  for (uint32_t i = 0; i < 2; ++i) {
    const TLNoteAnalysis* a = NoteAt(0, i).parts[0].analysis;
    frames.push_back(a->endFrame - a->firstFrame);
  }
  // Both notes start at the same time, so the check does not depend on their order in the list.
  std::sort(frames.begin(), frames.end());
  EXPECT_EQ(frames, (std::vector<int>{20, 40}));
}

TEST_F(NoteCleanupTest, PurifyAudioTidiesTheCurrentTrack) {
  const uint32_t index = AddNoteWithLevels(Levels({{20, 10000}, {20, 1000}}));
  TLNote& before = NoteAt(0, index);
  before.flags = 0x01;
  // Cleared so that the 200 Hz and the pitch 69 + 12 * log2(200 / 440) = 55.35 read below can only
  // have been computed by the pass.
  before.parts[0].frequency = 0.0f;
  before.parts[0].analysis->detectedFundamental[3] = 0.0f;

  EXPECT_TRUE(TLPurifyAudio());

  const TLNote& note = NoteAt(0, 0);
  EXPECT_NEAR(note.parts[0].frequency, 200.0f, 0.01f);  // summary refreshed
  EXPECT_NEAR(note.parts[0].pitch, 55.35f, 0.01f);
  EXPECT_EQ(note.parts[0].analysis->detectedFundamental[3], 200.0f);  // pre-edit series kept
  EXPECT_EQ(note.parts[0].analysis->endFrame, 20);                    // tail trimmed
  EXPECT_EQ(note.flags & 0x01, 0x01);                                 // levels computed again
  EXPECT_LT(g_TLTracks[0].frameCount, 4096u);                         // frame count fitted to the notes
}

TEST_F(NoteCleanupTest, NoteSimilarity) {
  AddNote(0, 1.0f, 2.0f, 0);
  AddNote(0, 1.05f, 2.5f, 0);
  for (uint32_t i = 0; i < 2; ++i) {
    NoteAt(0, i).chordStart = NoteAt(0, i).start;
    NoteAt(0, i).chordEnd = NoteAt(0, i).end;
  }
  // Starts from values no pair here produces, so the scoring must overwrite the record and not add
  // to it.
  NoteMatchScore score{9, 9, 9.0f};
  // The starts differ by 0.05, within the strong limit of 0.1; the ends differ by 0.5, within the
  // weak limit of 0.6 only. Strong matches count as weak too, which gives 1 and 2, and the
  // distance is the sum 0.55.
  TLScoreNotePair(&score, -1, 0.1f, 0.6f, 0, 1);
  EXPECT_EQ(score.strong, 1);
  EXPECT_EQ(score.weak, 2);
  EXPECT_NEAR(score.distance, 0.55f, 1e-5f);

  const NoteChordGroupTimes group{1.2f, 2.8f};
  // The end difference of 0.8 counts as a weak match because its weighted value, 0.2, is what
  // meets the 0.6 limit.
  TLScoreNoteAgainstGroup(&score, -1, 0.1f, 0.6f, &group, 0);
  EXPECT_EQ(score.strong, 0);
  EXPECT_EQ(score.weak, 2);
  EXPECT_NEAR(score.distance, 0.4f, 1e-5f);  // 0.2 + 0.8 x 0.25

  TLScoreNotePair(&score, -1, 0.1f, 0.6f, 0, 7);  // no note 7: an empty score
  EXPECT_EQ(score.strong, 0);
  EXPECT_EQ(score.weak, 0);
  EXPECT_EQ(score.distance, 0.0f);

  struct Case {
    NoteMatchScore a;
    NoteMatchScore b;
    bool aBetter;
  };
  // Strong and weak counts go before distance, where the smaller value wins. Equal scores are not
  // better, so a tie keeps the match found first if a caller replaces only on true.
  const Case cases[] = {
      {{2, 2, 0.1f}, {2, 2, 0.3f}, true},  {{2, 2, 0.3f}, {2, 2, 0.1f}, false},
      {{1, 2, 0.0f}, {2, 2, 5.0f}, false}, {{2, 3, 9.0f}, {2, 2, 0.0f}, true},
      {{2, 2, 0.3f}, {2, 2, 0.3f}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsBetterNoteMatch(c.a, c.b), c.aBetter) << c.a.strong << "," << c.a.weak << "," << c.a.distance;
  }
}

}  // namespace
}  // namespace song_test
