#include "rhythm/metre_template.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rhythm/metre_tree.h"
#include "rhythm/notation_elements.h"
#include "rhythm/rhythm_globals.h"

namespace {

class MetreTemplateTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetRhythmGlobals(); }
  void TearDown() override { ResetRhythmGlobals(); }

  static CMetreTemplate& Template(int n, int d, int depth) {
    CMetreTemplate* metre = GetMetreTemplate();
    EXPECT_TRUE(metre->SetTimeSignature(CTimeSignature(n, d)));
    EXPECT_TRUE(metre->RaiseDepth(CTimeSignature(n, d), depth));
    return *metre;
  }
};

// "code/dots" for each value of a list, joined by "+": "5/1" is a dotted quarter.
template <typename List>
std::string Spell(const List& list) {
  std::string text;
  for (uint32_t i = 0; i < list.count; ++i) {
    if (!text.empty()) text += "+";
    text += std::to_string(list.entries[i].valueCode) + "/" + std::to_string(list.entries[i].dots);
  }
  return text;
}

TEST_F(MetreTemplateTest, UnitsPerMetreAndDepth) {
  const struct {
    int n, d, depth;
    uint32_t perWhole, perBar, beat;
  } cases[] = {
      {2, 2, 4, 16, 16, 8},   {2, 2, 5, 32, 32, 16}, {3, 2, 4, 16, 24, 8},  {4, 2, 4, 8, 16, 4},
      {2, 4, 4, 32, 16, 8},   {2, 4, 5, 32, 16, 8},  {3, 4, 4, 32, 24, 8},  {4, 4, 4, 16, 16, 4},
      {4, 4, 5, 32, 32, 8},   {6, 4, 4, 16, 24, 12}, {9, 4, 5, 32, 72, 24}, {12, 4, 4, 8, 24, 6},
      {3, 8, 4, 32, 12, 4},   {6, 8, 4, 32, 24, 12}, {9, 8, 4, 32, 36, 12}, {12, 8, 4, 16, 24, 6},
      {12, 8, 5, 32, 48, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << "/" << c.d << " depth " << c.depth);
    CMetreTemplate& metre = Template(c.n, c.d, c.depth);
    EXPECT_EQ(metre.UnitsPerWhole(), c.perWhole);
    EXPECT_EQ(metre.UnitsPerBar(), c.perBar);
    EXPECT_EQ(metre.Levels().beat.cellLength, c.beat);
  }
}

