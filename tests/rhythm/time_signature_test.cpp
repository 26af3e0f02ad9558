/*
 * Pins the metre arithmetic of CTimeSignature and its tempo helpers against literal expected
 * values. Each test builds its own signatures and shares no state, so order does not matter. Odd
 * metres such as 0/4 are built too and must still answer the queries.
 */
#include "rhythm/time_signature.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Having groups and being supported are separate: 4/16 expects 2, 2, 2 yet is unsupported.
struct MetreCase {
  int num;
  int den;
  bool compound;
  int beats;
  int level0, level1, level2;
  bool supported;
};

TEST(TimeSignature, GroupingTableByMetre) {
  // 3/8 counts as simple with three beats, while 6/8, 9/8 and 12/8 are compound with a third of
  // their numerator.
  const MetreCase cases[] = {
      {4, 4, false, 4, 2, 2, 2, true},   {12, 8, true, 4, 2, 2, 3, true},  {3, 4, false, 3, 3, 2, 2, true},
      {6, 8, true, 2, 2, 3, 2, true},    {9, 8, true, 3, 3, 3, 2, true},   {2, 4, false, 2, 2, 2, 2, true},
      {3, 8, false, 3, 3, 2, 2, true},   {2, 2, false, 2, 2, 2, 2, true},  {6, 4, true, 2, 2, 3, 2, true},
      {8, 8, false, 8, 0, 0, 2, false},  {5, 4, false, 5, 0, 0, 2, false}, {7, 8, false, 7, 0, 0, 2, false},
      {4, 16, false, 4, 2, 2, 2, false}, {0, 4, false, 0, 0, 0, 2, false}, {13, 4, false, 13, 0, 0, 2, false},
  };
  for (const MetreCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.num << "/" << c.den);
    CTimeSignature ts(c.num, c.den);
    EXPECT_EQ(ts.IsCompound(), c.compound);
    EXPECT_EQ(ts.BeatsPerBar(), c.beats);
    EXPECT_EQ(ts.GroupsAtLevel(0), c.level0);
    EXPECT_EQ(ts.GroupsAtLevel(1), c.level1);
    EXPECT_EQ(ts.GroupsAtLevel(2), c.level2);
    // A level past the three columns gives 2 even for 5/4, whose levels 0 and 1 give 0.
    EXPECT_EQ(ts.GroupsAtLevel(7), 2);
    EXPECT_EQ(ts.IsSupported(), c.supported);
  }
}

TEST(TimeSignature, DenominatorsOutsideTheTableAreUnsupported) {
  // 1 and 16 are rejected although they are powers of two.
  for (int den : {-4, 0, 1, 3, 5, 6, 7, 9, 16}) {
    EXPECT_FALSE(CTimeSignature(4, den).IsSupportedDenominator()) << den;
  }
}

TEST(TimeSignature, DurationsAtTempo) {
  // Tempo counts beats, not eighths: 6/8 at 60 has two beats, so the bar lasts 2 * 60 / 60 = 2 s.
  auto six = BarDurationAtTempo(CTimeSignature(6, 8), 60.0);
  EXPECT_DOUBLE_EQ(six.first, 2.0);
  EXPECT_DOUBLE_EQ(six.second, 2.0);
  auto three = BarDurationAtTempo(CTimeSignature(3, 4), 120.0);
  EXPECT_DOUBLE_EQ(three.first, 3.0);
  EXPECT_DOUBLE_EQ(three.second, 1.5);
  auto five = BarDurationAtTempo(CTimeSignature(5, 4), 60.0);
  EXPECT_DOUBLE_EQ(five.second, 5.0);
  auto beat = BeatDurationAtTempo(CTimeSignature(12, 8), 120.0);
  EXPECT_DOUBLE_EQ(beat.first, 2.0);
  EXPECT_DOUBLE_EQ(beat.second, 0.5);
}

// A simple metre's compound counterpart keeps its beats, each now three of half its value.
TEST(TimeSignature, CompoundCounterpartKeepsTheBeats) {
  // The last four rows must come back unchanged, 6/8 because it is already compound.
  const struct {
    int num, den, compoundNum, compoundDen;
  } cases[] = {{2, 4, 6, 8}, {3, 4, 9, 8}, {4, 4, 12, 8}, {2, 2, 6, 4},
               {6, 8, 6, 8}, {3, 8, 3, 8}, {5, 4, 5, 4},  {0, 0, 0, 0}};
  for (const auto& c : cases) {
    const CTimeSignature compound = CompoundCounterpart(CTimeSignature(c.num, c.den));
    EXPECT_EQ(compound.GetNumerator(), c.compoundNum) << c.num << "/" << c.den;
    EXPECT_EQ(compound.GetDenominator(), c.compoundDen) << c.num << "/" << c.den;
  }
}

TEST(TimeSignature, AutoMinNoteValueByTempo) {
  // Each bound belongs to the quicker band: 90.0 gives 16 and 180.0 gives 8. NaN must land in the
  // quickest.
  const struct {
    double bpm;
    int value;
  } cases[] = {{89.9, 32}, {90.0, 16}, {179.9, 16}, {180.0, 8}, {std::numeric_limits<double>::quiet_NaN(), 8},
               {0.0, 32}};
  for (const auto& c : cases) {
    EXPECT_EQ(AutoMinNoteValue(c.bpm), c.value) << c.bpm;
  }
}

}  // namespace
