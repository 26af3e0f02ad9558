// The beam, spanner and tuplet collection: slurs and ties started and ended by chords, full
// tables, beam groups flushed at barlines, ties cut by a line break and tuplets closed by their
// time, drawn into a recording.
#include "render/spanner_collection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "render/staff_objects.h"
#include "score/pages/score_pages.h"
#include "staff_object_fixture.h"

namespace {

using SpannerCollection = StaffObjects;

// A symbol object: sub-kind, voice, 14-bit span and its two placement bytes.
std::vector<std::uint8_t> Symbol(int subKind, int voice, int span, std::uint8_t byte3, std::uint8_t byte4) {
  return {static_cast<std::uint8_t>(subKind << 3 | 6), static_cast<std::uint8_t>(span & 0xFF),
          static_cast<std::uint8_t>(voice << 6 | (span >> 8 & 0x3F)), byte3, byte4};
}

// A quarter-note chord of voice 0 with heads at the positions given.
std::vector<std::uint8_t> Chord(std::initializer_list<std::uint8_t> heads) {
  // Sized at once and filled in place: GCC 12 at -O2 takes an insert behind the header bytes for
  // a read past their end.
  std::vector<std::uint8_t> bytes(5 + heads.size(), 0);
  bytes[0] = static_cast<std::uint8_t>(heads.size() << 3 | 4);
  bytes[1] = 5 << 2;
  std::copy(heads.begin(), heads.end(), bytes.begin() + 5);
  return bytes;
}

std::vector<std::uint8_t> Join(std::initializer_list<std::vector<std::uint8_t>> parts) {
  std::vector<std::uint8_t> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

SpanChord At(double x, int voice, int ticks) {
  SpanChord chord;
  chord.x = x;
  chord.voice = voice;
  chord.ticks = ticks;
  chord.topHeadY = chord.bottomHeadY = -106;
  chord.durationCode = 5;
  return chord;
}

TEST_F(SpannerCollection, ASlurStartsAtTheNextChordOfAnyVoiceAndEndsInItsOwn) {
  Use(Symbol(1, 0, 256, 64, 0x80 | 30));
  DrawSymbolObject(context);
  ASSERT_EQ(g_ScorePageBoxes.count, 1);
  AdvanceSpannersAtChord(context, At(120, 1, 256));  // another voice: starts here
  AdvanceSpannersAtChord(context, At(140, 1, 256));  // another voice: its time does not count
  EXPECT_EQ(CountCalls("fill winding"), 0);
  AdvanceSpannersAtChord(context, At(160, 0, 256));
  EXPECT_EQ(CountCalls("fill winding"), 1);
  EXPECT_EQ(g_ScorePageBoxes.boxes[0].left, 123);  // the symbol's box follows the drawn curve
  EXPECT_EQ(g_ScorePageBoxes.boxes[0].right, 163);
  for (const auto& voice : memory->spans.spanners.slots)
    for (const SpannerSlot& slot : voice) EXPECT_EQ(slot.type, kSpannerFree);
}

// A slur, tie, pedal mark or ornament whose position the page layout stores takes its ends from
// the layout's entry (the start at its left and top, the end at its right and bottom), as a
// tuplet does, instead of the chords' points.
TEST_F(SpannerCollection, StoredPositionsOfThePageLayoutPlaceTheEnds) {
  auto layout = std::make_unique<PageLayout>();
  layout->itemCount = 4;
  const std::int32_t entry[4] = {150, 250, 90, 96};  // page pixels, y downwards
  std::copy(entry, entry + 4, layout->objectBoxes[3]);
  // Draws the symbol between two chords, with or without the layout; its box and its glyphs.
  const auto draw = [&](int subKind, bool withLayout, std::vector<RecordedPoint>* glyphs) {
    recording.calls.clear();
    ClearScorePageBoxes();
    ResetStaffWalkMemory(memory.get());
    Use(Join({Symbol(subKind, 0, 256, 0, 0x80 | 30), Chord({16}), Chord({16})}));
    context.layout = withLayout ? layout.get() : nullptr;
    context.hasLayout = withLayout;
    context.objectNumber = 3;
    DrawSymbolObject(context);
    context.objectNumber = 4;
    context.offset = 5;
    AdvanceSpannersAtChord(context, At(100, 0, 256));
    context.offset = 11;
    AdvanceSpannersAtChord(context, At(140, 0, 256));
    *glyphs = Glyphs(subKind == 10 ? "pedalengage" : "trill");
    return g_ScorePageBoxes.boxes[0];
  };
  for (const int subKind : {1, 2, 10, 12}) {
    SCOPED_TRACE(subKind);
    std::vector<RecordedPoint> glyphs, chordGlyphs;
    const ObjectBox atChords = draw(subKind, false, &chordGlyphs);
    const ObjectBox stored = draw(subKind, true, &glyphs);
    EXPECT_NE(atChords.left, 150);
    EXPECT_EQ(stored.left, 150);
    if (subKind <= 2) {
      EXPECT_EQ(CountCalls("fill winding"), 1);
      EXPECT_EQ(stored.right, 250);  // the curve reaches the stored end
      continue;
    }
    // The sign stands at the stored start point.
    EXPECT_EQ(stored.top, 90);
    ASSERT_EQ(glyphs.size(), 1u);
    ASSERT_EQ(chordGlyphs.size(), 1u);
    EXPECT_NEAR(glyphs[0].x - chordGlyphs[0].x, stored.left - atChords.left, 0.01);
    EXPECT_NEAR(glyphs[0].y - chordGlyphs[0].y, stored.top - atChords.top, 0.01);
  }
  context.layout = nullptr;
  context.hasLayout = false;
}

TEST_F(SpannerCollection, ANinthSlurOfAVoiceIsDroppedWithoutDisturbingTheOthers) {
  Use(Symbol(1, 2, 256, 64, 30));
  for (int i = 0; i < 9; ++i) DrawSymbolObject(context);
  EXPECT_EQ(g_ScorePageBoxes.count, 9);  // the dropped one still takes its box
  for (const SpannerSlot& slot : memory->spans.spanners.slots[2]) EXPECT_EQ(slot.type, kSpannerSlur);
  AdvanceSpannersAtChord(context, At(100, 2, 256));
  AdvanceSpannersAtChord(context, At(140, 2, 256));
  EXPECT_EQ(CountCalls("fill winding"), 8);
}

TEST_F(SpannerCollection, ATieFromTheLastChordOfALineDrawsItsFirstHalf) {
  Use(Join({Symbol(2, 0, 256, 0, 0), Chord({16}), {LayoutMarkSystemEnd}}));
  DrawSymbolObject(context);
  context.offset = 5;
  AdvanceSpannersAtChord(context, At(100, 0, 256));
  context.penX = 300;
  EndTiesAtSystemBreak(context);
  EXPECT_EQ(CountCalls("fill winding"), 1);
  EXPECT_EQ(g_ScorePageBoxes.boxes[0].left, 111);  // a stem-up chord's tie starts 11 units right
  EXPECT_EQ(g_ScorePageBoxes.boxes[0].right, 284);
}

TEST_F(SpannerCollection, ATieJoinsOnlyTheHeadsThatBothChordsHold) {
  Use(Join({Symbol(2, 0, 256, 0, 0), Chord({12, 14, 16}), Chord({12, 16})}));
  DrawSymbolObject(context);
  context.offset = 5;
  AdvanceSpannersAtChord(context, At(100, 0, 256));
  context.offset = 13;
  AdvanceSpannersAtChord(context, At(140, 0, 256));
  EXPECT_EQ(CountCalls("fill winding"), 2);
}

TEST_F(SpannerCollection, ThreeBeamedEighthsAreDrawnAsOneGroupAtTheBarline) {
  Use({0x00, LayoutMarkSystemEnd});  // a single barline
  context.drawFurniture = false;     // the final pass: the barline's stroke stays from the pass before
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(CollectBeamStem(context, 0, 100 + 20 * i, -120, 1, 7, i, false, false));
  EXPECT_TRUE(BeamVoiceHoldsEntries(context, 0));
  DrawBarline(context);
  EXPECT_FALSE(BeamVoiceHoldsEntries(context, 0));
  EXPECT_EQ(Paths("fill evenodd").size(), 2u);  // one beam from the first to the last stem
}

// A beamed sixteenth left alone at a barline draws its two beams as stubs: to the right when it
// began a new group, else to the left, stacked from its stem end towards its head.
TEST_F(SpannerCollection, ALoneBeamedNoteStubsFollowItsGroupFlagAndStemSide) {
  struct Case {
    bool newGroup, stemDown;
  } const table[] = {{true, false}, {false, false}, {true, true}, {false, true}};
  for (const Case& c : table) {
    SCOPED_TRACE(std::to_string(c.newGroup) + " " + std::to_string(c.stemDown));
    recording.calls.clear();
    ResetStaffWalkMemory(memory.get());
    Use({0x00, LayoutMarkSystemEnd});
    context.drawFurniture = false;  // the barline's stroke stays from the pass before
    // The stem ends at y -120 (window y 120); its head lies below it, or above for a stem down.
    ASSERT_TRUE(CollectBeamStem(context, 1, 100, -120, 2, 7, 0, c.stemDown, c.newGroup));
    DrawBarline(context);
    const auto stubs = Paths("fill evenodd");
    ASSERT_EQ(stubs.size(), 2u);
    for (const auto& stub : stubs) {
      for (const RecordedPoint& p : stub) {
        EXPECT_NEAR(p.x, c.newGroup ? std::max(p.x, 100.0) : std::min(p.x, 100.0), 0.01);
        EXPECT_TRUE(c.stemDown ? p.y <= 120.01 : p.y >= 119.99) << p.y;
      }
      double left = 1e9, right = -1e9;
      for (const RecordedPoint& p : stub) left = std::min(left, p.x), right = std::max(right, p.x);
      EXPECT_NEAR(right - left, 8, 0.01);
    }
  }
}

TEST_F(SpannerCollection, AFullBeamVoiceRefusesFurtherStems) {
  Use({0x00});
  for (int i = 0; i < kBeamVoiceEntries; ++i)
    ASSERT_TRUE(CollectBeamStem(context, 5, i, 0, 1, 7, i, false, false));
  EXPECT_FALSE(CollectBeamStem(context, 5, 0, 0, 1, 7, 0, false, false));
  EXPECT_FALSE(CollectBeamStem(context, 8, 0, 0, 1, 7, 0, false, false));  // no such beam voice
}

TEST_F(SpannerCollection, ATripletOfEighthsClosesAfterThreeEighths) {
  // 3 notes, bracket, unit byte 15 (3 x 8 x 16 = 384 ticks) in the time of two eighths (256).
  Use(Symbol(0, 0, 32, 0x83, 15));
  DrawSymbolObject(context);
  AdvanceSpannersAtChord(context, At(100, 0, 128));
  AdvanceSpannersAtChord(context, At(120, 0, 128));
  EXPECT_TRUE(Texts("3").empty());
  AdvanceSpannersAtChord(context, At(140, 0, 128));
  EXPECT_EQ(Texts("3").size(), 1u);
  EXPECT_FALSE(memory->spans.tuplets[0].running);
}

TEST_F(SpannerCollection, TupletNumbersShowTheRatioWhenTheTimeIsNotTheUsualOne) {
  struct Case {
    int span;  // actual length / 8
    const char* text;
  } const table[] = {{32, "3"}, {64, "3:4"}};
  for (const Case& c : table) {
    recording.calls.clear();
    ResetStaffWalkMemory(memory.get());
    Use(Symbol(0, 1, c.span, 3, 15));
    DrawSymbolObject(context);
    for (int i = 0; i < 3; ++i) AdvanceSpannersAtChord(context, At(100 + 20 * i, 1, 128));
    EXPECT_EQ(Texts(c.text).size(), 1u) << c.text;
  }
}

// Brackets of upper voices stand above the staff, of lower voices below, their hooks turned
// towards the notes.
TEST_F(SpannerCollection, TupletsOfUpperVoicesStandAboveTheStaffAndOfLowerVoicesBelow) {
  struct Case {
    int voice;
    double baseline;  // window units; the staff's top line lies at 100, its bottom line at 124
  } const table[] = {{0, 100 - 4 - 3}, {2, 100 - 4 - 3}, {1, 124 + 4 + 14}, {3, 124 + 4 + 14}};
  for (const Case& c : table) {
    recording.calls.clear();
    ResetStaffWalkMemory(memory.get());
    Use(Symbol(0, c.voice, 32, 0x83, 15));  // with the bracket
    DrawSymbolObject(context);
    for (int i = 0; i < 3; ++i) AdvanceSpannersAtChord(context, At(100 + 20 * i, c.voice, 128));
    const auto numbers = Texts("3");
    ASSERT_EQ(numbers.size(), 1u) << c.voice;
    EXPECT_NEAR(numbers[0].y, c.baseline, 0.5) << c.voice;
    const bool above = c.baseline < 100;
    int hooks = 0;
    for (const auto& line : Paths("stroke")) {
      if (line.size() < 2 || line[0].x != line[1].x) continue;
      ++hooks;
      // From the bracket line (its first point) towards the staff (window y grows downwards).
      EXPECT_EQ(line[1].y > line[0].y, above) << c.voice;
    }
    EXPECT_EQ(hooks, 2) << c.voice;
  }
}

TEST_F(SpannerCollection, ARunningTupletIsDrawnAsItStandsAtTheBarline) {
  Use(Join({Symbol(0, 0, 32, 3, 15), {0x00}}));
  DrawSymbolObject(context);
  AdvanceSpannersAtChord(context, At(100, 0, 128));
  context.offset = 5;
  DrawBarline(context);
  EXPECT_EQ(Texts("3").size(), 1u);
  EXPECT_FALSE(memory->spans.tuplets[0].running);
}

TEST_F(SpannerCollection, TimeValuesOfChordsAndRests) {
  struct Case {
    std::vector<std::uint8_t> object;
    int ticks;
  } const table[] = {
      {{0x0C, 5 << 2, 0, 0, 0}, 256},         // quarter
      {{0x0C, 5 << 2 | 0x40, 0, 0, 0}, 384},  // dotted quarter
      {{0x0C, 4 << 2 | 0xC0, 0, 0, 0}, 240},  // triple-dotted eighth
      {{0x0C, 4 << 2, 0, 0, 0x04}, 0},        // grace note
      {{0x0C, 15 << 2, 0, 0, 0}, 2048},       // a code past the breve counts as a breve
  };
  for (const Case& c : table) EXPECT_EQ(ChordTimeValue(c.object.data()), c.ticks);
  const std::uint8_t dottedHalfRest[2] = {6 << 4 | 5, 1};
  EXPECT_EQ(RestTimeValue(dottedHalfRest), 768);
}

}  // namespace
