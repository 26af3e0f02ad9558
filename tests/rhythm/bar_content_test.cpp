#include "rhythm/bar_content.h"

#include <gtest/gtest.h>

#include <vector>

#include "rhythm/metre_template.h"
#include "rhythm/notation_elements.h"
#include "rhythm_test_track.h"

namespace {

// One triplet group over the first beat of a 4/4 bar of 2 s: 8 bar units, 12 group units of
// 1/24 s each (one triplet eighth is 4 units).
constexpr double kGroupUnit = 0.5 / 12.0;

class BarContentTest : public rhythm_test::TrackFixture {
 protected:
  void SetUp() override {
    TrackFixture::SetUp();
    SetGrid(4, 4, 2, 2.0f);
    ASSERT_TRUE(GetMetreTemplate()->RaiseDepth(CTimeSignature(4, 4), 5));
  }
  static std::unique_ptr<BarContent> Triplet() {
    return std::make_unique<BarContent>(0, 2, 3, UnitSpan{0, 8}, 0.0, 0.5, 8, 12);
  }
  static float T(double units) { return static_cast<float>(units * kGroupUnit); }
};

TEST_F(BarContentTest, NoteStartingBeforeTheContent) {
  SetNotes({{1.5f, 2.5f}});
  BarContent plain(1, 2.0, 4.0, 32);
  EXPECT_EQ(plain.NoteSpan(0), (UnitSpan{0, 8}));
  EXPECT_EQ(plain.OwnSpan(), (UnitSpan{0, 8}));
  EXPECT_TRUE(plain.HoldsNote(0) == false);
}

TEST_F(BarContentTest, GapInsideATripletBecomesARest) {
  SetNotes({{T(0), T(4)}, {T(8), T(12)}});
  auto group = Triplet();
  EXPECT_EQ(group->TupletBytes()[3], 4);  // a tuplet unit is an eighth
  group->AddNoteEdge(0, true);
  group->AddNoteEdge(0, false);
  EXPECT_FALSE(group->IsClosed());
  group->AddNoteEdge(1, true);
  const auto& items = group->Elements().Items();
  ASSERT_EQ(items.size(), 2u);
  ASSERT_FALSE(items[1]->IsNote());
  const auto& rest = static_cast<const IRest&>(*items[1]);
  EXPECT_EQ(rest.GetSpan(), (UnitSpan{4, 4}));
  ASSERT_EQ(rest.ValueCount(), 1u);
  EXPECT_EQ(rest.Value(0).valueCode, 4);
  EXPECT_EQ(rest.Value(0).tupletPosition, 1);
  EXPECT_EQ(rest.Value(0).tupletActual, 3);
  group->AddNoteEdge(1, false);  // ends exactly at the group's last unit
  EXPECT_TRUE(group->IsClosed());
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(static_cast<const INote&>(*items[2]).Part(0).tupletPosition, 2);
}

TEST_F(BarContentTest, EndOneUnitEarlyLeavesTheGroupOpen) {
  SetNotes({{T(0), T(11)}});
  auto group = Triplet();
  group->AddNoteEdge(0, true);
  group->AddNoteEdge(0, false);
  EXPECT_FALSE(group->IsClosed());
  EXPECT_TRUE(group->HoldsNote(0));
}

TEST_F(BarContentTest, ClosingAnOpenGroup) {
  // Without as-rest, a pending start ends at the group's end.
  SetNotes({{T(0), 1.0f}, {1.5f, 2.0f}});
  auto held = Triplet();
  held->AddNoteEdge(0, true);
  EXPECT_TRUE(held->Elements().Items().empty());
  held->CloseGroup(false, 1, 0.5f);
  EXPECT_TRUE(held->IsClosed());
  ASSERT_EQ(held->Elements().Items().size(), 1u);
  const auto& note = static_cast<const INote&>(*held->Elements().Items()[0]);
  EXPECT_TRUE(note.IsTiedOnward());
  EXPECT_TRUE(held->Elements().HasNoPending());

  // With as-rest, the rest of the group becomes a rest before the next note.
  SetNotes({{T(0), T(4)}, {1.5f, 2.0f}});
  auto resting = Triplet();
  resting->AddNoteEdge(0, true);
  resting->AddNoteEdge(0, false);
  resting->CloseGroup(true, 1, 1.5f);
  ASSERT_EQ(resting->Elements().Items().size(), 2u);
  const auto& rest = static_cast<const IRest&>(*resting->Elements().Items()[1]);
  EXPECT_EQ(rest.GetSpan(), (UnitSpan{4, 8}));
  EXPECT_EQ(rest.Value(0).valueCode, 5);  // a triplet quarter
  EXPECT_EQ(rest.Value(0).tupletPosition, 2);
  // A rest for a note that does not exist is not made.
  auto missing = Triplet();
  missing->AddNoteEdge(0, true);
  missing->AddNoteEdge(0, false);
  missing->CloseGroup(true, 99, 1.5f);
  EXPECT_EQ(missing->Elements().Items().size(), 1u);
}

TEST_F(BarContentTest, SecondStartReplacesTheFirst) {
  SetNotes({{0.0f, 1.0f}});
  BarContent plain(0, 0.0, 2.0, 32);
  NotationElementList list;
  const ContentSnapshot snapshot = ContentSnapshot::Plain(0);
  list.AddEdge(NoteEdge(1, PackBarAndNote(0, 0), {0, 16}, snapshot, 0, 0.0f), plain);
  list.AddEdge(NoteEdge(1, PackBarAndNote(0, 0), {8, 8}, snapshot, 0, 0.5f), plain);
  list.AddEdge(NoteEdge(0, PackBarAndNote(0, 0), {8, 8}, snapshot, 0, 1.0f), plain);
  ASSERT_EQ(list.Items().size(), 1u);
  EXPECT_EQ(static_cast<const INote&>(*list.Items()[0]).FirstEdge().span, (UnitSpan{8, 8}));
  // An end without a start is dropped in a plain content.
  list.AddEdge(NoteEdge(0, PackBarAndNote(0, 0), {8, 8}, snapshot, 0, 1.0f), plain);
  EXPECT_EQ(list.Items().size(), 1u);
}

// A rest made for a content knows the content only through its snapshot: the rest lies over
// the span it is given (not the content's own span), in the snapshot's bar, with its tuplet
// bytes; a plain rest is cut at the beat.
TEST_F(BarContentTest, ARestTakesBarAndTupletBytesFromTheSnapshot) {
  SetNotes({{0.0f, 2.0f}});
  ContentSnapshot triplet = ContentSnapshot::Of(BarContent(3, 2, 3, UnitSpan{0, 8}, 6.0, 6.5, 8, 12));
  triplet.tupletBytes[2] = 1;  // inside the group
  struct Case {
    const char* what;
    ContentSnapshot content;
    UnitSpan span;
    std::vector<uint8_t> codes;
    uint8_t normal, actual, position, unit;
  };
  const Case cases[] = {
      {"a triplet eighth in the group's middle", triplet, {4, 4}, {4}, 2, 3, 1, 4},
      {"a plain quarter on the second beat", ContentSnapshot::Plain(2), {8, 8}, {5}, 1, 1, 0, 0},
      {"a plain quarter across the second beat", ContentSnapshot::Plain(2), {4, 8}, {4, 4}, 1, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const IRest rest(c.content, c.span, 0, 0.25f);
    EXPECT_EQ(rest.GetSpan(), c.span);
    EXPECT_EQ(rest.BarIndex(), c.content.barIndex);
    EXPECT_FLOAT_EQ(rest.Time(), 0.25f);
    ASSERT_EQ(rest.ValueCount(), c.codes.size());
    for (uint32_t i = 0; i < rest.ValueCount(); ++i) {
      const TLNotationPart& value = rest.Value(i);
      EXPECT_EQ(value.valueCode, c.codes[i]);
      EXPECT_EQ(value.bar, c.content.barIndex);
      EXPECT_EQ(value.tupletNormal, c.normal);
      EXPECT_EQ(value.tupletActual, c.actual);
      EXPECT_EQ(value.tupletPosition, c.position);
      EXPECT_EQ(value.tupletUnit, c.unit);
    }
  }
}

TEST_F(BarContentTest, StoredEntryReferences) {
  SetNotes({{1.0f, 3.0f}});
  Note(0).notation[0] = NotationPartZero();
  Note(0).notation[0].bar = 0;
  Note(0).notation[1] = NotationPartZero();
  Note(0).notation[1].bar = 1;
  Note(0).notationCount = 2;
  const NotationPartRef first = MakeNotePartRef(0, 0);
  EXPECT_EQ(first.startHalf.inner, 0u);
  EXPECT_EQ(first.endHalf.inner, 1u);  // the note goes on in the next entry
  EXPECT_FLOAT_EQ(first.startHalf.Time(), 1.0f);
  const NotationPartRef second = MakeNotePartRef(0, 1);
  EXPECT_EQ(second.startHalf.inner, 1u);
  EXPECT_EQ(second.endHalf.inner, 0u);
  EXPECT_EQ(second.barIndex, 1u);
  EXPECT_EQ(second.isNote, 1u);
  EXPECT_EQ(MakeNotePartRef(5, 0).entry, nullptr);  // no such note
  EXPECT_EQ(MakeRestPartRef(0, 99).entry, nullptr);
}

}  // namespace
