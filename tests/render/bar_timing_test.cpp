// The bad-timing judgement of the bars of a page and the marks it draws: totals per voice against
// the bar length with their tolerances, tuplets, and the frame of a bar cut by a line break.
#include "render/bar_timing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/staff_rows.h"
#include "score/pages/score_pages.h"
#include "score/score_document.h"
#include "score/score_object.h"
#include "staff_object_fixture.h"

namespace {

class BarTiming : public StaffObjects {
 protected:
  // Sets up one page with one staff row and turns the option on, since CheckBarTiming judges
  // nothing without it. Page writes to index 1 of the staves, so streamCount is 2 to take that
  // index in.
  void SetUp() override {
    StaffObjects::SetUp();
    g_ScoreViewOptions.badTiming = 1;
    g_ScorePageCount = 1;
    g_ScoreCurrentPage = 1;
    g_PageLayout.streamCount = 2;
    g_StaffRows.count = 1;
    g_StaffRows.rows[0] = StaffRowGeometry{60, 600, 0, -112, 0, 0, 1, 60, -100, 0};
  }
  // Replaces the content of stave 1. The stream is grown before the copy so that the buffer has
  // room for the bytes.
  void Page(const std::vector<std::uint8_t>& bytes) {
    ASSERT_TRUE(GrowStaffStream(1, static_cast<int32_t>(bytes.size())));
    std::copy(bytes.begin(), bytes.end(), g_ScoreDocument.staves[1].bytes);
    g_ScoreDocument.staves[1].length = static_cast<int32_t>(bytes.size());
  }
};

using Bytes = std::vector<std::uint8_t>;
// The 4 in the upper bits is the count and the 5 is the crotchet's code as in Note, so a full bar
// is 4 x 256 = 1024 ticks.
const Bytes kFourFour = {4 << 3 | 3, 5};
// Code 4 is an eighth of 128 ticks, 5 a crotchet of 256 and 6 a minim of 512. Note(6, 1, true)
// becomes 0x0C, 25, 0, 0, 8, 16.
Bytes Note(int code, int voice, bool sharesTime = false) {
  return {0x0C,
          static_cast<std::uint8_t>(code << 2 | (sharesTime ? 1 : 0)),
          0,
          0,
          static_cast<std::uint8_t>(voice << 3),
          16};
}
// Joins the parts byte for byte and adds no end mark, so callers append their own.
Bytes Bar(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// An eighth of the triplet lasts 128 x 2 / 3 = 85 whole ticks, so that bar adds up to 3 x 85 + 3 x
// 256 = 1023 and the lost tick must fall within the tolerance. The minim of voice 1 fills just 512
// ticks, which is accepted under a full voice 0.
TEST_F(BarTiming, BarsAreJudgedByTheirVoicesAgainstTheBarLength) {
  const Bytes tripletOfEighths = {0x06, 32, 0, 3, 15};  // 3 in the time of 2, voice 0
  struct Case {
    const char* name;
    Bytes bar;
    bool bad;
  } const table[] = {
      {"four crotchets", Bar({Note(5, 0), Note(5, 0), Note(5, 0), Note(5, 0)}), false},
      {"three crotchets", Bar({Note(5, 0), Note(5, 0), Note(5, 0)}), true},
      {"five crotchets", Bar({Note(5, 0), Note(5, 0), Note(5, 0), Note(5, 0), Note(5, 0)}), true},
      {"voice 1 a minim under a full voice 0",
       Bar({Note(5, 0), Note(6, 1, true), Note(5, 0), Note(5, 0), Note(5, 0)}), false},
      {"a triplet that rounds to 1023 ticks",
       Bar({tripletOfEighths, Note(4, 0), Note(4, 0), Note(4, 0), Note(5, 0), Note(5, 0), Note(5, 0)}),
       false},
  };
  for (const Case& c : table) {
    Page(Bar({kFourFour, c.bar, {0x00, LayoutMarkStaffEnd}}));
    int good = 0, bad = 0;
    std::vector<int> list;
    EXPECT_TRUE(CheckBarTiming(true, &good, &bad, nullptr, -1, &list, nullptr));
    EXPECT_EQ(bad, c.bad ? 1 : 0) << c.name;
    EXPECT_EQ(good, c.bad ? 0 : 1) << c.name;
    EXPECT_EQ(list.size(), c.bad ? 1u : 0u) << c.name;
  }
}

// Three crotchets fill 768 of 1024 ticks, so 256 are missing: a minus sign and one crotchet glyph.
TEST_F(BarTiming, AShortVoiceGetsItsMissingTimeAsGlyphs) {
  Page(Bar({kFourFour, Note(5, 0), Note(5, 0), Note(5, 0), {0x00, LayoutMarkStaffEnd}}));
  CheckBarTiming(true, nullptr, nullptr, nullptr, -1, nullptr, nullptr);
  EXPECT_EQ(Texts("-").size(), 1u);
  EXPECT_EQ(Glyphs("timecount5").size(), 1u);  // one crotchet missing
  int red = 0;                                 // the bracket, in (255, 0, 64)
  for (const auto& call : recording.calls)
    red += call.rfind("stroke", 0) == 0 && call.find(" 1,0,0.25,1 ") != std::string::npos;
  EXPECT_GT(red, 0);
}

// The glyph timecountN stands for 2^(N + 3) ticks. In the second row 519 ticks are missing: 512
// give one timecount6 and the remaining 7 come out as three dots. In the third, 4096 ticks give
// timecount8 twice, at 2048 each.
TEST_F(BarTiming, MarksAddUpTheExcessInNoteValues) {
  struct Case {
    int total;
    const char* sign;
    const char* glyph;
    size_t count;
    size_t dots;
  } const table[] = {
      {1024 + 256 + 128, "+", "timecount4", 1, 0},  // a quarter and an eighth too much
      {1024 - 512 - 7, "-", "timecount6", 1, 3},    // a half and 7 ticks missing
      {1024 + 2048 * 2, "+", "timecount8", 2, 0},   // two breves too much
  };
  for (const Case& c : table) {
    recording.calls.clear();
    int totals[4] = {c.total, 0, 0, 0};
    std::uint8_t counts[4] = {};
    DrawVoiceTimingMarks(totals, 4, 5, 300, -100, counts, false, 200, 24, false);
    EXPECT_EQ(Texts(c.sign).size(), 1u) << c.total;
    EXPECT_EQ(Glyphs(c.glyph).size(), c.count) << c.total;
    EXPECT_EQ(Glyphs("rdot").size(), c.dots) << c.total;
    EXPECT_EQ(totals[0], 0);  // cleared
  }
}

// The bar is as short as the one in the test of the missing crotchet, but it ends in a system end
// mark, so its missing time must not be written out.
TEST_F(BarTiming, ABarCutByALineBreakGetsTheFrame) {
  Page(Bar({kFourFour, Note(5, 0), Note(5, 0), Note(5, 0), {LayoutMarkSystemEnd, LayoutMarkStaffEnd}}));
  CheckBarTiming(true, nullptr, nullptr, nullptr, -1, nullptr, nullptr);
  EXPECT_TRUE(Texts("-").empty());
  EXPECT_GE(CountCalls("stroke"), 2);  // two dotted lines
}

TEST_F(BarTiming, NothingIsJudgedWithoutTheOptionOrTheDrawFlag) {
  Page(Bar({kFourFour, Note(5, 0), {0x00, LayoutMarkStaffEnd}}));
  int bad = 0;
  g_ScoreViewOptions.badTiming = 0;
  EXPECT_TRUE(CheckBarTiming(true, nullptr, &bad, nullptr, -1, nullptr, nullptr));
  g_ScoreViewOptions.badTiming = 1;
  // The option is on again here, so the draw flag alone must stop the judging.
  EXPECT_TRUE(CheckBarTiming(false, nullptr, &bad, nullptr, -1, nullptr, nullptr));  // export and saving
  EXPECT_EQ(bad, 0);
  EXPECT_TRUE(recording.calls.empty());
}

}  // namespace
