// Note values in ticks: part lengths, rest splits in several metres, seconds, room and the time
// signature of a bar length.
#include "scorebuild/note_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "song/song_globals.h"

namespace {

// Checks the arithmetic between notation values and ticks, where a value code is a shift: 8 << 5
// makes a quarter of 256 ticks, and a whole note has 1024. Part and Tuplet build zeroed parts for
// the cases. SplitGap calls NextRestValue repeatedly over a gap and returns the values for
// comparison, with Show as the failure text. The seconds test also depends on the global
// g_TLSongTempo, so it sets the tempo before its checks.
TLNotationPart Part(uint8_t shift, uint8_t dots = 0) {
  TLNotationPart part{};
  part.valueCode = shift;
  part.dots = dots;
  return part;
}

// Positions count from 0, so the last of three members has position 2. The two counts must differ
// for the part to be treated as a tuplet.
TLNotationPart Tuplet(uint8_t shift, uint8_t normal, uint8_t actual, uint8_t position, uint8_t unit) {
  TLNotationPart part = Part(shift);
  part.tupletNormal = normal;
  part.tupletActual = actual;
  part.tupletPosition = position;
  part.tupletUnit = unit;
  return part;
}

TEST(NoteValuesTest, PartLengthsInTicks) {
  struct Case {
    const char* name;
    TLNotationPart part;
    bool span;
    uint32_t ticks;
  };
  TLNotationPart placeholder = Part(0);
  // Shift 0 is also a real value of 8 ticks; the stem of 1 is what turns this one into a part
  // without length.
  placeholder.stem = 1;
  TLNotationPart dottedTriplet = Tuplet(4, 2, 3, 0, 4);
  dottedTriplet.dots = 1;
  const std::vector<Case> cases = {
      {"quarter", Part(5), false, 256},
      {"dotted quarter", Part(5, 1), false, 384},
      {"double-dotted quarter", Part(5, 2), false, 448},
      {"double whole", Part(8), false, 2048},
      {"part without length", placeholder, false, 0},
      {"shift 0 placed", Part(0), false, 8},
      {"triplet eighth", Tuplet(4, 2, 3, 1, 4), false, 85},
      {"dotted triplet eighth counts without its dot", dottedTriplet, false, 85},
      {"equal counts are no tuplet", Tuplet(4, 3, 3, 1, 4), false, 128},
      {"span: first member", Tuplet(4, 2, 3, 0, 4), true, 0},
      {"span: inner member", Tuplet(4, 2, 3, 1, 4), true, 0},
      {"span: last member holds the group", Tuplet(4, 2, 3, 2, 4), true, 256},
  };
  for (const Case& c : cases) EXPECT_EQ(NotationPartTicks(c.part, c.span), c.ticks) << c.name;
  uint32_t remainder = 0;
  // Two eighths make 256 ticks, and a third of that is 85 with 1 left over. Three members of 85
  // would fall one tick short of the group.
  EXPECT_EQ(NotationPartTicks(Tuplet(4, 2, 3, 0, 4), false, &remainder), 85u);
  EXPECT_EQ(remainder, 1u);
  EXPECT_TRUE(StartsTuplet(Tuplet(4, 2, 3, 0, 4)));
  EXPECT_FALSE(StartsTuplet(Tuplet(4, 2, 2, 0, 4)));
  EXPECT_TRUE(EndsTuplet(Tuplet(4, 2, 3, 2, 4)));
  TLNotationPart stem = Part(5);
  for (uint8_t direction : {0, 2}) {
    stem.stem = direction;
    EXPECT_FALSE(NotationStemDown(stem)) << int(direction);  // 2: not chosen, drawn up
  }
  stem.stem = 1;
  EXPECT_TRUE(NotationStemDown(stem));
}

struct Split {
  uint32_t ticks;
  uint8_t shift;
  uint8_t dots;
  bool operator==(const Split&) const = default;
};

std::vector<Split> SplitGap(uint32_t position, uint32_t remaining, int32_t numerator, int32_t beatShift) {
  std::vector<Split> values;
  // The cap ends the loop if the values fail to use up the gap; remaining is unsigned, so a value
  // longer than the gap would wrap it to a huge number.
  while (remaining > 0 && values.size() < 32) {
    TLNotationPart value{};
    const uint32_t ticks = NextRestValue(value, position, remaining, numerator, beatShift);
    EXPECT_EQ(value.tupletNormal, 1);
    EXPECT_EQ(value.tupletActual, 1);
    values.push_back({ticks, value.valueCode, value.dots});
    if (ticks == 0) break;
    position += ticks;
    remaining -= ticks;
  }
  return values;
}

std::string Show(const std::vector<Split>& values) {
  std::string text;
  for (const Split& s : values) {
    text += std::to_string(s.ticks) + "(" + std::to_string(s.shift) + "," + std::to_string(s.dots) + ") ";
  }
  return text;
}

// Gaps split into values that respect the metre: whole bars and partial bars of 4/4, 3/4, 6/8,
// 5/4, 7/8 and the odd edges.
TEST(NoteValuesTest, RestSplitsFollowTheMetre) {
  struct Case {
    const char* metre;
    int32_t numerator;
    int32_t beatShift;
    uint32_t position;
    uint32_t remaining;
    std::vector<Split> values;
  };
  // In 6/8 from the second eighth, two eighths lead from 128 to 384, the middle of the bar, and a
  // dotted quarter fills the rest up to 768.
  const std::vector<Case> cases = {
      {"4/4 whole bar", 4, 5, 0, 1024, {{1024, 7, 0}}},
      {"4/4 from beat 2", 4, 5, 256, 768, {{256, 5, 0}, {512, 6, 0}}},
      {"4/4 off-beat eighth", 4, 5, 128, 384, {{128, 4, 0}, {256, 5, 0}}},
      {"3/4 whole bar", 3, 5, 0, 768, {{768, 6, 1}}},
      {"3/4 from beat 2", 3, 5, 256, 512, {{256, 5, 0}, {256, 5, 0}}},
      {"6/8 whole bar", 6, 4, 0, 768, {{384, 5, 1}, {384, 5, 1}}},
      {"6/8 from the second eighth", 6, 4, 128, 640, {{128, 4, 0}, {128, 4, 0}, {384, 5, 1}}},
      {"5/4 whole bar", 5, 5, 0, 1280, {{768, 6, 1}, {512, 6, 0}}},
      {"7/8 whole bar", 7, 4, 0, 896, {{384, 5, 1}, {512, 6, 0}}},
      {"2/4 at an eighth of a 128th", 2, 5, 8, 1000, {{8, 0, 0}}},
      {"2/4 long gap", 2, 5, 0, 5000, {{2048, 8, 0}}},
      {"under 8 ticks", 4, 5, 0, 5, {{5, 0, 0}}},
      {"one beat to the bar: all grouped", 1, 5, 0, 256, {{256, 5, 0}}},
  };
  for (const Case& c : cases) {
    std::vector<Split> got = SplitGap(c.position, c.remaining, c.numerator, c.beatShift);
    // A case with one expected value checks just the first step, since the 5000-tick gap goes on
    // after its 2048. The minimum keeps an empty result empty instead of padding it with a zero
    // value.
    if (c.values.size() == 1) got.resize(std::min<size_t>(got.size(), 1));
    EXPECT_EQ(got, c.values) << c.metre << ": " << Show(got);
  }
}

TEST(NoteValuesTest, BarLengthsBecomeTimeSignatures) {
  struct Case {
    uint32_t length;
    int32_t denominator;
    int32_t numerator;
    int32_t below;
  };
  // A length that is no whole number of the given units moves to a finer denominator: 640 is 2.5
  // quarters but 5 eighths, and the odd 85 needs units of one tick.
  for (const Case& c : {Case{768, 4, 3, 4}, Case{768, 8, 6, 8}, Case{640, 4, 5, 8}, Case{1024, 4, 4, 4},
                        Case{1024, 2, 2, 2}, Case{85, 4, 85, 1024}, Case{0, 4, 0, 4}, Case{896, 8, 7, 8}}) {
    int32_t numerator = -1;
    int32_t below = -1;
    BarLengthToTimeSignature(c.length, c.denominator, &numerator, &below);
    EXPECT_EQ(numerator, c.numerator) << c.length << "/" << c.denominator;
    EXPECT_EQ(below, c.below) << c.length << "/" << c.denominator;
  }
}

TEST(NoteValuesTest, SecondsAndRoomOfValues) {
  g_TLSongTempo = 120;
  uint32_t beat = 0;
  EXPECT_FLOAT_EQ(TicksToSeconds(256, 4, &beat), 0.5f);
  EXPECT_EQ(beat, 256u);
  // The tempo counts beats of the denominator, so an eighth in x/8 lasts as long as a quarter in
  // x/4.
  EXPECT_FLOAT_EQ(TicksToSeconds(128, 8, &beat), 0.5f);
  EXPECT_EQ(beat, 128u);
  g_TLSongTempo = 60;
  EXPECT_FLOAT_EQ(NotationPartSeconds(Part(6), 4, 4, false, false), 2.0f);
  TLNotationPart barRest = Part(0);
  barRest.beamOrBarCount = 2;
  EXPECT_FLOAT_EQ(NotationPartSeconds(barRest, 3, 4, true, false), 6.0f);  // two bars of 3/4
  g_TLSongTempo = 120;

  struct Case {
    TLNotationPart part;
    double unit;
    double room;
  };
  // The room grows by one unit for each doubling of the value: a quarter two units, a whole (and
  // a double whole) four, a dotted eighth 2 + log2(3/4), a 128th the 0.5 mm floor.
  for (const Case& c : {Case{Part(7), 1, 4}, Case{Part(8), 1, 4}, Case{Part(0), 1, 0.5},
                        Case{Part(5), 1.5, 3}, Case{Part(4, 1), 1, 2 + std::log2(0.75)}}) {
    EXPECT_DOUBLE_EQ(NotationPartSpacing(c.part, 4, 4, 0, c.unit), c.room) << int(c.part.valueCode);
  }
  // Equal steps from the eighth to the whole note: spacing by the logarithm of the value.
  for (uint8_t shift = 4; shift < 7; ++shift) {
    // At 2.5 a unit the rooms run 2.5, 5, 7.5 and 10; the loop ends at the whole note because the
    // room stops growing there.
    EXPECT_DOUBLE_EQ(NotationPartSpacing(Part(static_cast<uint8_t>(shift + 1)), 4, 4, 0, 2.5) -
                         NotationPartSpacing(Part(shift), 4, 4, 0, 2.5),
                     2.5)
        << int(shift);
  }
  uint32_t quarters = 0;
  // Just one of the two bars counts here: 768 / 256 gives 3 quarters, and 2 + log2(3) is about
  // 3.58, under the limit of four.
  EXPECT_DOUBLE_EQ(NotationPartSpacing(barRest, 3, 4, 1, 1, &quarters), 2 + std::log2(3.0));
  EXPECT_EQ(quarters, 3u);
}

}  // namespace