TEST_F(MetreTemplateTest, LevelsAndRanges) {
  const struct {
    int n, d;
    std::vector<uint32_t> cells;
  } cases[] = {
      {4, 4, {16, 8, 4, 2, 1}},   {3, 4, {24, 8, 4, 2, 1}},
      {3, 8, {12, 4, 2, 1, 0}},  // the 32-unit limit leaves a last level of empty cells
      {6, 8, {24, 12, 4, 2, 1}},  {9, 8, {36, 12, 4, 2, 1}},
      {12, 8, {24, 12, 6, 2, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << "/" << c.d);
    const MetreLevelSet& levels = Template(c.n, c.d, 4).Levels();
    ASSERT_EQ(levels.count, static_cast<int>(c.cells.size()));
    for (int i = 0; i < levels.count; ++i) {
      EXPECT_EQ(levels.levels[i].cellLength, c.cells[i]) << "level " << i;
      EXPECT_EQ(levels.levels[i].high, c.cells[i]);
      EXPECT_EQ(levels.levels[i].low, i + 1 < levels.count ? c.cells[i + 1] : 0u);
    }
  }
  // 3/8 at depth 4: 24 empty cells at the last level.
  EXPECT_EQ(Template(3, 8, 4).Levels().levels[4].cells.size(), 24u);
}

TEST_F(MetreTemplateTest, NoteAndRestSpellingsInFourFour) {
  CMetreTemplate& metre = Template(4, 4, 5);  // 32 units per whole: a unit is a 32nd
  const struct {
    uint32_t units;
    const char* note;
    const char* rest;
  } rows[] = {
      {1, "2/0", "2/0"},
      {3, "3/1", "3/0+2/0"},
      {6, "4/1", "4/0+3/0"},
      {7, "4/2", "4/0+3/0+2/0"},
      {11, "5/0+3/1", "5/0+3/0+2/0"},
      {12, "5/1", "5/0+4/0"},
      {13, "5/1+2/0", "5/0+4/0+2/0"},
      {15, "5/3", "5/0+4/0+3/0+2/0"},
      {24, "6/1", "6/0+5/0"},
      {29, "6/2+2/0", "6/0+5/0+4/0+2/0"},
      {31, "6/3+2/0", "6/0+5/0+4/0+3/0+2/0"},
      {32, "7/0", "7/0"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.units);
    EXPECT_EQ(Spell(metre.NoteEntry(row.units)), row.note);
    EXPECT_EQ(Spell(metre.RestEntry(row.units)), row.rest);
  }
  EXPECT_EQ(Spell(metre.NoteEntry(0)), "");
  EXPECT_EQ(Spell(metre.RestEntry(0)), "7/0");  // the bar rest
}

TEST_F(MetreTemplateTest, CompoundRestsAreDotted) {
  CMetreTemplate& six = Template(6, 8, 4);
  EXPECT_EQ(Spell(six.RestEntry(3)), "3/1");
  EXPECT_EQ(Spell(six.RestEntry(6)), "4/1");
  EXPECT_EQ(Spell(six.RestEntry(12)), "5/1");
  EXPECT_EQ(Spell(six.RestEntry(24)), "6/1");
  EXPECT_EQ(Spell(six.RestEntry(0)), "7/0");
  CMetreTemplate& four = Template(4, 4, 5);
  EXPECT_EQ(Spell(four.RestEntry(12)), "5/0+4/0");
}

TEST_F(MetreTemplateTest, BarRestsAndFullBars) {
  const struct {
    int n, d, depth;
    const char* barRest;
    const char* fullBar;
  } cases[] = {
      {4, 4, 5, "7/0", "7/0"}, {3, 4, 4, "7/0", "7/0"}, {2, 2, 5, "7/0", "7/0"}, {6, 8, 4, "7/0", "6/1"},
      {2, 4, 4, "6/0", "7/0"}, {3, 8, 4, "6/0", "7/0"}, {9, 8, 4, "", "7/0"},    {12, 8, 4, "", "7/0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << "/" << c.d);
    CMetreTemplate& metre = Template(c.n, c.d, c.depth);
    EXPECT_EQ(Spell(metre.RestEntry(0)), c.barRest);
    EXPECT_EQ(Spell(metre.FullBarRestEntry()), c.fullBar);
  }
  // Two bars of 2/4 rest: the bar rest, then the whole-bar value.
  EXPECT_EQ(Spell(Template(2, 4, 4).RestValuesFor(32)), "6/0+7/0");
  EXPECT_EQ(Spell(Template(4, 4, 5).RestValuesFor(64)), "7/0+7/0");
  // 12/8 at depth 5 spans 1.5 whole notes: a whole tied to a half.
  EXPECT_EQ(Spell(Template(12, 8, 5).NoteEntry(48)), "7/0+6/0");
  EXPECT_EQ(Spell(Template(4, 4, 5).NoteValuesFor(72)), "7/0+7/0+5/0");
}

TEST_F(MetreTemplateTest, GridSplitAndMerges) {
  CMetreTemplate& metre = Template(4, 4, 4);  // cells 16, 8, 4, 2, 1; beat 4
  const MetreLevelSet& levels = metre.Levels();
  const struct {
    UnitSpan span;
    bool rest;
    std::vector<UnitSpan> pieces;
  } cases[] = {
      {{0, 3}, false, {{0, 3}}},          // eighth + 16th merged into a dotted eighth
      {{1, 3}, false, {{1, 3}}},          // 16th + eighth, a doubling run, merged
      {{1, 3}, true, {{1, 1}, {2, 2}}},   // rests merge halving runs only
      {{2, 4}, false, {{2, 4}}},          // two eighths inside the half bar: a quarter
      {{6, 4}, false, {{6, 2}, {8, 2}}},  // across the middle of the bar: stay tied
      {{0, 16}, false, {{0, 16}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.span.start << "+" << c.span.length << (c.rest ? " rest" : ""));
    std::vector<UnitSpan> pieces;
    if (levels.SplitAtGrid(c.span, pieces)) {
      levels.MergeDottedRun(pieces, c.rest);
      if (!c.rest) levels.MergeEqualNeighbours(pieces);
    }
    ASSERT_EQ(pieces.size(), c.pieces.size());
    for (size_t i = 0; i < pieces.size(); ++i) EXPECT_EQ(pieces[i], c.pieces[i]) << i;
  }
  std::vector<UnitSpan> none;
  EXPECT_FALSE(levels.SplitAtGrid(UnitSpan{4, 0}, none));
  EXPECT_TRUE(none.empty());
}

// A note element over a span of a plain bar, dumped.
std::string NoteDump(uint32_t start, uint32_t length) {
  const ContentSnapshot plain = ContentSnapshot::Plain(0);
  const UnitSpan span{static_cast<int32_t>(start), length};
  INote note(NoteEdge(1, 0, span, plain, 0, 0.0f), NoteEdge(0, 0, span, plain, 0, 0.0f));
  std::string text;
  for (uint32_t i = 0; i < note.PartCount(); ++i) {
    if (i > 0) text += "~";  // tie
    text += std::to_string(note.Part(i).valueCode) + "/" + std::to_string(note.Part(i).dots);
  }
  return text;
}

std::string RestDump(uint32_t start, uint32_t length) {
  IRest rest(UnitSpan{static_cast<int32_t>(start), length}, 0, false, 0.0f);
  std::string text;
  for (uint32_t i = 0; i < rest.ValueCount(); ++i) {
    if (i > 0) text += " ";
    text += std::to_string(rest.Value(i).valueCode) + "/" + std::to_string(rest.Value(i).dots);
  }
  return text;
}

// The spelling of notes and rests at the positions of each metre, at the depth a 32nd-note
// metre tree asks for.
TEST_F(MetreTemplateTest, SpellsNotesAndRestsPerMetre) {
  const struct {
    int n, d;
    uint32_t start, length;
    const char* note;
    const char* rest;
  } cases[] = {
      // 2/4: 16 units, 32nds.
      {2, 4, 0, 16, "6/0", "7/0"},
      {2, 4, 0, 12, "5/1", "5/0 4/0"},
      {2, 4, 4, 8, "5/0", "4/0 4/0"},      // offbeat quarter; rests stay on the beat grid
      {2, 4, 6, 4, "3/0~3/0", "3/0 3/0"},  // an eighth across the beat: tied 16ths
      // 3/4: 24 units.
      {3, 4, 0, 24, "6/1", "7/0"},
      {3, 4, 0, 16, "6/0", "5/0 5/0"},
      {3, 4, 8, 16, "6/0", "5/0 5/0"},  // the two beats merge inside the bar
      {3, 4, 4, 8, "5/0", "4/0 4/0"},   // syncopated quarter
      // 4/4: 32 units.
      {4, 4, 0, 32, "7/0", "7/0"},
      {4, 4, 0, 24, "6/1", "6/0 5/0"},
      {4, 4, 8, 16, "6/0", "5/0 5/0"},  // a half across the middle of the bar
      {4, 4, 0, 12, "5/1", "5/0 4/0"},
      {4, 4, 4, 12, "5/1", "4/0 5/0"},      // eighth + quarter merge: a dotted quarter
      {4, 4, 12, 8, "4/0~4/0", "4/0 4/0"},  // eighths across the middle stay tied
      // 2/2: 32 units, beat a half.
      {2, 2, 0, 32, "7/0", "7/0"},
      {2, 2, 8, 16, "6/0", "5/0 5/0"},
      {2, 2, 12, 8, "4/0~4/0", "4/0 4/0"},  // across the half-note beat
      // 6/8: 24 units, beat a dotted quarter.
      {6, 8, 0, 24, "6/1", "6/1"},
      {6, 8, 0, 12, "5/1", "5/1"},
      {6, 8, 0, 8, "5/0", "4/0 4/0"},  // notes merge equal neighbours, rests do not
      {6, 8, 8, 8, "4/0~4/0", "4/0 4/0"},
      // 9/8: 36 units.
      {9, 8, 0, 36, "7/0~4/0", "7/0"},
      {9, 8, 12, 12, "5/1", "5/1"},
      {9, 8, 0, 24, "6/1", "5/1 5/1"},
      // 12/8: 48 units.
      {12, 8, 0, 48, "7/0~6/0", "7/0"},
      {12, 8, 0, 24, "6/1", "6/1"},
      {12, 8, 12, 24, "6/1", "5/1 5/1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << "/" << c.d << " [" << c.start << "+" << c.length << "]");
    ResetRhythmGlobals();
    CMetreTree tree(CTimeSignature(c.n, c.d), 32);
    ASSERT_TRUE(GetMetreTemplate()->RaiseDepth(CTimeSignature(c.n, c.d), tree.Depth()));
    EXPECT_EQ(NoteDump(c.start, c.length), c.note);
    EXPECT_EQ(RestDump(c.start, c.length), c.rest);
  }
}

TEST_F(MetreTemplateTest, MetreTreeDepthAtThirtySeconds) {
  const struct {
    int n, d, depth;
  } cases[] = {{4, 4, 5}, {2, 2, 5}, {12, 8, 5}, {2, 4, 4}, {3, 4, 4},
               {6, 8, 4}, {9, 8, 4}, {5, 4, 0},  {4, 0, 0}};
  for (const auto& c : cases) {
    CMetreTree tree(CTimeSignature(c.n, c.d), 32);
    EXPECT_EQ(tree.Depth(), c.depth) << c.n << "/" << c.d;
  }
}

TEST_F(MetreTemplateTest, TupletRunsAreStampedAndBeamed) {
  Template(4, 4, 5);
  ContentSnapshot triplet;
  triplet.normal = 2;
  triplet.actual = 3;
  triplet.ownSpan = UnitSpan{0, 8};
  triplet.barIndex = 3;
  triplet.tupletBytes[0] = 2;
  triplet.tupletBytes[1] = 3;
  triplet.tupletBytes[2] = 0;
  triplet.tupletBytes[3] = 4;  // a triplet eighth
  INote first(NoteEdge(1, 3, {0, 4}, triplet, 0, 0.0f), NoteEdge(0, 3, {0, 4}, triplet, 0, 0.0f));
  triplet.tupletBytes[2] = 1;
  INote second(NoteEdge(1, 3, {4, 4}, triplet, 0, 0.0f), NoteEdge(0, 3, {4, 4}, triplet, 0, 0.0f));
  ASSERT_EQ(first.PartCount(), 1u);
  EXPECT_EQ(first.Part(0).valueCode, 4);
  EXPECT_EQ(first.Part(0).bar, 3u);
  EXPECT_EQ(first.Part(0).tupletNormal, 2);
  EXPECT_EQ(first.Part(0).tupletActual, 3);
  EXPECT_EQ(first.Part(0).tupletPosition, 0);
  EXPECT_EQ(second.Part(0).tupletPosition, 1);
  EXPECT_EQ(first.Part(0).stem, 2);
  // Tuplet values beam whatever the beat.
  GetMetreTemplate()->JoinBeamAcrossNotes(first, second);
  EXPECT_EQ(first.Part(0).beamOrBarCount, 1u);
  EXPECT_EQ(second.Part(0).beamOrBarCount, 3u);
}

TEST_F(MetreTemplateTest, BeamsFollowTheBeat) {
  Template(4, 4, 5);  // beat 8 units
  const ContentSnapshot plain = ContentSnapshot::Plain(0);
  const auto eighth = [&](int32_t start) {
    const UnitSpan span{start, 4};
    return std::make_unique<INote>(NoteEdge(1, 0, span, plain, 0, 0.0f),
                                   NoteEdge(0, 0, span, plain, 0, 0.0f));
  };
  auto a = eighth(0);
  auto b = eighth(4);
  GetMetreTemplate()->JoinBeamAcrossNotes(*a, *b);
  EXPECT_EQ(a->Part(0).beamOrBarCount, 1u);
  EXPECT_EQ(b->Part(0).beamOrBarCount, 3u);
  auto c = eighth(4);
  auto d = eighth(8);  // the next beat
  GetMetreTemplate()->JoinBeamAcrossNotes(*c, *d);
  EXPECT_EQ(c->Part(0).beamOrBarCount, 0u);
  EXPECT_EQ(d->Part(0).beamOrBarCount, 0u);
  // Marks combine: onward then from-previous is both sides.
  b->MarkBeam(0, true);
  EXPECT_EQ(b->Part(0).beamOrBarCount, 2u);
  b->DropTrailingBeam();
  EXPECT_EQ(b->Part(0).beamOrBarCount, 3u);
  // Two eighths of one note across a beat boundary are not beamed.
  const UnitSpan across{12, 8};
  INote tied(NoteEdge(1, 0, across, plain, 0, 0.0f), NoteEdge(0, 0, across, plain, 0, 0.0f));
  ASSERT_EQ(tied.PartCount(), 2u);
  tied.BeamParts();
  EXPECT_EQ(tied.Part(0).beamOrBarCount, 0u);
  EXPECT_EQ(tied.Part(1).beamOrBarCount, 0u);
}

TEST_F(MetreTemplateTest, UnsupportedMetresAreRefusedAndLeaveTheTemplate) {
  CMetreTemplate& metre = Template(3, 4, 4);
  for (const CTimeSignature& bad : {CTimeSignature(5, 4), CTimeSignature(7, 8), CTimeSignature(4, 0),
                                    CTimeSignature(0, 0), CTimeSignature(4, 16)}) {
    g_RhythmDiagnostics.clear();
    EXPECT_FALSE(metre.SetTimeSignature(bad));
    EXPECT_FALSE(metre.RaiseDepth(bad, 5));
    ASSERT_EQ(g_RhythmDiagnostics.size(), 2u);
    EXPECT_EQ(g_RhythmDiagnostics[0].key, "RH_unsupportedmetre");
    EXPECT_EQ(metre.UnitsPerBar(), 24u);
  }
}

TEST_F(MetreTemplateTest, RaiseDepthOnlyRises) {
  CMetreTemplate* metre = GetMetreTemplate();
  EXPECT_EQ(metre->UnitsPerBar(), 0u);                      // nothing built before the first metre
  ASSERT_TRUE(metre->RaiseDepth(CTimeSignature(4, 4), 2));  // the pending rebuild at depth 4
  EXPECT_EQ(metre->Depth(), 4);
  EXPECT_EQ(metre->UnitsPerWhole(), 16u);
  ASSERT_TRUE(metre->RaiseDepth(CTimeSignature(4, 4), 5));
  EXPECT_EQ(metre->UnitsPerWhole(), 32u);
  ASSERT_TRUE(metre->RaiseDepth(CTimeSignature(4, 4), 3));
  EXPECT_EQ(metre->Depth(), 5);
  EXPECT_EQ(metre->UnitsPerWhole(), 32u);
  ASSERT_TRUE(metre->SetTimeSignature(CTimeSignature(4, 4)));
  EXPECT_EQ(metre->Depth(), 4);
  EXPECT_EQ(metre->UnitsPerWhole(), 16u);
  // Another metre at the same depth still gets tables of its own.
  ASSERT_TRUE(metre->RaiseDepth(CTimeSignature(3, 4), 4));
  EXPECT_EQ(metre->Depth(), 4);
  EXPECT_EQ(metre->UnitsPerBar(), 24u);
}

TEST_F(MetreTemplateTest, LongNoteValuesStayWithinCapacity) {
  CMetreTemplate& metre = Template(4, 4, 5);
  const NoteValueList many = metre.NoteValuesFor(32 * 100);
  EXPECT_EQ(many.count, kNoteValueCapacity);
  EXPECT_GT(many.dropped, 0u);
  const RestValueList rests = metre.RestValuesFor(32 * 40);
  EXPECT_EQ(rests.count, kRestValueCapacity);
  EXPECT_GT(rests.dropped, 0u);
}

}  // namespace
