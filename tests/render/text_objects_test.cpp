// Staff starts, page texts, coda signs with their texts, chord grids and repeat endings drawn
// into a recording, with what they report to the staff renderer.
#include "render/text_objects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "render/spanner_collection.h"
#include "score/pages/score_pages.h"
#include "score/score_document.h"
#include "score/score_object.h"
#include "staff_object_fixture.h"

namespace {

using TextObjects = StaffObjects;

// A version-5 text object: sub-kind, fields, then the text in UTF-16.
std::vector<std::uint8_t> Text(int subKind, std::vector<std::uint8_t> fields,
                               const std::u16string& text = u"") {
  for (char16_t unit : text) fields.push_back(unit & 0xFF), fields.push_back(unit >> 8);
  // Sized at once and filled in place: GCC 12 at -O2 takes an insert behind the header bytes for
  // a read past their end.
  std::vector<std::uint8_t> bytes(3 + fields.size(), 0);
  bytes[0] = static_cast<std::uint8_t>(subKind << 3 | 7);
  bytes[1] = static_cast<std::uint8_t>(fields.size() & 0xFF);
  bytes[2] = static_cast<std::uint8_t>(fields.size() >> 8);
  std::copy(fields.begin(), fields.end(), bytes.begin() + 3);
  return bytes;
}

TEST_F(TextObjects, AStaffStartPlacesTheStaffAndDrawsItsLines) {
  g_ScoreViewFacts.pageWidth = 1000;
  context.slot = 1;
  context.lines = 5;
  context.u = 6;
  Use(Text(16, {30, 0, 50, 0}));  // stored at half scale: x 60, y 100 down
  TextObjectResult result;
  DrawTextObject(context, &result);
  ASSERT_EQ(g_ScorePageBoxes.count, 1);
  EXPECT_TRUE(result.staffStart);
  EXPECT_TRUE(result.hasLines);
  EXPECT_EQ(result.staffX, 60);
  EXPECT_EQ(result.staffTop, -100);
  EXPECT_EQ(result.staffLength, 1000 - 40 - 60);  // no layout: to the page width less 40
  EXPECT_EQ(context.penX, 68);
  EXPECT_EQ(Paths("stroke").size(), 5u);
  context.drawFurniture = false;  // the final pass leaves the lines of the pass before
  recording.calls.clear();
  DrawTextObject(context, &result);
  EXPECT_TRUE(Paths("stroke").empty());
}

// With a page layout the staff runs to the furthest right end of its row and of every following
// row of its system, so that the staves of one system end together.
TEST_F(TextObjects, TheStavesOfASystemEndAtTheFurthestRowEnd) {
  auto layout = std::make_unique<PageLayout>();
  const int16_t rightEnds[] = {400, 450, 500, 900};  // the last row belongs to the next system
  for (int r = 0; r < 4; ++r) {
    layout->staffEntries[r].words[2] = rightEnds[r];
    layout->staffEntries[r].words[5] = static_cast<int16_t>(r < 3 ? 0 : 1);
  }
  layout->staffEntryCount = 4;
  context.layout = layout.get();
  context.hasLayout = true;
  context.slot = 1;
  context.lines = 5;
  context.u = 6;
  Use(Text(16, {30, 0, 50, 0}));         // x 60
  g_ScoreMetrics.pixelToDocument = 0.5;  // page pixels to document units
  const struct {
    int row;
    int16_t furthest;
  } rows[] = {{0, 500}, {1, 500}, {2, 500}, {3, 900}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.row);
    context.row = r.row;
    TextObjectResult result;
    DrawTextObject(context, &result);
    EXPECT_DOUBLE_EQ(result.staffLength, r.furthest * 0.5 - 60);
  }
}

TEST_F(TextObjects, APageTextStandsAtItsStoredPlaceAndReportsItsWidth) {
  Use(Text(5, {100, 0, 40, 0}, u"Title"));
  TextObjectResult result;
  DrawTextObject(context, &result);
  const auto texts = Texts("Title");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_NEAR(texts[0].x, 200, 0.5);
  EXPECT_NEAR(texts[0].y, 80 + 13, 0.5);  // baseline 13 units below the stored y
  EXPECT_TRUE(result.pageText);
  EXPECT_EQ(result.left, 200);
  EXPECT_GT(result.measuredWidth, 10);
  EXPECT_EQ(result.right, 200 + result.measuredWidth);
  EXPECT_EQ(result.xFieldOffset, 3);
}

