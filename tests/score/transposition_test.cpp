// Transposing fixture scores by intervals: the notes and key signatures of ordinary staves.
#include "score/theory/transposition.h"

#include <gtest/gtest.h>

#include <string>

#include "score_test_base.h"

namespace score_test {
namespace {

class TranspositionTest : public ScoreTest {};

// A melody with accidentals, chords and a key change; stems as the stem rule sets them.
constexpr const char* kMelody =
    "clef:treble key:0 time:4/4 q:10 q:11/2 q:12 q:10,12,14 | key:+2 q:16:d q:13 |";

TEST_F(TranspositionTest, UpAMajorSecondAndBackGivesTheOriginalBytes) {
  ScoreFixture().Staff(u"Melody", kMelody).Staff(u"Second", "clef:bass key:0 q:10/3 q:12 |").Apply();
  const std::vector<uint8_t> first = StreamBytes(1);
  const std::vector<uint8_t> second = StreamBytes(2);
  TransposeStaffByInterval(false, true, 0, 1, 1);
  TransposeStaffByInterval(false, true, 1, 1, 1);
  EXPECT_EQ(StreamBytes(1),
            StreamOf("clef:treble key:+2 time:4/4 q:11 q:12/2 q:13 q:11,13,15 | key:+4 q:17:d "
                     "q:14 |",
                     5));
  EXPECT_NE(StreamBytes(2), second);
  TransposeStaffByInterval(true, true, 0, 1, 1);
  TransposeStaffByInterval(true, true, 1, 1, 1);
  EXPECT_EQ(StreamBytes(1), first);
  EXPECT_EQ(StreamBytes(2), second);
}

TEST_F(TranspositionTest, ADiminishedIntervalIsSpelledBySemitones) {
  ScoreFixture().Staff(u"Melody", kMelody).Apply();
  // Up a diminished fifth (six semitones): C major becomes Gb major, D major Ab major; the scale
  // notes are spelled in the new key, the D# keeps its sharps as G##, and the chord's Gb after it
  // needs its flat again.
  TransposeStaffByInterval(false, true, 0, 4, 2);
  EXPECT_EQ(StreamBytes(1), StreamOf("clef:treble key:-6 time:4/4 q:14 q:14/4 q:16:d q:14/3,16,18:d | key:-4 "
                                     "q:20:d q:17:d |",
                                     5));
  // Up a diminished fourth (four semitones) from the start: E major, not Fb major; D# becomes F##.
  ScoreFixture().Staff(u"Melody", kMelody).Apply();
  TransposeStaffByInterval(false, true, 0, 3, 2);
  EXPECT_EQ(StreamBytes(1),
            StreamOf("clef:treble key:+4 time:4/4 q:12 q:13/4 q:14 q:12,14,16 | key:-6 q:19:d "
                     "q:16:d |",
                     5));
}

TEST_F(TranspositionTest, WithoutKeySignaturesTheNotesCarryTheirAccidentals) {
  ScoreFixture().Staff(u"Melody", "clef:treble key:0 q:10 q:12 |").Apply();
  TransposeStaffByInterval(true, false, 0, 2, 2);                            // down a minor third
  EXPECT_EQ(StreamBytes(1), StreamOf("clef:treble key:0 q:8 q:10/2 |", 5));  // A3, C#4
}

TEST_F(TranspositionTest, TabStavesAndStavesOutsideTheScoreAreLeftAlone) {
  ScoreFixture().TabStaff(u"Guitar", "clef:tab6 q:3/1 |").Apply();
  const std::vector<uint8_t> before = StreamBytes(1);
  TransposeStaffByInterval(false, true, 0, 1, 1);
  TransposeStaffByInterval(false, true, 1, 1, 1);
  TransposeStaffByInterval(false, true, -1, 1, 1);
  EXPECT_EQ(StreamBytes(1), before);
}

}  // namespace
}  // namespace score_test
