/*
 * Exercises how note and rest elements are written into a track's per-note arrays of values, and
 * how the score builder clears, rebuilds and merges those arrays. A test sets a bar grid and some
 * notes, then either places entries straight into a note or builds an element and stores it, and
 * checks the counts, bars and data pointers left behind. Tests of the builder call Reset first,
 * then FillBar for the bars to rebuild, then RebuildPending. The builder, the metre template and
 * the diagnostics list are reached globally, so tests reset or clear what they depend on.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "rhythm/metre_template.h"
#include "rhythm/metre_tree.h"
#include "rhythm/notation_elements.h"
#include "rhythm/score_builder.h"
#include "rhythm_test_track.h"

namespace {

using rhythm_test::NoteSpec;

class NotationStoreTest : public rhythm_test::TrackFixture {
 protected:
  void SetUp() override {
    TrackFixture::SetUp();
    // With bars of 2 s, a time t lies in bar t / 2: a note from 6 s to 16 s fills bars 3 to 7.
    // Tests that need another number of bars call SetGrid again.
    SetGrid(4, 4, 100, 2.0f);
    // A fatal failure here keeps the test body from running, so no element is built on a template
    // that lacks this depth.
    ASSERT_TRUE(GetMetreTemplate()->RaiseDepth(CTimeSignature(4, 4), 5));
  }

  // A stored entry of value code `code` in `bar`, optionally with attached data.
  static TLNotationPart Entry(uint32_t bar, uint8_t code, const char* data = nullptr, uint32_t barRests = 0) {
    // The attached block includes the terminating zero, so tests can read it back as a string. It
    // is allocated with malloc and handed to the note, whose arrays the fixture frees.
    TLNotationPart part = NotationPartZero();
    part.bar = bar;
    part.valueCode = code;
    part.beamOrBarCount = barRests;
    if (data != nullptr) {
      part.dataLength = static_cast<uint32_t>(std::strlen(data) + 1);
      part.data = static_cast<uint8_t*>(std::malloc(part.dataLength));
      std::memcpy(part.data, data, part.dataLength);
    }
    return part;
  }

  // A plain note element of note n over `span` of `bar`.
  static std::unique_ptr<INote> Element(uint32_t n, uint32_t bar, UnitSpan span) {
    // Both edges get the same bar, note and span, so the element starts out within one bar; a
    // longer note needs AddFullBars.
    const ContentSnapshot plain = ContentSnapshot::Plain(bar);
    return std::make_unique<INote>(NoteEdge(1, PackBarAndNote(bar, n), span, plain, 0, 0.0f),
                                   NoteEdge(0, PackBarAndNote(bar, n), span, plain, 0, 0.0f));
  }

  // Lists the bars of the stored parts in array order. A count of -1 (nothing stored yet) skips
  // the loop and gives an empty text.
  static std::string Bars(uint32_t n) {
    std::string text;
    for (int32_t i = 0; i < Note(n).notationCount; ++i) {
      text += (i ? " " : "") + std::to_string(Note(n).notation[i].bar);
    }
    return text;
  }
};

TEST_F(NotationStoreTest, PartsStayInBarOrder) {
  SetNotes({{6.0f, 16.0f}});
  // Bar 6 is left out, so storing bar 5 has to insert before 7 rather than append; bar 9 then
  // covers the append case.
  Note(0).notation[0] = Entry(3, 7);
  Note(0).notation[1] = Entry(4, 7);
  Note(0).notation[2] = Entry(7, 7);
  Note(0).notationCount = 3;
  EXPECT_TRUE(Element(0, 5, {0, 32})->StoreIntoTrack(PackBarAndNote(0, 99)));
  EXPECT_EQ(Bars(0), "3 4 5 7");
  EXPECT_TRUE(Element(0, 9, {0, 32})->StoreIntoTrack(PackBarAndNote(0, 99)));
  EXPECT_EQ(Bars(0), "3 4 5 7 9");
}

TEST_F(NotationStoreTest, PartsBeyondTheRangeAreNotStored) {
  SetNotes({{10.0f, 14.0f}});
  auto element = Element(0, 5, {0, 32});
  element->AddFullBars(GetMetreTemplate()->FullBarNoteEntry(), 6, {0, 32});
  ASSERT_EQ(element->PartCount(), 2u);
  // The packed pair serves here as first and last bar: the range 5 to 5 admits the part in bar 5
  // and drops the full bar in 6.
  element->StoreIntoTrack(PackBarAndNote(5, 5));
  EXPECT_EQ(Bars(0), "5");
}

TEST_F(NotationStoreTest, ChordMatesCopyTheFirstNote) {
  Track().flags = 0x40;  // level filter on
  SetNotes({{0.0f, 1.0f}, {0.0f, 1.0f}, {0.5f, 1.0f}, {1.0f, 2.0f}, {1.5f, 2.0f}});
  // Every later note is marked as a mate, so only its level and its start time can decide whether
  // it gets a copy.
  for (uint32_t n = 1; n < 5; ++n) {
    Note(n).chordLink = 0.0f;
    Note(n).restCount = -1;
  }
  Note(2).level = 255;  // hidden by the level filter (threshold 100)
  auto element = Element(0, 0, {0, 16});
  element->Part(0).data = nullptr;
  ASSERT_TRUE(element->StoreIntoTrack(PackBarAndNote(0, 0)));
  EXPECT_EQ(Note(0).notationCount, 1);
  EXPECT_EQ(Note(1).notationCount, 1);   // a mate
  EXPECT_EQ(Note(2).notationCount, -1);  // hidden: skipped
  EXPECT_EQ(Note(3).notationCount, -1);  // starts at the chord note's end: the walk stops
  EXPECT_EQ(Note(4).notationCount, -1);
  EXPECT_EQ(Note(1).notation[0].valueCode, Note(0).notation[0].valueCode);
}

TEST_F(NotationStoreTest, RestTimeTolerance) {
  SetNotes({{1.0f, 2.0f}});
  // A rest may lie before its note but not after its start: 0.00005 s late is tolerated, 0.0002 s
  // is refused and leaves the count alone.
  IRest early(UnitSpan{0, 16}, PackBarAndNote(0, 0), false, 1.00005f);
  EXPECT_TRUE(early.StoreIntoTrack(0));
  EXPECT_EQ(Note(0).restCount, 1);
  IRest late(UnitSpan{0, 16}, PackBarAndNote(0, 0), false, 1.0002f);
  EXPECT_FALSE(late.StoreIntoTrack(0));
  EXPECT_EQ(Note(0).restCount, 1);
  IRest missing(UnitSpan{0, 16}, PackBarAndNote(0, 9), false, 0.0f);
  EXPECT_FALSE(missing.StoreIntoTrack(0));
  Note(0).restCount = -1;  // a chord mate takes no rests
  EXPECT_FALSE(early.StoreIntoTrack(0));
}

TEST_F(NotationStoreTest, BarRestsMergeIntoOneEntry) {
  SetNotes({{12.0f, 14.0f}});
  // Each bar adjoins the one before, so the first entry stays at bar 3 and its count grows to 3.
  for (uint32_t bar : {3u, 4u, 5u}) {
    IRest rest(UnitSpan{0, 32}, PackBarAndNote(bar, 0), true, 0.0f);
    ASSERT_TRUE(rest.StoreIntoTrack(0));
  }
  ASSERT_EQ(Note(0).restCount, 1);
  EXPECT_EQ(Note(0).rests[0].bar, 3u);
  EXPECT_EQ(Note(0).rests[0].beamOrBarCount, 3u);
  EXPECT_EQ(Note(0).rests[0].valueCode, 7);
}

TEST_F(NotationStoreTest, HeldNotesAndRestsStayWithinCapacity) {
  // A note held over 80 bars would need 80 values.
  SetNotes({{1.0f, 161.0f}});
  // Bar 80 runs from 160 s to 162 s and holds the note's end at 161 s, so 81 bars cover the whole
  // note.
  Track().barCount = 81;
  g_RhythmDiagnostics.clear();
  GetScoreBuilder()->Reset();
  CMetreTree tree(CTimeSignature(4, 4), 32);
  for (uint32_t b = 0; b < 81; ++b) GetScoreBuilder()->FillBar(b, CTimeSignature(4, 4), tree);
  GetScoreBuilder()->RebuildPending(PackBarAndNote(0, 80), false);
  EXPECT_EQ(Note(0).notationCount, kTLMaxNotationParts);
  ASSERT_FALSE(g_RhythmDiagnostics.empty());
  EXPECT_EQ(g_RhythmDiagnostics[0].key, "RH_notationoverflow");
  // Neighbours may share a bar, since one bar can need several tied values; the order must hold
  // even when the list was cut short.
  for (int32_t i = 1; i < Note(0).notationCount; ++i) {
    EXPECT_LE(Note(0).notation[i - 1].bar, Note(0).notation[i].bar);
  }

  // Twenty ordinary rests before one note: sixteen are kept.
  SetNotes({{100.0f, 101.0f}});
  g_RhythmDiagnostics.clear();
  for (uint32_t bar = 0; bar < 20; ++bar) {
    IRest rest(UnitSpan{0, 8}, PackBarAndNote(bar, 0), false, 1.0f);
    // Storing reports success even for the rests that no longer fit; only the diagnostic tells
    // that they were dropped.
    EXPECT_TRUE(rest.StoreIntoTrack(0));
  }
  EXPECT_EQ(Note(0).restCount, kTLMaxRestParts);
  ASSERT_FALSE(g_RhythmDiagnostics.empty());
  EXPECT_EQ(g_RhythmDiagnostics.back().key, "RH_restoverflow");
}

TEST_F(NotationStoreTest, AttachedDataIsNeverShared) {
  SetNotes({{0.0f, 1.0f}, {0.0f, 1.0f}});
  Note(1).chordLink = 0.0f;
  Note(1).restCount = -1;
  Note(0).notation[0] = Entry(0, 5, "stem-up");
  Note(0).notationCount = 1;
  Note(0).rests[0] = Entry(0, 5, "placed");
  Note(0).restCount = 1;
  {
    // The copies die at the end of this block, so the strings checked after it must live in memory
    // the track owns.
    INote copy(MakeNotePartRef(0, 0));
    ASSERT_EQ(copy.PartCount(), 1u);
    EXPECT_NE(copy.Part(0).data, Note(0).notation[0].data);
    EXPECT_STREQ(reinterpret_cast<const char*>(copy.Part(0).data), "stem-up");
    IRest rest(MakeRestPartRef(0, 0));
    EXPECT_NE(rest.Value(0).data, Note(0).rests[0].data);
    // Storing the copy again gives the note and its chord mate arrays of their own.
    copy.StoreIntoTrack(PackBarAndNote(0, 5));
  }
  ASSERT_EQ(Note(0).notationCount, 2);
  // The mate had no parts before, yet ends with two: it receives the first note's whole list, not
  // just the part added last.
  ASSERT_EQ(Note(1).notationCount, 2);
  EXPECT_NE(Note(0).notation[0].data, Note(0).notation[1].data);
  EXPECT_NE(Note(1).notation[0].data, Note(0).notation[0].data);
  EXPECT_STREQ(reinterpret_cast<const char*>(Note(1).notation[1].data), "stem-up");
  // The arrays are freed by the fixture one by one: a shared block would be freed twice.
}

TEST_F(NotationStoreTest, ClearingCutsBarRestsAroundTheRebuiltBars) {
  SetGrid(4, 4, 10, 2.0f);
  SetNotes({{16.0f, 18.0f}});
  Note(0).rests[0] = Entry(2, 7, "kept", 5);
  Note(0).rests[1] = Entry(1, 4);  // an ordinary rest outside: stays
  Note(0).rests[2] = Entry(4, 4);  // inside: goes
  Note(0).restCount = 3;
  Note(0).notation[0] = Entry(3, 7);
  Note(0).notation[1] = Entry(4, 7);
  Note(0).notation[2] = Entry(5, 7);
  Note(0).notation[3] = Entry(8, 7);
  Note(0).notationCount = 4;
  // The bar rest covers bars 2 to 6. Cutting out 4 and 5 leaves 2 to 3 (count 2) and bar 6 (count
  // 1). The second piece goes right behind the first, which moves the ordinary rest of bar 1 to
  // index 2.
  GetScoreBuilder()->ClearRebuiltBars(4, 5, 0, 0, false);
  EXPECT_EQ(Bars(0), "3 8");
  ASSERT_EQ(Note(0).restCount, 3);
  EXPECT_EQ(Note(0).rests[0].bar, 2u);
  EXPECT_EQ(Note(0).rests[0].beamOrBarCount, 2u);
  EXPECT_EQ(Note(0).rests[1].bar, 6u);
  EXPECT_EQ(Note(0).rests[1].beamOrBarCount, 1u);
  EXPECT_NE(Note(0).rests[0].data, Note(0).rests[1].data);  // each piece owns its data
  EXPECT_EQ(Note(0).rests[2].bar, 1u);

  // To the end: only what lies before the rebuilt bars stays.
  GetScoreBuilder()->ClearRebuiltBars(4, 5, 0, 0, true);
  EXPECT_EQ(Bars(0), "3");
  // The piece at bar 6 goes as well, because it lies behind the rebuilt bars.
  ASSERT_EQ(Note(0).restCount, 2);
  EXPECT_EQ(Note(0).rests[0].beamOrBarCount, 2u);
  EXPECT_EQ(Note(0).rests[1].bar, 1u);
}

TEST_F(NotationStoreTest, DumpTexts) {
  auto dotted = Element(0, 0, {0, 12});
  EXPECT_EQ(dotted->Dump(), "004.   <0,12>  ");
  auto tied = Element(0, 0, {12, 8});
  tied->BeamParts();
  // The span of 8 from position 12 crosses the beat at 16, so it becomes two tied eighths. Both
  // print the span of the whole element, not their own.
  EXPECT_EQ(tied->Dump(), "008   ^ <12,8>  008    <12,8>  ");
  // An open tied note without parts dumps only the tie mark.
  const ContentSnapshot plain = ContentSnapshot::Plain(0);
  INote empty(NoteEdge(1, 0, {0, 0}, plain, 1, 0.0f), NoteEdge(0, 0, {0, 0}, plain, 1, 0.0f));
  EXPECT_EQ(empty.PartCount(), 0u);
  EXPECT_EQ(empty.Dump(), "^");
  IRest rest(UnitSpan{0, 6}, 0, false, 0.0f);
  // A length of 6 is split into 4 + 2, an eighth and a sixteenth, where a note could take a dot.
  EXPECT_EQ(rest.Dump(), "%008% <0,6>  %016% <0,6>  ");
}

TEST_F(NotationStoreTest, BarRestMergingAfterRebuild) {
  SetGrid(4, 4, 4, 2.0f);
  SetNotes({{6.0f, 8.0f}});
  // These entries bypass StoreIntoTrack, so they are still separate when MergeBarRests joins bar 0
  // with bars 1 and 2 into a count of 3.
  Note(0).rests[0] = Entry(0, 7, nullptr, 1);
  Note(0).rests[1] = Entry(1, 7, nullptr, 2);
  Note(0).restCount = 2;
  GetScoreBuilder()->MergeBarRests();
  ASSERT_EQ(Note(0).restCount, 1);
  EXPECT_EQ(Note(0).rests[0].beamOrBarCount, 3u);
}

TEST_F(NotationStoreTest, FailedBarsStayPendingUntilTheyStore) {
  SetGrid(4, 4, 2, 2.0f);
  SetNotes({{2.5f, 3.0f}});
  CScoreBuilder* builder = GetScoreBuilder();
  builder->Reset();
  CMetreTree tree(CTimeSignature(4, 4), 32);
  builder->FillBar(0, CTimeSignature(4, 4), tree);
  builder->FillBar(1, CTimeSignature(4, 4), tree);
  Note(0).restCount = -1;  // for now a chord mate: its rests cannot be stored
  builder->RebuildPending(PackBarAndNote(0, 1), false);
  // Both bars depend on this note's rests, the empty bar 0 as well as the gap from 2.0 s to 2.5 s,
  // so neither is done.
  EXPECT_EQ(builder->PendingBars(), (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(Note(0).notationCount, 1);  // the note itself is stored meanwhile
  Note(0).restCount = 0;
  builder->RebuildPending(PackBarAndNote(1, 1), false);  // starts again at pending bar 0
  EXPECT_TRUE(builder->PendingBars().empty());
  ASSERT_EQ(Note(0).restCount, 2);
  EXPECT_EQ(Note(0).rests[0].beamOrBarCount, 1u);  // bar 0: a bar rest
  EXPECT_EQ(Note(0).rests[1].bar, 1u);             // the quarter rest before the note
  // Bar 1 was rebuilt twice, but its part was replaced rather than added again.
  EXPECT_EQ(Note(0).notationCount, 1);
}

TEST_F(NotationStoreTest, NoBarLinesHoldsNoBars) {
  SetGrid(4, 4, 0, 2.0f);
  SetNotes({{0.0f, 1.0f}});
  EXPECT_EQ(GetScoreBuilder()->Reset(), 0u);
  // The requested range names bars 0 to 3, but without bar lines there is nothing to rebuild and
  // the note stays untouched.
  EXPECT_EQ(GetScoreBuilder()->RebuildPending(PackBarAndNote(0, 3), false), 0);
  EXPECT_EQ(Note(0).notationCount, -1);
  EXPECT_EQ(GetBuilderBar(0), nullptr);
}

}  // namespace
