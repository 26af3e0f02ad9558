// The build state and page set-up of a new score, and the stream services: the time signature
// at a system and opening the staff streams for a page.
#include <gtest/gtest.h>

#include "score/score_globals.h"
#include "score/score_test_base.h"
#include "score/view/score_view.h"
#include "scorebuild/score_build_state.h"
#include "scorebuild/scorebuild_globals.h"
#include "scorebuild/stream_services.h"

namespace {

using score_test::ScoreFixture;
using score_test::StreamBytes;

class ScoreBuildTest : public score_test::ScoreTest {
 protected:
  void SetUp() override { ScoreTest::SetUp(); }
  void TearDown() override { ScoreTest::TearDown(); }
};

TEST_F(ScoreBuildTest, PageSetUpOfANewScore) {
  g_ScoreBuildDriver.createdStaffCount = 3;
  EXPECT_NEAR(RequiredScoreHeight(6.0), 6.0 * 2.32 * 3, 1e-9);
  EXPECT_DOUBLE_EQ(g_ScoreBuildDriver.staffHeight, 6.0);
  EXPECT_DOUBLE_EQ(g_ScoreBuildDriver.marginTop, 18.5);

  g_PageLayout.resolution = 600;
  double fifths = 0;
  EXPECT_EQ(SetUpScorePage(true, &fifths), 300);
  EXPECT_DOUBLE_EQ(fifths, 50.8 / 300);
  EXPECT_EQ(g_ScoreDocument.pageWidth, 2100);
  EXPECT_EQ(g_ScoreDocument.pageHeight, 2970);
  EXPECT_EQ(g_ScoreDocument.staffHeight, 60);
  EXPECT_EQ(g_ScoreDocument.widestStaff, 4000);
  EXPECT_EQ(g_PageLayout.streamCount, 4);
  EXPECT_EQ(AssemblyStreamCount(), 4);
  EXPECT_DOUBLE_EQ(g_ScoreMetrics.unitScale, 254.0 / 300);
  EXPECT_DOUBLE_EQ(g_ScoreMetrics.halfUnitScale, 127.0 / 300);

  // Without reset the resolution stays and only the scales follow it.
  g_PageLayout.resolution = 600;
  g_ScoreDocument.staffHeight = 45;
  EXPECT_EQ(SetUpScorePage(false), 600);
  EXPECT_EQ(g_ScoreDocument.staffHeight, 45);
  EXPECT_DOUBLE_EQ(g_ScoreMetrics.fifthUnitScale, 50.8 / 600);
}

TEST_F(ScoreBuildTest, TheTimeSignatureAtASystem) {
  ScoreFixture()
      .Staff(u"One", "clef:treble time:3/4 q:16 | q:16 / time:6/8 q:16 / q:16")
      .Staff(u"Two", "| time:4/4 q:16 / time:2/4x q:16 / q:16")
      .Apply();
  struct Case {
    int32_t system;
    int32_t numerator;
    int32_t code;
  };
  // System 0: the first visible one before a bar line (the second staff opens with a bar line,
  // but the first staff answers first). Later systems: the last visible one before them, the
  // later stream winning between equal systems; the ignored 2/4 never counts. Denominator codes:
  // 5 a quarter, 4 an eighth.
  for (const Case& c : {Case{0, 3, 5}, Case{1, 4, 5}, Case{2, 6, 4}}) {
    int32_t numerator = -1;
    int32_t code = -1;
    int32_t length = -1;
    ASSERT_TRUE(FindSystemTimeSignature(c.system, &numerator, &code, &length, 3)) << c.system;
    EXPECT_EQ(numerator, c.numerator) << c.system;
    EXPECT_EQ(code, c.code) << c.system;
    EXPECT_EQ(length, numerator << code << 3) << c.system;
  }
  int32_t numerator = -1;
  int32_t code = -1;
  int32_t length = -1;
  EXPECT_FALSE(FindSystemTimeSignature(0, &numerator, &code, &length, 1));
  EXPECT_EQ(numerator, -1);

  ScoreFixture().Staff(u"Two", "| time:4/4 q:16").Staff(u"One", "time:3/4 q:16").Apply();
  EXPECT_FALSE(FindSystemTimeSignature(0, &numerator, &code, &length, 3));  // a bar line comes first
}

TEST_F(ScoreBuildTest, OpeningTheStaffStreamsForAPage) {
  ScoreFixture().Staff(u"One", "clef:treble q:16 |").Apply();
  const int32_t lengthBefore = g_ScoreDocument.staves[1].length;
  ASSERT_GE(g_ScorePageCount, 1);
  ASSERT_TRUE(OpenStaffStreamsForPage());
  EXPECT_EQ(g_ScoreDocument.staves[1].length, lengthBefore - 1);  // the staff end is dropped
  const std::vector<uint8_t> opened = StreamBytes(1);
  ASSERT_FALSE(opened.empty());
  EXPECT_NE(opened[opened.size() - 1], LayoutMarkStaffEnd);
  EXPECT_GE(g_ScoreDocument.staves[1].capacity, lengthBefore - 1 + 128);
  EXPECT_EQ(g_ScorePageStarts[g_ScorePageCount - 1].offsets[1], lengthBefore - 1);

  // A stream holding only the staff end is empty afterwards and its page starts at 0.
  g_ScoreDocument.staves[5].length = 0;
  GrowStaffStream(5, 1);
  g_ScoreDocument.staves[5].bytes[0] = LayoutMarkStaffEnd;
  g_ScoreDocument.staves[5].length = 1;
  ASSERT_TRUE(OpenStaffStreamsForPage());
  EXPECT_EQ(g_ScoreDocument.staves[5].length, 0);
  EXPECT_EQ(g_ScorePageStarts[g_ScorePageCount - 1].offsets[5], 0);
}

}  // namespace