TEST_F(TextObjects, ToCodaStandsLeftOfTheSignAndAPlainCodaTextFollowsIt) {
  struct Case {
    std::u16string text;
    bool leftOfSign;
  } const table[] = {{u"To Coda", true}, {u"Coda", false}};
  for (const Case& c : table) {
    recording.calls.clear();
    Use(Text(9, {0, 0}, c.text));
    TextObjectResult result;
    DrawTextObject(context, &result);
    const auto signs = Glyphs("coda");
    const std::string utf8(c.text.begin(), c.text.end());
    const auto texts = Texts(utf8);
    ASSERT_EQ(signs.size(), 1u);
    ASSERT_EQ(texts.size(), 1u);
    if (c.leftOfSign) {
      EXPECT_LT(texts[0].x, signs[0].x - 2);
    } else {
      EXPECT_NEAR(texts[0].x, signs[0].x + 27, 0.5);  // 2 units after the sign's 25
    }
  }
}

TEST_F(TextObjects, AChordGridShowsCrossesDotsCirclesAndItsBaseFret) {
  std::vector<std::uint8_t> item = {0x77, 7, 0, 0, 0, 0, 0, 0, 0, 0};
  const std::uint8_t frame[7] = {5, 7, 3, 2, 0, 1, 0};  // strings x, 3, 2, 0, 1, 0 at fret 5
  ASSERT_TRUE(ChordText_SetFrets(item.data(), true, frame));
  Use(item);
  TextObjectResult result;
  DrawTextObject(context, &result);
  EXPECT_EQ(Texts("5fr").size(), 1u);
  EXPECT_EQ(CountCalls("stroke") - 0, 2 + 2);  // the cross's two strokes and the two open circles
  EXPECT_EQ(CountCalls("fill"), 12 + 3);       // six strings and six frets, three fret dots
}

// Over its grid a chord symbol is drawn in the chord-symbol text style; without a grid only on a
// row whose page-layout entry has its style word set (score creation leaves it 0), whatever the
// symbol's own box holds.
TEST_F(TextObjects, AChordSymbolWithoutAGridTakesItsStyleFromItsRow) {
  auto layout = std::make_unique<PageLayout>();
  layout->staffEntryCount = 1;
  layout->objectBoxes[0][3] = 120;  // the symbol's own box has a bottom
  context.layout = layout.get();
  context.hasLayout = true;
  context.row = 0;
  context.objectNumber = 0;
  // The face, size and colour of the drawn symbol: its recorded text line after the position.
  auto face = [&](bool grid, int16_t styleWord) {
    layout->staffEntries[0].words[4] = styleWord;
    std::vector<std::uint8_t> item = {0x77, 7, 0, 0, 0, 0, 0, 0, 0, 0};
    const std::uint8_t frame[7] = {1, 0, 0, 0, 0, 0, 0};
    EXPECT_TRUE(ChordText_SetFrets(item.data(), grid, frame));
    ChordText_SetSymbol(item.data(), true, 0, 0, -1);
    recording.calls.clear();
    Use(item);
    TextObjectResult result;
    DrawTextObject(context, &result);
    for (const std::string& call : recording.calls)
      if (call.rfind("text \"C", 0) == 0) return call.substr(call.find(' ', call.find("\" ") + 2));
    return std::string("none");
  };
  const std::string overGrid = face(true, 0);
  ASSERT_NE(overGrid, "none");
  EXPECT_EQ(face(false, 1), overGrid);
  const std::string plain = face(false, 0);
  ASSERT_NE(plain, "none");
  EXPECT_NE(plain, overGrid);
  context.hasLayout = false;  // no page layout: the default style too
  EXPECT_EQ(face(false, 1), plain);
}

