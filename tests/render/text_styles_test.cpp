/*
 * Checks how text styles are looked up and what styled runs, rich text and note symbols draw. The
 * tests call the text functions directly, then read the strings that the fixture collects in
 * `recording.calls`, one per drawn run, glyph or stroke. That list keeps growing until a test
 * clears it, so counts and indexes depend on the order of the draws. The printing switch, fore
 * colour and screen zoom are shared state that the tests set before drawing.
 */
#include "render/text_styles.h"

#include <gtest/gtest.h>

#include "render_fixture.h"
#include "score/score_globals.h"

namespace {

using TextStyles = ScoreDrawing;

TEST_F(TextStyles, StylesAndKinds) {
  EXPECT_EQ(std::u16string(GetTextStyle(14).family), u"Times");
  EXPECT_EQ(GetTextStyle(14).size, 14);
  EXPECT_EQ(GetTextStyle(27).family, nullptr);
  EXPECT_EQ(GetTextStyle(27).size, 12);
  EXPECT_EQ(GetTextStyle(26).flags, 3);
  EXPECT_EQ(GetTextStyle(33).size, 0);
  // An index below the table yields a style without a family rather than a failure.
  EXPECT_EQ(GetTextStyle(-1).family, nullptr);
  struct Case {
    int kind;
    bool flag;
    int style;
  } const table[] = {{0, false, 2},   {4, false, 19},  {5, false, 16},  {6, false, 14}, {7, false, 14},
                     {22, false, 14}, {14, false, 17}, {21, false, 23}, {23, true, 1},  {23, false, 18},
                     {24, false, 20}, {25, false, 15}, {3, false, 32},  {1, false, 32}};
  // Kind 23 is the one tried with both flag values: true gives style 1, false gives 18.
  for (const Case& c : table) EXPECT_EQ(TextStyleForKind(c.kind, c.flag), c.style) << c.kind;
  // 4 * 3 / 0.4 is 30, times 1.4 is 42; adding 0.5 before the cast rounds to the nearest unit, so
  // 42.
  EXPECT_EQ(EstimateTextWidth(u"abc", 254), static_cast<int>(4 * 3 / 0.4 * 1.4 + 0.5));
}

TEST_F(TextStyles, SizesGrowSixteenTimesInPrint) {
  DrawStyledTextRun(u"Andante", 7, 14, false, false, false, 0, 0, false, false, false);
  DrawStyledTextRun(u"Note", 7, 27, false, false, false, 0, 0, false, false, false);
  SetScorePrinting(true);
  DrawStyledTextRun(u"Andante", 7, 14, false, false, false, 0, 0, false, false, false);
  DrawStyledTextRun(u"Note", 7, 27, false, false, false, 0, 0, false, false, false);
  ASSERT_EQ(recording.calls.size(), 4u);
  // The space after the size makes the whole number match: "14 " is not found in "140 ". In print
  // the sizes become 14 * 16 = 224 and 12 * 16 = 192.
  EXPECT_NE(recording.calls[0].find("Nimbus Roman 14 "), std::string::npos) << recording.calls[0];
  EXPECT_NE(recording.calls[1].find("DejaVu Sans 12 "), std::string::npos) << recording.calls[1];
  EXPECT_NE(recording.calls[2].find("Nimbus Roman 224 "), std::string::npos) << recording.calls[2];
  EXPECT_NE(recording.calls[3].find("DejaVu Sans 192 "), std::string::npos) << recording.calls[3];
}

TEST_F(TextStyles, RunRestoresTheColourAndReturnsItsWidthPlusFour) {
  RGBColor before = g_ColourPeach;
  Gdi_SetForeColour(&before);
  Font_SetFont(u"Helvetica", 0, 12);
  // Measured in the font that style 2 draws with, so the two widths differ only by the added 4.
  int plain = Font_StringWidth(u"Presto");
  int width = DrawStyledTextRun(u"Presto", 11, 2, false, false, false, 5, 7, false, false, false);
  EXPECT_EQ(width, plain + 4);
  ASSERT_EQ(recording.calls.size(), 1u);
  // The y passed as 7 is recorded as -7: the sign flips on the way to the device.
  EXPECT_EQ(recording.calls[0], "text \"Presto\" 5,-7 Nimbus Sans 12 b0 i0 u0 0.87,0,0,1");
  RGBColor after;
  Gdi_GetForeColour(&after);
  EXPECT_TRUE(Gdi_SameColour(after, g_ColourPeach));
}

TEST_F(TextStyles, HiddenRestIsGreyOnScreenAndLeftOutInPrint) {
  DrawRichText(u"abc~def", 7, 2, nullptr, false, false, 0, 0, false, -1);
  ASSERT_EQ(recording.calls.size(), 2u);
  EXPECT_NE(recording.calls[0].find("\"abc\""), std::string::npos);
  EXPECT_NE(recording.calls[0].find("0,0,0,1"), std::string::npos);
  EXPECT_NE(recording.calls[1].find("\"def\""), std::string::npos);
  EXPECT_NE(recording.calls[1].find("0.6,0.6,0.6,1"), std::string::npos);  // entry 3
  // Without this the two screen runs would still be counted with the printed one.
  recording.calls.clear();
  SetScorePrinting(true);
  DrawRichText(u"abc~def", 7, 2, nullptr, false, false, 0, 0, false, -1);
  ASSERT_EQ(recording.calls.size(), 1u);
  EXPECT_NE(recording.calls[0].find("\"abc\""), std::string::npos);
}

TEST_F(TextStyles, ControlCodesSwitchBoldAndUnderline) {
  // The literal is split after \x0d because a hex escape takes in every hex digit that follows,
  // and the "b" of "big" is one.
  DrawRichText(
      u"a \x0d"
      u"big\x0e word \x11under",
      7, 2, nullptr, false, false, 0, 0, false, -1);
  ASSERT_EQ(recording.calls.size(), 4u);
  EXPECT_NE(recording.calls[0].find("b0 i0 u0"), std::string::npos);
  EXPECT_NE(recording.calls[1].find("\"big\""), std::string::npos);
  EXPECT_NE(recording.calls[1].find("b1 i0 u0"), std::string::npos);
  EXPECT_NE(recording.calls[2].find("b0 i0 u0"), std::string::npos);
  EXPECT_NE(recording.calls[3].find("b0 i0 u1"), std::string::npos);  // to the end of the text
}

TEST_F(TextStyles, NoteSymbolsAreMusicGlyphs) {
  g_ScoreZoom.screenZoom = 2;
  int width = DrawRichText(u"\x04", 7, 2, nullptr, true, false, 0, 0, false, -1);
  // The width follows the screen zoom: 9 units at zoom 2 make 18.
  EXPECT_EQ(width, 9 * 2);
  EXPECT_EQ(CountCalls("glyph "), 1);   // the head
  EXPECT_EQ(CountCalls("stroke "), 1);  // the stem
  recording.calls.clear();
  DrawRichText(u"\x01", 7, 2, nullptr, true, false, 0, 0, false, -1);
  EXPECT_EQ(CountCalls("glyph "), 2);  // head and flag
}

// A tempo mark's note stands on the text's baseline, wherever the text lies on the page: the
// head is drawn within a few units of the text's own device y, not mirrored above the page.
TEST_F(TextStyles, NoteSymbolsStandOnTheTextsBaseline) {
  const auto deviceY = [](const std::string& call) {
    // "text "..." X,Y ..." and "glyph N X,Y ...": the y after the first comma of the position.
    const size_t at = call.rfind(' ', call.find(',')) + 1;
    // For "5,-7 Nimbus" this yields -7, as stod stops at the space. A comma inside the quoted text
    // would be taken for the position's.
    return std::stod(call.substr(call.find(',', at) + 1));
  };
  for (const double baseline : {-72.8, -400.0}) {
    recording.calls.clear();
    DrawRichText(u"\x04 = 100", 7, 8, nullptr, true, false, 120, baseline, true, -1);
    std::string glyph, text;
    for (const std::string& call : recording.calls) {
      if (call.rfind("glyph ", 0) == 0) glyph = call;
      if (call.rfind("text ", 0) == 0) text = call;
    }
    // An empty string would make stod throw in deviceY, so a missing call has to stop the test
    // here.
    ASSERT_FALSE(glyph.empty());
    ASSERT_FALSE(text.empty());
    // A mirrored head would be off by about twice the baseline, 145.6 or 800 units, far outside
    // the 6 allowed.
    EXPECT_NEAR(deviceY(glyph), deviceY(text), 6) << glyph << " / " << text;
  }
}

}  // namespace
