// Voice order tables and the choice of a voice order, on a 4/4 track with 2 s bars.
#include "rhythm/voice_patterns.h"

#include <gtest/gtest.h>

#include <numeric>

#include "rhythm/voice_assignment.h"
#include "rhythm_test_track.h"

namespace {

using rhythm_test::NoteSpec;

TEST(VoicePatternTables, RowCountsAndShapes) {
  // Indexed by the number of chords; entry 0 is a filler because the loop starts at 1.
  const size_t twoStaffPlain[] = {0, 4, 6, 4, 5, 6, 3, 2, 1};
  const size_t twoStaffCrossing[] = {0, 0, 2, 10, 14, 29, 36, 40, 31};
  for (uint32_t n = 1; n <= 8; ++n) {
    SCOPED_TRACE(n);
    const auto plain = VoicePatternRows(VoicePatternTable::kTwoStaffPlain, n);
    const auto crossing = VoicePatternRows(VoicePatternTable::kTwoStaffCrossing, n);
    EXPECT_EQ(plain.size(), twoStaffPlain[n]);
    EXPECT_EQ(crossing.size(), twoStaffCrossing[n]);
    // A row has one digit for each chord, so its length must equal n.
    for (auto row : plain) EXPECT_EQ(row.size(), n);
    for (auto row : crossing) EXPECT_EQ(row.size(), n);
  }
  // Each digit is the voice of one chord, in the order the chords are passed: "0231" gives the
  // second chord voice 2.
  EXPECT_EQ(VoicePatternRows(VoicePatternTable::kOneStaffPlain, 4), (std::vector<std::string_view>{"0231"}));
  EXPECT_TRUE(VoicePatternRows(VoicePatternTable::kOneStaffPlain, 5).empty());
  EXPECT_EQ(VoicePatternRows(VoicePatternTable::kOneStaffCrossing, 3).size(), 4u);
  // The sign of the interval is dropped, and a wide leap is charged at a higher rate: 7 semitones
  // are divided by 24, but 16 by 12.
  EXPECT_FLOAT_EQ(IntervalCost(7), 7.0f / 24);
  EXPECT_FLOAT_EQ(IntervalCost(-16), 16.0f / 12);
}

// The fixture keeps two orders of the same notes: the cost of the previous voice searches them by
// end, the cost of the next voice by start.
class VoicePatternTest : public rhythm_test::TrackFixture {
 protected:
  void SetUp() override {
    TrackFixture::SetUp();
    SetGrid(4, 4, 4, 2.0f);
  }
  void Load(const std::vector<NoteSpec>& specs) {
    // The notes must be in the track before the sorts below, which order bare indices by the times
    // of those notes.
    SetNotes(specs);
    byStart_.resize(specs.size());
    std::iota(byStart_.begin(), byStart_.end(), 0u);
    byEnd_ = byStart_;
    SortNotesByStart(byStart_);
    SortNotesByEnd(byEnd_);
  }
  // Adds the notes in the order given. The chord comes from `chords_`, and the tests don't free
  // it.
  RhythmChord* Chord(std::initializer_list<uint32_t> notes) {
    RhythmChord* chord = chords_.Make(0);
    for (uint32_t n : notes) chord->AddNote(n);
    return chord;
  }
  RhythmChordList chords_;
  NotesByStart byStart_;
  NotesByEnd byEnd_;
  CTimeSignature metre_{4, 4};
};

TEST_F(VoicePatternTest, LoneChordOnTwoStavesTakesVoiceZero) {
  Load({{0.0f, 0.5f, 60, 255}});
  TranscriptionStyle twoStaves;
  twoStaves.staffMode = 2;
  twoStaves.groupingMethod = 0;
  RhythmChord* chord = Chord({0});
  for (uint8_t voice : {0, 1}) {
    // With no earlier note to continue, the cost is 10000, far above interval costs such as 1/24.
    EXPECT_EQ(PreviousVoiceCost(byEnd_, *chord, voice, 2.0f, metre_, twoStaves, true), 10000.0f);
  }
  for (uint8_t voice : {4, 5}) {
    // Looking forward for voices 4 and 5 also finds no line, and here the cost is 10001.
    EXPECT_EQ(NextVoiceCost(byStart_, *chord, voice, 2.0f, metre_, twoStaves, true, false), 10001.0f);
  }
  VoicePatternTable table = VoicePatternTable::kTwoStaffPlain;
  // The result is a row index, not a voice; here row 0 of the plain table is chosen.
  EXPECT_EQ(ChooseVoicePattern({chord}, 2.0f, byStart_, byEnd_, table, metre_, twoStaves, 0, false), 0);
  EXPECT_EQ(table, VoicePatternTable::kTwoStaffPlain);
}

TEST_F(VoicePatternTest, TopChordInVoiceOneNeedsTheCrossingTable) {
  // The top chord already holds voice 1, while 255 leaves the lower one open.
  Load({{0.0f, 1.0f, 67, 1}, {0.0f, 1.0f, 60, 255}});
  TranscriptionStyle style;
  VoicePatternTable table = VoicePatternTable::kOneStaffPlain;
  EXPECT_EQ(
      ChooseVoicePattern({Chord({0}), Chord({1})}, 2.0f, byStart_, byEnd_, table, metre_, style, 0, false),
      0);
  // The call changes `table`, so the returned row is valid only together with the table it leaves
  // behind. Row "10" keeps the top chord in voice 1 and gives the lower one voice 0.
  EXPECT_EQ(table, VoicePatternTable::kOneStaffCrossing);
  EXPECT_EQ(VoicePatternRows(table, 2)[0], "10");
}

TEST_F(VoicePatternTest, VoiceContinuityPrefersTheNearerLine) {
  // Voice 0 held a high line and voice 4 a low one: of the two-staff rows, (0 4) continues both
  // lines and wins over the first row (0 1), whose voice 1 has nothing before or after it.
  Load({{0.0f, 1.0f, 72, 0}, {0.0f, 1.0f, 48, 4}, {1.0f, 2.0f, 71, 255}, {1.0f, 2.0f, 50, 255}});
  TranscriptionStyle style;
  style.groupingMethod = 1;
  VoicePatternTable table = VoicePatternTable::kTwoStaffPlain;
  RhythmChord* upper = Chord({2});
  RhythmChord* lower = Chord({3});
  // From 72 to 71 is one semitone, so 1/24; from 48 to 50 is two, so 2/24.
  EXPECT_FLOAT_EQ(PreviousVoiceCost(byEnd_, *upper, 0, 2.0f, metre_, style, true), 1.0f / 24);
  EXPECT_FLOAT_EQ(PreviousVoiceCost(byEnd_, *lower, 4, 2.0f, metre_, style, true), 2.0f / 24);
  const int32_t row =
      ChooseVoicePattern({upper, lower}, 2.0f, byStart_, byEnd_, table, metre_, style, 0, false);
  // A negative row must stop the test here, before it is used as an index.
  ASSERT_GE(row, 0);
  EXPECT_EQ(VoicePatternRows(table, 2)[row], "04");
}

TEST_F(VoicePatternTest, LowerStaffNoteJustBeforeCountsForNoVoice) {
  Load({{0.0f, 1.0f, 40, 5}, {1.0f, 1.5f, 60, 255}});
  TranscriptionStyle style;
  // Note 0 ends exactly where note 1 starts, but it is in voice 5. Asked about 255, the lookup
  // returns 0, neither the 20 semitone interval nor the 10000 for a missing line.
  EXPECT_EQ(PreviousVoiceCost(byEnd_, *Chord({1}), 255, 2.0f, metre_, style, false), 0.0f);
}

TEST_F(VoicePatternTest, GapOfOneBeatEndsTheLineOnlyBackwards) {
  Track().framePeriod = 0.0;
  // The gap from 0.5 to 1.0 s is exactly one beat. Looking back, that already ends the line and
  // costs 10000.
  Load({{0.0f, 0.5f, 60, 0}, {1.0f, 1.5f, 62, 255}});
  TranscriptionStyle style;
  EXPECT_EQ(PreviousVoiceCost(byEnd_, *Chord({1}), 0, 2.0f, metre_, style, false), 10000.0f);
  // The same gap with the roles swapped: looking forward, the line still holds and only the two
  // semitones count.
  Load({{0.0f, 0.5f, 60, 255}, {1.0f, 1.5f, 62, 0}});
  EXPECT_FLOAT_EQ(NextVoiceCost(byStart_, *Chord({0}), 0, 2.0f, metre_, style, false, false), 2.0f / 24);
}

TEST_F(VoicePatternTest, BarLookups) {
  // Bars start at 0, 2 and 4 s. Notes 1 and 2 are in bar 1, and note 3 starts exactly on 4.0 s, so
  // it belongs to bar 2.
  Load({{0.5f, 1.0f}, {2.0f, 2.5f}, {3.9f, 4.0f}, {4.0f, 5.0f}});
  EXPECT_EQ(LastBarIndex(), 3u);
  EXPECT_EQ(FirstNoteOfBar(1, byStart_), 1u);
  EXPECT_EQ(FirstNoteAfterBar(1, byStart_), 3u);
  // The chord has no notes, yet the bar length still comes out as 2 s.
  EXPECT_FLOAT_EQ(GroupBarLength({chords_.Make(0)}, 0).Value(), 2.0f);
  SetGrid(4, 4, 1, 2.0f);
  EXPECT_EQ(LastBarIndex(), 0u);
  // A grid without bars gives 0, the same as a grid with one bar, so the result doesn't show that
  // a bar exists.
  SetGrid(4, 4, 0, 2.0f);
  EXPECT_EQ(LastBarIndex(), 0u);
}

}  // namespace