TEST_F(TextObjects, ARepeatEndingRunsOverItsBarsAndClosesAtARepeatBarline) {
  context.slot = 1;
  context.lastBarlineX = 200;
  context.lastBarlineIsStaffStart = false;
  Use(Text(12, {0, 20, 2}, u"1."));
  TextObjectResult result;
  DrawTextObject(context, &result);
  EXPECT_EQ(Texts("1.").size(), 1u);
  EXPECT_EQ(memory->endings[1].barsLeft, 2);
  recording.calls.clear();
  ContinueRepeatEnding(context, 200, 300, true);
  EXPECT_EQ(Paths("stroke").size(), 1u);  // the line over the first bar
  ContinueRepeatEnding(context, 300, 400, false);
  EXPECT_EQ(Paths("stroke").size(), 3u);  // the line over the second, and the closing hook
  EXPECT_EQ(memory->endings[1].barsLeft, 0);
  ContinueRepeatEnding(context, 400, 500, false);
  EXPECT_EQ(Paths("stroke").size(), 3u);
}

TEST_F(TextObjects, AFingeringWaitsForItsChordAndIsDrawnWithIt) {
  Use(Text(15, {0x31, 0x0C}));  // digits 1, 3, 12 and an empty one
  TextObjectResult result;
  DrawTextObject(context, &result);
  EXPECT_TRUE(recording.calls.empty());
  EXPECT_EQ(memory->fingering.offset, 0);
  DrawPendingFingering(context, 100, -90, true);
  for (const char* digit : {"1", "3", "12"}) EXPECT_EQ(Texts(digit).size(), 1u) << digit;
  EXPECT_EQ(g_ScorePageBoxes.boxes[0].left, 102);  // 2 units right of the chord's edge
  EXPECT_EQ(memory->fingering.offset, -1);
  recording.calls.clear();
  DrawPendingFingering(context, 100, -90, true);  // nothing is pending any more
  EXPECT_TRUE(recording.calls.empty());
}

TEST_F(TextObjects, AHairpinIsDrawnAtTheChordThatFollowsIt) {
  // As stored: x offset 4 (16 bits), start 2 below the middle, length 20 (16 bits), end 2 below
  // the middle, opening 2; all times the offset scale 5.
  Use(Text(18, {4, 0, 2, 20, 0, 2, 2}));
  TextObjectResult result;
  DrawTextObject(context, &result);
  EXPECT_TRUE(recording.calls.empty());
  SpanChord chord;
  chord.x = 100;
  AdvanceSpannersAtChord(context, chord);
  const auto lines = Paths("stroke");
  ASSERT_EQ(lines.size(), 2u);
  const double middle = 112;              // window units
  EXPECT_NEAR(lines[0][0].x, 120, 0.01);  // both lines leave one point
  EXPECT_NEAR(lines[0][0].y, middle + 10, 0.01);
  EXPECT_NEAR(lines[1][0].y, middle + 10, 0.01);
  EXPECT_NEAR(lines[0][1].x, 220, 0.01);
  EXPECT_NEAR(std::fabs(lines[0][1].y - lines[1][1].y), 20, 0.01);  // and open by twice 10
  EXPECT_EQ(g_ScorePageBoxes.boxes[0].left, 120);
  EXPECT_EQ(g_ScorePageBoxes.boxes[0].right, 220);
  recording.calls.clear();
  AdvanceSpannersAtChord(context, chord);  // drawn once
  EXPECT_TRUE(recording.calls.empty());
}

TEST_F(TextObjects, DamagedTextObjectsDrawOnlyWhatLiesInside) {
  const std::vector<std::vector<std::uint8_t>> table = {
      Text(16, {30}),       // a staff start without its y
      Text(5, {1}),         // a page text without its position
      Text(18, {1, 0, 2}),  // a hairpin cut short
      {0x77, 7, 0, 0, 0},   // a chord item whose length runs past the stream
      Text(1, {}, u""),     // a lyric without offsets
  };
  for (const auto& bytes : table) {
    Use(bytes);
    const int before = g_ScorePageBoxes.count;
    TextObjectResult result;
    DrawTextObject(context, &result);
    EXPECT_EQ(g_ScorePageBoxes.count, before + 1);
    EXPECT_FALSE(result.staffStart);
  }
}

}  // namespace
