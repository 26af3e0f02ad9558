// Joining notes: the kept note takes in the others' pitch curves, pan and harmonic components
// (joined into one component where their phases continue each other, else into new slots),
// covers the time up to the latest end with continuous phases, and undo gives back the song.
#include "editing/join_notes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "editing/note_edit_fixture.h"
#include "song/harmonic_math.h"
#include "song/note_analysis.h"

namespace {

using editing_test::NoteEditTest;

constexpr double kTwoPi = 6.283185307179586;

class JoinNotesTest : public NoteEditTest {
 protected:
  // A note of `frames` frames at `start` (stretched by `stretch`) with two harmonics of one
  // component each at the given frequencies, amplitudes and pan, every phase word 0.
  static TLNote& AddJoinNote(float start, int32_t frames, float fundamentalHz, float partial2Hz,
                             uint16_t amp1, uint16_t amp2, int16_t pan, double stretch = 1.0) {
    TLNote& note = AddAnalysedNote(start, frames, 57.0f, 2);
    note.end = note.chordEnd = start + static_cast<float>(frames * kPeriod * stretch);
    TLNoteAnalysis* a = note.parts[0].analysis;
    for (int32_t f = 0; f < frames; ++f) {
      a->fundamental[f] = a->detectedFundamental[f] = fundamentalHz;
      a->pan[f] = pan;
      a->harmonics[0]->frequencies[f] = 220.0f;
      a->harmonics[1]->frequencies[f] = partial2Hz;
      a->harmonics[0]->amplitudes[f] = amp1;
      a->harmonics[1]->amplitudes[f] = amp2;
      a->harmonics[0]->phases[f] = a->harmonics[1]->phases[f] = 0;
    }
    return note;
  }
  // Two notes 0.2 s apart, the second with its own stretch and fundamental.
  static void AddTwoNotesApart(double secondStretch = 1.0, float secondFundamental = 220.0f) {
    AddJoinNote(0.0f, 30, 220.0f, 440.0f, 1000, 500, 0);
    AddJoinNote(0.5f, 30, secondFundamental, 440.0f, 1000, 500, 0, secondStretch);
  }
  // Joins a note of `firstFrames` at 0 with one of `secondFrames` at `secondStart`, both steady at
  // 220 Hz with their partial at 440 Hz; the joined note's analysis (null when the join failed).
  static const TLNoteAnalysis* JoinTwo(int32_t firstFrames, float secondStart, int32_t secondFrames,
                                       int16_t pan) {
    AddJoinNote(0.0f, firstFrames, 220.0f, 440.0f, 1000, 500, pan);
    AddJoinNote(secondStart, secondFrames, 220.0f, 440.0f, 1000, 500, pan);
    Select({0, 1});
    TLJoinSelectedNotes();
    return g_TLTracks[0].lists[0].count == 1 ? Analysis(0) : nullptr;
  }
  static uint16_t Amp(const TLNoteAnalysis* a, int32_t h, int32_t c, int32_t f) {
    return a->harmonics[h]->amplitudes[c * (a->endFrame - a->firstFrame) + f];
  }
  static float Freq(const TLNoteAnalysis* a, int32_t h, int32_t c, int32_t f) {
    return a->harmonics[h]->frequencies[c * (a->endFrame - a->firstFrame) + f];
  }
  static float LeftPhase(const TLNoteAnalysis* a, int32_t h, int32_t f) {
    float left = 0.0f;
    float right = 0.0f;
    TLUnpackPhasePair(a->harmonics[h]->phases[f], &left, &right);
    return left;
  }
};

// A at 0.0-0.3 s and B at 0.2-0.5 s: B's 220 Hz partial continues A's and adds into its
// component; B's 500 Hz partial is unrelated to A's 440 Hz one and takes a new slot.
TEST_F(JoinNotesTest, ContinuousPartialsAddUpAndUnrelatedOnesTakeNewSlots) {
  AddJoinNote(0.0f, 30, 220.0f, 440.0f, 1000, 500, 1000);
  AddJoinNote(0.2f, 30, 230.0f, 500.0f, 600, 300, -2000);
  Select({0, 1});
  const std::vector<uint8_t> before = SongBytes();

  TLJoinSelectedNotes();
  ASSERT_EQ(g_TLTracks[0].lists[0].count, 1u);
  const TLNote& joined = Note(0);
  EXPECT_FLOAT_EQ(joined.end, 0.5f);
  EXPECT_FLOAT_EQ(joined.chordEnd, 0.5f);
  EXPECT_NEAR(joined.detectedEnd, 0.5f, 1e-6);
  const TLNoteAnalysis* a = Analysis(0);
  ASSERT_EQ(a->endFrame - a->firstFrame, 50);
  EXPECT_EQ(a->componentCounts[0], 1);
  ASSERT_EQ(a->componentCounts[1], 2);
  struct Frame {
    int32_t frame;
    uint16_t amp1;
    uint16_t amp2Slot0;
    float freq2Slot0;
    uint16_t amp2Slot1;
    float fundamental;
    int16_t pan;
  };
  // In the overlap the pitch and pan are the energy-weighted means (weights 1500 and 900).
  const Frame frames[] = {
      {5, 1000, 500, 440.0f, 0, 220.0f, 1000},
      {25, 1600, 500, 440.0f, 300, (1500 * 220.0f + 900 * 230.0f) / 2400, -125},
      {45, 600, 300, 500.0f, 0, 230.0f, -2000},
  };
  for (const Frame& f : frames) {
    SCOPED_TRACE(f.frame);
    EXPECT_EQ(Amp(a, 0, 0, f.frame), f.amp1);
    EXPECT_NEAR(Freq(a, 0, 0, f.frame), 220.0f, 1e-3);
    EXPECT_EQ(Amp(a, 1, 0, f.frame), f.amp2Slot0);
    EXPECT_NEAR(Freq(a, 1, 0, f.frame), f.freq2Slot0, 1e-3);
    EXPECT_EQ(Amp(a, 1, 1, f.frame), f.amp2Slot1);
    EXPECT_NEAR(a->fundamental[f.frame], f.fundamental, 1e-3);
    EXPECT_EQ(a->pan[f.frame], f.pan);
  }
  EXPECT_NEAR(Freq(a, 1, 1, 25), 500.0f, 1e-3);
  ExpectUndoRestores(before);
}

// The frames between the notes that no note covers continue the frame before them: the same
// pitch and pan, every component at its frequency with its phases advancing by 2 pi f p.
TEST_F(JoinNotesTest, UncoveredFramesContinueThePhasesOfTheFrameBefore) {
  const TLNoteAnalysis* a = JoinTwo(30, 0.4f, 10, 700);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->endFrame - a->firstFrame, 50);
  for (int32_t f = 30; f < 40; ++f) {
    SCOPED_TRACE(f);
    EXPECT_EQ(a->fundamental[f], 220.0f);
    EXPECT_EQ(a->pan[f], 700);
    EXPECT_EQ(Amp(a, 1, 0, f), 0);
    EXPECT_NEAR(Freq(a, 1, 0, f), 440.0f, 1e-3);
    const double expected = WrapPhase(LeftPhase(a, 1, f - 1) + kTwoPi * 440.0 * kPeriod);
    EXPECT_NEAR(LeftPhase(a, 1, f), expected, 2e-4);
  }
  EXPECT_EQ(Amp(a, 0, 0, 45), 1000);
}

