// Guitar chords as frets per string: costs, the grid operations, re-fingering after a move, and
// reading and writing chord diagrams and TAB chords.
#include "score/theory/guitar_grids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "score/score_globals.h"
#include "score/score_object.h"
#include "score/walk/niff_writer_error.h"
#include "score_test_base.h"

namespace score_test {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr int kX = -100;  // not played

CGuitarGrid Grid(std::vector<int> frets) {
  CGuitarGrid g(static_cast<int>(frets.size()));
  for (size_t i = 0; i < frets.size(); ++i) {
    g.played[i] = frets[i] != kX;
    g.frets[i] = frets[i] == kX ? 0 : frets[i];
  }
  return g;
}

std::vector<int> Frets(const CGuitarGrid& g) {
  std::vector<int> out;
  for (int i = 0; i < g.stringCount; ++i)
    out.push_back(g.played[static_cast<size_t>(i)] ? g.frets[static_cast<size_t>(i)] : kX);
  return out;
}

TEST(GuitarGrid, OpenCShapeMovedUpATone) {
  CGuitarGrid g = Grid({kX, 3, 2, 0, 1, 0});
  EXPECT_DOUBLE_EQ(SpreadCost(g), 74.0);
  CGuitarGrid shifted(g);
  ShiftPlayed(shifted, 2);
  EXPECT_EQ(Frets(shifted), (std::vector<int>{kX, 5, 4, 2, 3, 2})) << "the open strings move too";
  EXPECT_NEAR(SpreadCost(shifted), 129.6, 1e-9);
  // The cost rose, so the other string offsets are tried; none is cheaper, and the shape fits the
  // hand from the nut.
  const int base = RefingerGrid(g, 2);
  EXPECT_EQ(base, 0);
  EXPECT_EQ(Frets(g), (std::vector<int>{kX, 5, 4, 2, 3, 2}));
  EXPECT_EQ(g.droppedCount, 0);
}

TEST(GuitarGrid, BaseFretAndTheHandSpan) {
  EXPECT_EQ(BaseFret(Grid({kX, 7, 9, 10, kX, kX})), 5);  // hi - 5, since 5 < 7
  CGuitarGrid wide = Grid({kX, 3, kX, 12, kX, kX});
  EXPECT_EQ(BaseFret(wide), 2);  // lo - 1, since 7 is not below 3
  DropBeyondSpan(wide, 2);
  EXPECT_EQ(Frets(wide), (std::vector<int>{kX, 3, kX, kX, kX, kX}));
  ASSERT_EQ(wide.droppedCount, 1);
  EXPECT_EQ(wide.dropped[0], 12 + 15);
  EXPECT_EQ(BaseFret(Grid({kX, kX, kX, kX, kX, kX})), 0);
  EXPECT_EQ(BaseFret(Grid({0, kX, 0, kX, kX, kX})), 0);
  EXPECT_EQ(BaseFret(Grid({kX, 25, 27, kX, kX, kX})), 15);  // clamped
}

TEST(GuitarGrid, UnplayablePitchesVanishWithoutEnteringTheDroppedList) {
  CGuitarGrid g = Grid({3, kX, kX, kX, 20, 22});  // string 5: 22 + 24 = 46
  ShiftPlayed(g, 3);                              // 49 on string 5, 42 on string 4
  DropUnplayable(g);
  EXPECT_EQ(Frets(g), (std::vector<int>{6, kX, kX, kX, 23, kX}));
  EXPECT_EQ(g.droppedCount, 0);
  CGuitarGrid low = Grid({1, 2, kX, kX, kX, kX});
  ShiftPlayed(low, -2);  // -1 on string 0 is below the lowest note
  DropUnplayable(low);
  EXPECT_EQ(Frets(low), (std::vector<int>{kX, 0, kX, kX, kX, kX}));
}

TEST(GuitarGrid, DroppedNotesReturnOnlyOpenOrWithinTheSpan) {
  // Strings 0 and 3 played (gaps 1 and 2), base fret 2.
  struct Case {
    int pitch;
    std::vector<int> expected;
  } const cases[] = {
      {10, {3, kX, 0, 4, kX, kX}},   // open on string 2
      {8, {3, 3, kX, 4, kX, kX}},    // fret 3 on string 1 (string 2 would need -2)
      {13, {3, kX, 3, 4, kX, kX}},   // fret 3 on string 2 (string 1's fret 8 is beyond the span)
      {40, {3, kX, kX, 4, kX, kX}},  // nowhere near: stays dropped
      {6, {3, kX, kX, 4, kX, kX}},   // fret 1 on string 1 is not above the base
  };
  for (const Case& c : cases) {
    CGuitarGrid g = Grid({3, kX, kX, 4, kX, kX});
    g.dropped[0] = c.pitch;
    g.droppedCount = 1;
    const CGuitarGrid merged = MergeDropped(g, g, 2);
    EXPECT_EQ(Frets(merged), c.expected) << c.pitch;
    const bool back = Frets(merged) != Frets(g);
    EXPECT_EQ(merged.droppedCount, back ? 0 : 1) << c.pitch;
  }
}

TEST(GuitarGrid, RemoveDroppedKeepsTheOrder) {
  CGuitarGrid g(6);
  g.dropped = {10, 20, 30, 0, 0, 0};
  g.droppedCount = 3;
  RemoveDropped(g, 0);
  ASSERT_EQ(g.droppedCount, 2);
  EXPECT_EQ(g.dropped[0], 20);
  EXPECT_EQ(g.dropped[1], 30);
  EXPECT_THROW(RemoveDropped(g, 2), CNiffWriterError);
}

TEST(GuitarGrid, ShiftStringsKeepsPitchesAndDropsWhatFallsOff) {
  CGuitarGrid g = Grid({3, 2, 0, kX, kX, 0});  // pitches 3, 7, 10, -, -, 24
  ShiftStrings(g, 1);
  EXPECT_EQ(Frets(g), (std::vector<int>{kX, -2, -3, -5, kX, kX}));
  ASSERT_EQ(g.droppedCount, 1);
  EXPECT_EQ(g.dropped[0], 24);
  CGuitarGrid down = Grid({3, 2, 0, kX, kX, kX});
  ShiftStrings(down, -1);
  EXPECT_EQ(Frets(down), (std::vector<int>{7, 5, kX, kX, kX, kX}));
  EXPECT_EQ(down.dropped[0], 3);
}

TEST(GuitarGrid, NegativeFretsAreMovedAcrossStrings) {
  // An E shape on the low strings moved down two semitones cannot stay: it moves up a string.
  CGuitarGrid g = Grid({0, 2, 2, 1, 0, 0});
  const int base = RefingerGrid(g, -2);
  EXPECT_FALSE(HasNegativeFret(g));
  for (int i = 0; i < 6; ++i) {
    if (g.played[static_cast<size_t>(i)] && g.frets[static_cast<size_t>(i)] != 0) {
      EXPECT_GT(g.frets[static_cast<size_t>(i)], base);
      EXPECT_LE(g.frets[static_cast<size_t>(i)], base + kGridHandSpan);
    }
  }
  // Every note left sounds two semitones lower than a note of the old chord.
  const std::vector<int> oldPitches = {0, 7, 12, 16, 19, 24};
  for (int i = 0; i < 6; ++i) {
    if (!g.played[static_cast<size_t>(i)]) continue;
    const int pitch = StringPitch(g, i) + 2;
    EXPECT_NE(std::find(oldPitches.begin(), oldPitches.end(), pitch), oldPitches.end()) << i;
  }
}

class GuitarObjectTest : public ScoreTest {};

TEST_F(GuitarObjectTest, ChordDiagramFrameIsReadAndWrittenRelativeToTheBaseFret) {
  ScoreFixture().Staff(u"Guitar", "clef:treble raw:77,07,00,00,07,01,00,00,00,00 q:16 |").Apply();
  uint8_t* item = g_ScoreDocument.staves[1].bytes + 2;
  const uint8_t frame[7] = {0, 7, 3, 2, 0, 1, 0};  // x32010
  ASSERT_TRUE(ChordText_SetFrets(item, true, frame));
  TransposeChordItemGrid(item, CInterval(4, 0), 1);  // up a fifth: G shape at fret 7
  uint8_t out[7];
  ASSERT_TRUE(ChordText_GetFrets(item, out));
  CGuitarGrid g(6);
  g.ReadFromObject(item);
  EXPECT_TRUE(ChordText_ShowsDiagram(item));
  // All played notes sound a fifth above the old ones.
  const std::vector<int> oldPitches = {8, 12, 15, 20, 24};
  int played = 0;
  for (int i = 0; i < 6; ++i) {
    if (!g.played[static_cast<size_t>(i)]) continue;
    ++played;
    EXPECT_NE(std::find(oldPitches.begin(), oldPitches.end(), StringPitch(g, i) - 7), oldPitches.end()) << i;
    EXPECT_LE(out[i + 1], kGridHandSpan) << "within the span above base " << int{out[0]};
  }
  EXPECT_GE(played, 3);
}

TEST_F(GuitarObjectTest, TabChordsAreRewrittenInTheirStreamAndLaterPagesMove) {
  // Two notes: string 1 fret 3 and string 5 fret 12; then a page mark and more.
  ScoreFixture().TabStaff(u"Guitar", "clef:tab6 q:3/1,12/5 | // q:5/2 |").Apply();
  ASSERT_EQ(g_ScorePageCount, 2);
  const int32_t pageTwo = g_ScorePageStarts[1].offsets[1];
  const int32_t length = g_ScoreDocument.staves[1].length;
  // Up a minor tenth: string 5's note would sound above the neck and is lost.
  TransposeTabChord(g_ScoreDocument.staves[1].bytes + 2, CInterval(9, -1), 6, 1);
  const uint8_t* chord = g_ScoreDocument.staves[1].bytes + 2;
  EXPECT_EQ(chord[0] >> 3, 1);
  EXPECT_EQ(g_ScoreDocument.staves[1].length, length - 1);
  EXPECT_EQ(g_ScorePageStarts[1].offsets[1], pageTwo - 1);
  CGuitarTabStaffChord g(6);
  g.ReadFromObject(chord);
  const int string = FirstPlayed(g);
  ASSERT_GE(string, 0);
  EXPECT_EQ(StringPitch(g, string), 5 + 3 + 15);
  EXPECT_TRUE(WalkScoreStream(g_ScoreDocument.staves[1].bytes,
                              static_cast<size_t>(g_ScoreDocument.staves[1].length), 5, nullptr));
}

TEST_F(GuitarObjectTest, AMarkedOrEmptiedTabChordKeepsItsBytes) {
  ScoreFixture().TabStaff(u"Guitar", "clef:tab6 raw:0c,14,00,00,01,43 q:20/5 |").Apply();
  const Bytes before = StreamBytes(1);
  TransposeTabChord(g_ScoreDocument.staves[1].bytes + 2, CInterval(1, 0), 6, 1);
  EXPECT_EQ(StreamBytes(1), before) << "a marked chord is left as it is";
  // A chord whose only note runs off the neck keeps its head and is marked.
  TransposeTabChord(g_ScoreDocument.staves[1].bytes + 8, CInterval(7, 0), 6, 1);
  Bytes after = StreamBytes(1);
  EXPECT_EQ(after.size(), before.size());
  EXPECT_EQ(after[8 + 4] & 3, 1);
  after[8 + 4] = before[8 + 4];
  EXPECT_EQ(after, before);
}

TEST_F(GuitarObjectTest, ATabChordIsWrittenWithOneHeadPerString) {
  // Twelve heads, two on each string: the rewrite keeps one per string, far below the 31 heads
  // that the kind byte can count.
  ScoreFixture()
      .TabStaff(u"Guitar", "clef:tab6 q:1/0,2/0,1/1,2/1,1/2,2/2,1/3,2/3,1/4,2/4,1/5,2/5 q:0/0 |")
      .Apply();
  TransposeTabChord(g_ScoreDocument.staves[1].bytes + 2, CInterval(0, 1), 6, 1);
  const StaffStream& s = g_ScoreDocument.staves[1];
  EXPECT_LE(s.bytes[2] >> 3, 6);
  EXPECT_EQ(s.bytes[2] & 7, 4);
  EXPECT_TRUE(WalkScoreStream(s.bytes, static_cast<size_t>(s.length), 5, nullptr));
}

TEST_F(GuitarObjectTest, TabChordsOfOtherStringCountsOrStringsAreInternalErrors) {
  ScoreFixture().TabStaff(u"Guitar", "clef:tab6 q:3/7 |").Apply();
  EXPECT_THROW(TransposeTabChord(g_ScoreDocument.staves[1].bytes + 2, CInterval(1, 0), 5, 1),
               CNiffWriterError);
  EXPECT_THROW(TransposeTabChord(g_ScoreDocument.staves[1].bytes + 2, CInterval(1, 0), 6, 1),
               CNiffWriterError)
      << "string 7 of a six-string chord";
}

}  // namespace
}  // namespace score_test
