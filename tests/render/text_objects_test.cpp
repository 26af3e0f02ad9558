// Staff starts, page texts, coda signs with their texts, chord grids and repeat endings drawn
// into a recording, with what they report to the staff renderer.
#include "render/text_objects.h"

#include <gtest/gtest.h>

#include <string>

#include "score/score_document.h"
#include "score/score_object.h"
#include "staff_object_fixture.h"

namespace {

using TextObjects = StaffObjects;

// A version-5 text object: sub-kind, fields, then the text in UTF-16.
std::vector<std::uint8_t> Text(int subKind, std::vector<std::uint8_t> fields,
                               const std::u16string& text = u"") {
  for (char16_t unit : text) fields.push_back(unit & 0xFF), fields.push_back(unit >> 8);
  std::vector<std::uint8_t> bytes = {static_cast<std::uint8_t>(subKind << 3 | 7),
                                     static_cast<std::uint8_t>(fields.size() & 0xFF),
                                     static_cast<std::uint8_t>(fields.size() >> 8)};
  bytes.insert(bytes.end(), fields.begin(), fields.end());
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