TEST_F(JoinNotesTest, TheJoinedNoteEndsAtTheLatestEndOfTheSelection) {
  const TLNoteAnalysis* a = JoinTwo(60, 0.2f, 20, 0);
  ASSERT_NE(a, nullptr);
  EXPECT_FLOAT_EQ(Note(0).end, 0.6f);
  EXPECT_EQ(a->endFrame, 60);
}

// What may be joined: the refusals show their text, the others join without a word.
TEST_F(JoinNotesTest, RefusalsSayWhyAndChangeNothing) {
  struct Case {
    const char* name;
    double secondStretch;
    bool firstPercussive;
    bool secondPercussive;
    float secondFundamental;
    const char16_t* message;  // null: the join goes ahead
  };
  const Case cases[] = {
      {"stretched alike within 0.001", 1.0005, false, false, 220, nullptr},
      {"stretched differently", 1.002, false, false, 220,
       u"To join notes, they either need to be all unstretched, or all stretched by the same amount."},
      {"percussive and harmonic", 1.0, true, false, 220,
       u"To join notes, they either need to be all percussion or all harmonic."},
      {"percussive at two frequencies", 1.0, true, true, 230,
       u"To join percussion notes, they all need to be of the same frequency range."},
      {"percussive at one frequency", 1.0, true, true, 220, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    melo_test::ResetEngine();
    SetUp();
    AddTwoNotesApart(c.secondStretch, c.secondFundamental);
    if (c.firstPercussive) Analysis(0)->flags |= kTLAnalysisPercussive;
    if (c.secondPercussive) Analysis(1)->flags |= kTLAnalysisPercussive;
    Select({0, 1});
    const std::vector<uint8_t> before = SongBytes();
    EXPECT_EQ(CanJoinSelectedNotes(0), c.message == nullptr);
    EXPECT_TRUE(AlertMessages().empty());
    TLJoinSelectedNotes();
    if (c.message == nullptr) {
      EXPECT_EQ(g_TLTracks[0].lists[0].count, 1u);
      EXPECT_TRUE(AlertMessages().empty());
    } else {
      EXPECT_EQ(song_test::FirstDifference(SongBytes(), before), -1);
      ASSERT_EQ(AlertMessages().size(), 1u);
      EXPECT_EQ(AlertMessages()[0], std::u16string(c.message));
    }
  }
}

TEST_F(JoinNotesTest, OneSelectedNoteIsNoJoinAndNoMessage) {
  AddTwoNotesApart();
  Select({1});
  const std::vector<uint8_t> before = SongBytes();
  TLJoinSelectedNotes();
  EXPECT_EQ(song_test::FirstDifference(SongBytes(), before), -1);
  EXPECT_TRUE(AlertMessages().empty());
  EXPECT_EQ(g_TLUndoRing.depth, 0);
}

}  // namespace
