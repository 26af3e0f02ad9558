/*
 * Lays timed notes on a synthetic bar grid, fills the bars and compares the notes, rests, ties,
 * beams and tuplet groups that come out. Most cases use FillOne, which fills a single bar and
 * returns its elements as dump lines; Transcribe fills every bar and rebuilds the stored notation,
 * which Parts and Rests then print from the track's notes. Other cases build a CBarFiller by hand
 * to look at one tuplet group or one bar apart from the builder. All routes read the current track
 * and share the global score builder and metre template, so grid and notes are set before filling,
 * and a test that starts over calls ResetRhythmGlobals first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rhythm/bar_filler.h"
#include "rhythm/metre_template.h"
#include "rhythm/metre_tree.h"
#include "rhythm/score_builder.h"
#include "rhythm_test_track.h"

namespace {

using rhythm_test::NoteSpec;

// 4/4 bars of 2 s: one 32-unit bar, a unit (a 32nd) is 1/16 s.
constexpr float kBar = 2.0f;
constexpr float kUnit = kBar / 32.0f;

// Bars and units count from 0, and the times are exact in float because both lengths are powers of
// two: At(1, 8) = 2 + 8/16 = 2.5 s, the second beat of bar 1.
float At(uint32_t bar, uint32_t unit) { return kBar * bar + kUnit * unit; }

class BarFillingTest : public rhythm_test::TrackFixture {
 protected:
  // Read from the track at each call, so a test that changes the track's time signature gets the
  // new metre at once.
  static CTimeSignature Metre() {
    return CTimeSignature(Track().timeSigNumerator, Track().timeSigDenominator);
  }

  // Fills bar b alone into a fresh builder and returns its elements as "n<note> <dump>" lines.
  static std::vector<std::string> FillOne(uint32_t bar) {
    CMetreTree tree(Metre(), 32);
    // The builder is the shared one and is not reset here; a test that calls this twice resets the
    // globals in between.
    CScoreBuilder* builder = GetScoreBuilder();
    // EXPECT rather than ASSERT, since gtest's fatal assertions only compile in functions that
    // return void.
    EXPECT_EQ(builder->FillBar(bar, Metre(), tree), 0);
    return Lines(*builder->Bar(bar));
  }

  // In a dump, percent signs enclose a rest's value, <start,length> is the span in units, <_ and
  // _> open and close a beam, and a final ^ marks a tie to either side. The n prefix is the note
  // an element belongs to, which for a rest is the note after it.
  static std::vector<std::string> Lines(const CBuilderBar& bar) {
    std::vector<std::string> lines;
    for (const auto& element : bar.Elements()) {
      uint32_t index = 0;
      element->GetNoteIndex(index);
      lines.push_back("n" + std::to_string(index) + " " + element->Dump());
    }
    return lines;
  }

  // The whole road: rebuild from stored notation, fill every bar, store them all.
  static void Transcribe() {
    CScoreBuilder* builder = GetScoreBuilder();
    builder->Reset();
    CMetreTree tree(Metre(), 32);
    for (uint32_t b = 0; b < Track().barCount; ++b) builder->FillBar(b, Metre(), tree);
    // The pair packed here is the first and last bar, so 7 bars give 0 and 6; at least one bar is
    // needed. The rebuild comes after all bars are filled because ties and bar rests reach across
    // several of them.
    builder->RebuildPending(PackBarAndNote(0, Track().barCount - 1), false);
  }

  // "bar:code/dots" per stored note entry, or "bar:code/dots*count" per rest entry.
  static std::string EntryText(const TLNotationPart& p) {
    // The value code rises by one as the length doubles: 4 is an eighth, 5 a quarter, 6 a half and
    // 7 a whole, so a half in bar 0 reads "0:6/0".
    return std::to_string(p.bar) + ":" + std::to_string(p.valueCode) + "/" + std::to_string(p.dots);
  }
  // Entries keep their stored order; a count of zero or below gives an empty string.
  static std::string Parts(uint32_t n) {
    std::string text;
    for (int32_t i = 0; i < Note(n).notationCount; ++i) {
      text += (text.empty() ? "" : " ") + EntryText(Note(n).notation[i]);
    }
    return text;
  }
  static std::string Rests(uint32_t n) {
    std::string text;
    for (int32_t i = 0; i < Note(n).restCount; ++i) {
      const TLNotationPart& p = Note(n).rests[i];
      text += (text.empty() ? "" : " ") + EntryText(p);
      // In a rest entry this field counts the silent bars it covers; a rest inside a bar has zero
      // there and prints without a star.
      if (p.beamOrBarCount != 0) text += "*" + std::to_string(p.beamOrBarCount);
    }
    return text;
  }
};

TEST_F(BarFillingTest, NoteWithRestsBeforeAndAfter) {
  SetGrid(4, 4, 2, kBar);
  SetNotes({{At(0, 8), At(0, 16)}, {At(1, 8), At(1, 16)}});
  // The trailing rest belongs to note 1 although that note only starts in bar 1.
  const std::vector<std::string> expected = {
      "n0 %004% <0,8>  ",    // the rest before the note, attached to it
      "n0 004    <8,8>  ",   // the quarter
      "n1 %002% <16,16>  ",  // the trailing rest, attached to the later note
  };
  EXPECT_EQ(FillOne(0), expected);
  EXPECT_EQ(GetScoreBuilder()->Bar(0)->Dump(),
            "0/0 n0 rest: %004% <0,8>  \n"
            "0/0 n0 note: 004    <8,8>  \n"
            "0/0 n1 rest: %002% <16,16>  \n");
}

TEST_F(BarFillingTest, TieAcrossTheBarLine) {
  SetGrid(4, 4, 2, kBar);
  // The note sounds from 1 s to 3 s over the bar line at 2 s, so each bar gets 16 of its units.
  SetNotes({{At(0, 16), At(1, 16)}});
  EXPECT_EQ(FillOne(0), (std::vector<std::string>{"n0 %002% <0,16>  ", "n0 002    <16,16>  ^"}));
  // The reset drops the filled bars but leaves the track's grid and notes, which are not laid
  // again below.
  ResetRhythmGlobals();
  // Bar 1 alone: the note comes tied from the previous bar.
  CMetreTree tree(Metre(), 32);
  GetScoreBuilder()->FillBar(0, Metre(), tree);
  CBarFiller filler(Metre(), BarTimes::Of(1), 32);
  CBuilderBar bar(filler, 1);
  // Stops the test here if the bar is empty, as front() on an empty list is undefined.
  ASSERT_EQ(bar.Elements().size(), 1u);
  const INotation& tied = *bar.Elements().front();
  EXPECT_TRUE(tied.IsTiedFromPrevious());
  EXPECT_FALSE(tied.IsTiedOnward());
  EXPECT_EQ(tied.Dump(), "002    <0,16>  ^");

  // The whole road joins both halves into one note of two tied halves.
  ResetRhythmGlobals();
  Transcribe();
  EXPECT_EQ(Parts(0), "0:6/0 1:6/0");
  EXPECT_EQ(Rests(0), "0:6/0");
}

TEST_F(BarFillingTest, SilentBarsBecomeOneBarRest) {
  SetGrid(4, 4, 7, kBar);
  SetNotes({{At(2, 0), At(3, 0)}, {At(6, 0), At(7, 0)}});
  Transcribe();
  EXPECT_EQ(Parts(0), "2:7/0");
  // Bars 0 and 1 are silent, so note 0 holds one rest entry that starts at bar 0 and counts 2;
  // bars 3 to 5 give note 1 a count of 3 in the same way.
  EXPECT_EQ(Rests(0), "0:7/0*2");
  EXPECT_EQ(Parts(1), "6:7/0");
  EXPECT_EQ(Rests(1), "3:7/0*3");
}

TEST_F(BarFillingTest, NoteHeldOverSeveralBars) {
  SetGrid(4, 4, 6, kBar);
  SetNotes({{At(2, 16), At(5, 16)}});
  Transcribe();
  // The note lasts from 5 s to 11 s: a half in bar 2, two whole bars and a half in bar 5, all
  // stored with the one note.
  EXPECT_EQ(Parts(0), "2:6/0 3:7/0 4:7/0 5:6/0");
  EXPECT_EQ(Rests(0), "0:7/0*2 2:6/0");
  // Bars 3 and 4 hold no element of their own; bar 5 lost its part to the note of bar 2.
  EXPECT_TRUE(GetScoreBuilder()->Bar(3)->Elements().empty());
  EXPECT_TRUE(GetScoreBuilder()->Bar(5)->Elements().empty());
  // Stored notation is read back bar by bar.
  EXPECT_EQ(GetScoreBuilder()->Reset(), 6u);
  // Bar 3 was empty after filling, but reading back puts an element into each bar named by a
  // stored entry, here "3:7/0".
  EXPECT_EQ(Lines(*GetScoreBuilder()->Bar(3)),
            (std::vector<std::string>{"n0 001    <0,0>  "}));  // read back: closed
}

TEST_F(BarFillingTest, BeamsBetweenShortNotes) {
  SetGrid(4, 4, 1, kBar);
  // Two eighths in beat 1, then two eighths across beats 2 and 3.
  SetNotes({{At(0, 0), At(0, 4)}, {At(0, 4), At(0, 8)}, {At(0, 12), At(0, 16)}, {At(0, 16), At(0, 20)}});
  // Notes 2 and 3 touch at unit 16 but lie in different beats (8 to 16 and 16 to 24), so no beam
  // joins them. The silence from unit 20 on yields no rest, because no later note exists to own
  // it.
  EXPECT_EQ(FillOne(0), (std::vector<std::string>{
                            "n0 008   <_ <0,4>  ",
                            "n1 008   _> <4,4>  ",
                            "n2 %008% <8,4>  ",
                            "n2 008    <12,4>  ",
                            "n3 008    <16,4>  ",
                        }));
}

TEST_F(BarFillingTest, NeighbourBeamsNeedMatchingValues) {
  SetGrid(4, 4, 1, kBar);
  SetNotes({{At(0, 0), At(0, 4)}, {At(0, 4), At(0, 8)}, {At(0, 8), At(0, 16)}, {At(0, 4), At(0, 8), 60, 1}});
  GetMetreTemplate()->RaiseDepth(Metre(), 5);
  // A snapshot made by hand for three in the time of two; byte 3 of the tuplet bytes is the value
  // code of one tuplet unit, 4 for an eighth.
  ContentSnapshot triplet;
  triplet.normal = 2;
  triplet.actual = 3;
  triplet.tupletBytes[0] = 2;
  triplet.tupletBytes[1] = 3;
  triplet.tupletBytes[3] = 4;
  const ContentSnapshot plain = ContentSnapshot::Plain(0);
  // Builds a closed note from a start edge (1) and an end edge (0) with the same span. The voice
  // is not passed: it follows from the index, which is all that sets otherVoice apart from
  // plainEighth.
  const auto make = [](uint32_t n, UnitSpan span, const ContentSnapshot& content) {
    return std::make_unique<INote>(NoteEdge(1, PackBarAndNote(0, n), span, content, 0, 0.0f),
                                   NoteEdge(0, PackBarAndNote(0, n), span, content, 0, 0.0f));
  };
  auto tupletEighth = make(0, {0, 4}, triplet);
  auto plainEighth = make(1, {4, 4}, plain);
  auto quarter = make(2, {8, 8}, plain);
  auto otherVoice = make(3, {4, 4}, plain);
  auto firstEighth = make(0, {0, 4}, plain);
  EXPECT_FALSE(CanBeamNeighbours(*tupletEighth, *plainEighth));  // tuplet next to plain
  EXPECT_TRUE(CanBeamNeighbours(*firstEighth, *plainEighth));
  EXPECT_FALSE(CanBeamNeighbours(*plainEighth, *quarter));     // a quarter is never beamed
  EXPECT_FALSE(CanBeamNeighbours(*firstEighth, *otherVoice));  // another voice
  EXPECT_FALSE(CanBeamNeighbours(*firstEighth, *quarter));     // not adjacent
}

TEST_F(BarFillingTest, TripletGroupInFourFour) {
  SetGrid(4, 4, 1, kBar);
  // A third of the 0.5 s beat, 1/6 s.
  const float third = kBar / 4.0f / 3.0f;
  SetNotes({{0.0f, third, 60, 0, 0, 0x18},
            {third, 2 * third, 60, 0, 0, 0x10},
            {2 * third, 3 * third, 60, 0, 0, 0x10},
            {At(0, 8), At(0, 16)}});
  GetMetreTemplate()->RaiseDepth(Metre(), 5);
  CBarFiller filler(Metre(), BarTimes::Of(0), 32);
  std::unique_ptr<BarContent> group = filler.MakeContent(0, true);
  ASSERT_NE(group, nullptr);
  EXPECT_TRUE(group->IsTuplet());
  EXPECT_EQ(group->Units(), 8u);
  // One triplet eighth is 4 group units, so three fill 12 over the beat's 8 bar units.
  EXPECT_EQ(group->GroupUnits(), 12u);
  EXPECT_EQ(group->TupletBytes()[3], 4);  // one tuplet unit is an eighth

  const std::vector<std::string> lines = FillOne(0);
  ASSERT_EQ(lines.size(), 4u) << testing::PrintToString(lines);
  // Spans inside the group count group units of 1/24 s, while the quarter after it is back in bar
  // units. That is why the third triplet note ends at 12 but the next note starts at 8.
  EXPECT_EQ(lines[0], "n0 008   <_ <0,4>  ");
  EXPECT_EQ(lines[1], "n1 008   _ <4,4>  ");
  EXPECT_EQ(lines[2], "n2 008   _> <8,4>  ");
  EXPECT_EQ(lines[3], "n3 004    <8,8>  ");
  const INote& first = static_cast<const INote&>(*GetScoreBuilder()->Bar(0)->Elements().front());
  EXPECT_EQ(first.Part(0).tupletNormal, 2);
  EXPECT_EQ(first.Part(0).tupletActual, 3);
  EXPECT_EQ(first.Part(0).tupletPosition, 0);
  const INote& last =
      static_cast<const INote&>(**std::next(GetScoreBuilder()->Bar(0)->Elements().begin(), 2));
  // The position is the start divided by the length of a triplet eighth: 8 / 4 = 2.
  EXPECT_EQ(last.Part(0).tupletPosition, 2);
}

// A triplet beat that opens with a rest: the group starts on the beat, the rest inside it.
TEST_F(BarFillingTest, TripletGroupOpeningWithARest) {
  SetGrid(4, 4, 1, kBar);
  const float third = kBar / 4.0f / 3.0f;
  SetNotes(
      {{third, 2 * third, 60, 0, 0, 0x18}, {2 * third, 3 * third, 62, 0, 0, 0x10}, {At(0, 8), At(0, 16)}});
  GetMetreTemplate()->RaiseDepth(Metre(), 5);
  CBarFiller filler(Metre(), BarTimes::Of(0), 32);
  std::unique_ptr<BarContent> group = filler.MakeContent(0, true);
  ASSERT_NE(group, nullptr);
  // The first note starts only at 1/6 s, yet the group covers the whole beat from unit 0.
  EXPECT_EQ(group->OwnSpan(), (UnitSpan{0, 8}));

  const std::vector<std::string> lines = FillOne(0);
  ASSERT_EQ(lines.size(), 4u) << testing::PrintToString(lines);
  // The opening rest belongs to note 0, and together the three elements cover all 12 group units.
  EXPECT_EQ(lines[0].substr(0, 3), "n0 ");
  EXPECT_NE(lines[0].find("<0,4>"), std::string::npos) << lines[0];  // the rest on the beat
  EXPECT_NE(lines[1].find("<4,4>"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("<8,4>"), std::string::npos) << lines[2];
}

TEST_F(BarFillingTest, TupletGroupsPerMetre) {
  // Units is the beat in bar units, and groupUnits = units * actual / normal: 8 * 3 / 2 = 12 in
  // 4/4, 16 * 3 / 2 = 24 in 2/2, 12 * 2 / 3 = 8 in 6/8. Only 2/2 has a quarter (5) as its tuplet
  // unit.
  const struct {
    int n, d;
    uint32_t units, groupUnits, normal, actual;
    uint8_t unitCode;
  } cases[] = {
      {2, 4, 8, 12, 2, 3, 4}, {3, 4, 8, 12, 2, 3, 4}, {4, 4, 8, 12, 2, 3, 4},  {2, 2, 16, 24, 2, 3, 5},
      {6, 8, 12, 8, 3, 2, 4}, {9, 8, 12, 8, 3, 2, 4}, {12, 8, 12, 8, 3, 2, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << "/" << c.d);
    // Builder and template outlive a case, so each metre starts from a clean state.
    ResetRhythmGlobals();
    SetGrid(c.n, c.d, 1, kBar);
    // The same 0.1 s note serves every metre, which shows that the group's sizes come from the
    // metre and not from the note's length.
    SetNotes({{0.0f, 0.1f, 60, 0, 0, 0x18}});
    CMetreTree tree(Metre(), 32);
    // Must come before the filler is made, whose unit count is read from the template.
    ASSERT_TRUE(GetMetreTemplate()->RaiseDepth(Metre(), tree.Depth()));
    CBarFiller filler(Metre(), BarTimes::Of(0), static_cast<int32_t>(GetMetreTemplate()->UnitsPerWhole()));
    std::unique_ptr<BarContent> group = filler.MakeContent(0, true);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->Units(), c.units);
    EXPECT_EQ(group->GroupUnits(), c.groupUnits);
    EXPECT_EQ(group->Normal(), c.normal);
    EXPECT_EQ(group->Actual(), c.actual);
    EXPECT_EQ(group->TupletBytes()[3], c.unitCode);
    EXPECT_EQ(group->OwnSpan(), (UnitSpan{0, c.units}));
  }
}

TEST_F(BarFillingTest, DupletGroupInSixEight) {
  SetGrid(6, 8, 1, kBar);
  SetNotes({{0.0f, 0.5f, 60, 0, 0, 0x18}});
  GetMetreTemplate()->RaiseDepth(Metre(), 4);
  CBarFiller filler(Metre(), BarTimes::Of(0), 32);
  std::unique_ptr<BarContent> group = filler.MakeContent(0, true);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->Normal(), 3u);
  EXPECT_EQ(group->Actual(), 2u);
  EXPECT_EQ(group->Units(), 12u);
  EXPECT_EQ(group->GroupUnits(), 8u);
}

TEST_F(BarFillingTest, DupletsAndDottedValuesInSixEight) {
  SetGrid(6, 8, 1, kBar);  // 24 units, a unit is a 32nd; the beat (1 s) a dotted quarter
  // All four notes last 0.5 s. The first two, which carry flags, become duplet eighths of 4 group
  // units each; the two without flags become dotted eighths of 6 bar units, each unit being 1/12
  // s.
  SetNotes({{0.0f, 0.5f, 60, 0, 0, 0x18}, {0.5f, 1.0f, 62, 0, 0, 0x10}, {1.0f, 1.5f, 64}, {1.5f, 2.0f, 65}});
  const std::vector<std::string> lines = FillOne(0);
  ASSERT_EQ(lines.size(), 4u) << testing::PrintToString(lines);
  EXPECT_EQ(lines[0], "n0 008   <_ <0,4>  ");  // duplet eighths, beamed
  EXPECT_EQ(lines[1], "n1 008   _> <4,4>  ");
  EXPECT_EQ(lines[2], "n2 008.  <_ <12,6>  ");  // two dotted eighths in the second beat,
  EXPECT_EQ(lines[3], "n3 008.  _> <18,6>  ");  // beamed
  const auto& elements = GetScoreBuilder()->Bar(0)->Elements();
  const INote& duplet = static_cast<const INote&>(*elements.front());
  EXPECT_EQ(duplet.Part(0).tupletNormal, 3);
  EXPECT_EQ(duplet.Part(0).tupletActual, 2);
  EXPECT_EQ(duplet.Part(0).tupletUnit, 4);
}

TEST_F(BarFillingTest, UnassignedVoicesAndChordMatesAreLeftOut) {
  SetGrid(4, 4, 1, kBar);
  SetNotes({{At(0, 0), At(0, 8), 60, 254}, {At(0, 8), At(0, 16), 60, 255}});
  EXPECT_TRUE(FillOne(0).empty());
  ResetRhythmGlobals();
  SetNotes({{At(0, 0), At(0, 8)}, {At(0, 0), At(0, 8), 64}});
  // Marks note 1 as a member of note 0's chord: the link is the index of the chord's first note,
  // and a rest count of -1 goes with every later member. Only note 0 then stands for the chord in
  // the bar.
  Note(1).chordLink = 0.0f;
  Note(1).restCount = -1;
  EXPECT_EQ(FillOne(0), (std::vector<std::string>{"n0 004    <0,8>  "}));
}

TEST_F(BarFillingTest, UnsupportedMetreLeavesNotationAlone) {
  SetGrid(4, 4, 2, kBar);
  SetNotes({{At(0, 0), At(0, 8)}});
  Transcribe();
  const std::string before = Parts(0);
  // Without stored notation to begin with, the comparisons below would prove nothing.
  ASSERT_EQ(before, "0:5/0");
  for (const auto& [num, den] : std::vector<std::pair<int, int>>{{5, 4}, {7, 8}, {4, 0}, {0, 0}}) {
    SCOPED_TRACE(testing::Message() << num << "/" << den);
    Track().timeSigNumerator = static_cast<uint16_t>(num);
    Track().timeSigDenominator = static_cast<uint16_t>(den);
    CMetreTree tree(Metre(), 32);
    // A tree of depth 0 is how a metre that cannot be divided shows; filling and rebuilding then
    // both return -1 and leave the stored entries as they were.
    EXPECT_EQ(tree.Depth(), 0);
    EXPECT_EQ(GetScoreBuilder()->FillBar(0, Metre(), tree), -1);
    EXPECT_EQ(GetScoreBuilder()->RebuildPending(PackBarAndNote(0, 1), false), -1);
    EXPECT_EQ(Parts(0), before);
    // A filler for such a metre makes nothing rather than dividing by zero.
    CBarFiller filler(Metre(), BarTimes::Of(0), 0);
    CBuilderBar bar(filler, 0);
    EXPECT_TRUE(bar.Elements().empty());
  }
}

TEST_F(BarFillingTest, ZeroLengthBarMakesNothing) {
  SetGrid(4, 4, 2, kBar);
  // barTimes holds the end of each bar, so bar 1 now starts and ends at 2 s and gets no units.
  Track().barTimes[1] = Track().barTimes[0];  // bar 1 has no duration
  SetNotes({{At(0, 0), At(0, 8)}});
  GetMetreTemplate()->RaiseDepth(Metre(), 5);
  CBarFiller filler(Metre(), BarTimes::Of(1), 32);
  EXPECT_EQ(filler.UnitsPerBar(), 0u);
  CBuilderBar bar(filler, 1);
  EXPECT_TRUE(bar.Elements().empty());
}

}  // namespace
