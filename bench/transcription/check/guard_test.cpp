// The guard's judgement of a run against a small hand-written baseline: each piece may move as far
// as its spread over the perturbed runs (or the floor of 0.005 where they agree) beyond the range
// of its baseline runs, the means may fall by 0.003 below the lowest run's, and a piece that fails
// or is not in the baseline fails the guard.
#include "../guard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace melo_bench {
namespace {

// Piece a: onset F 0.79 to 0.81 (passes from 0.77 to 0.83), on+off F 0.58 to 0.61 (0.55 to 0.64),
// score onset F 0.70 in every run (the floor: 0.695 to 0.705). Piece b: every run agrees (the
// floor everywhere). The lowest run's onset F mean is seed1's, 0.845; the plain run's is 0.85.
constexpr const char* kBaseline =
    "# a comment\n"
    "options --time {metre}\n"
    "a plain 0.800000 0.600000 0.700000\n"
    "a seed1 0.790000 0.580000 0.700000\n"
    "a seed2 0.810000 0.610000 0.700000\n"
    "a seed3 0.800000 0.600000 0.700000\n"
    "a seed4 0.800000 0.590000 0.700000\n"
    "a seed5 0.805000 0.600000 0.700000\n"
    "b plain 0.900000 0.500000 0.400000\n"
    "b seed1 0.900000 0.500000 0.400000\n"
    "b seed2 0.900000 0.500000 0.400000\n"
    "b seed3 0.900000 0.500000 0.400000\n"
    "b seed4 0.900000 0.500000 0.400000\n"
    "b seed5 0.900000 0.500000 0.400000\n";

GuardBaseline Baseline() {
  GuardBaseline baseline;
  std::string error;
  EXPECT_TRUE(ParseGuardBaseline(kBaseline, &baseline, &error)) << error;
  return baseline;
}

DevPieceFigures Moved(const GuardBaselinePiece& piece, GuardFigures move) {
  return {piece.name, true, piece.plain[0] + move[0], piece.plain[1] + move[1], piece.plain[2] + move[2]};
}

TEST(Guard, JudgesMeansAndEachPieceAgainstItsSpread) {
  const GuardBaseline baseline = Baseline();
  ASSERT_EQ(baseline.pieces.size(), 2u);
  const GuardBaselinePiece& a = baseline.pieces[0];
  const GuardBaselinePiece& b = baseline.pieces[1];
  struct Case {
    const char* what;
    std::vector<DevPieceFigures> now;
    bool pass;
    const char* failure;  // a text the failures hold ("" when it passes)
  };
  const std::vector<Case> cases = {
      {"unchanged", {Moved(a, {}), Moved(b, {})}, true, ""},
      {"a's onset up within its spread beyond its range", {Moved(a, {0.029, 0, 0}), Moved(b, {})}, true, ""},
      {"a's onset up beyond it", {Moved(a, {0.031, 0, 0}), Moved(b, {})}, false, "a: notes onset F 0.831"},
      {"a's on+off up within", {Moved(a, {0, 0.039, 0}), Moved(b, {})}, true, ""},
      {"a's on+off up beyond", {Moved(a, {0, 0.041, 0}), Moved(b, {})}, false, "a: notes on+off F"},
      {"b moves within the floor", {Moved(a, {}), Moved(b, {0.004, -0.004, 0.0045})}, true, ""},
      {"b moves beyond the floor", {Moved(a, {}), Moved(b, {0, 0, 0.006})}, false, "b: score onset F"},
      {"a's score beyond the floor", {Moved(a, {0, 0, -0.0055}), Moved(b, {})}, false, "a: score onset F"},
      {"the onset mean 0.004 below the lowest run's",
       {Moved(a, {-0.014, 0, 0}), Moved(b, {-0.004, 0, 0})},
       false,
       "mean notes onset F"},
      {"the onset mean 0.003 below it", {Moved(a, {-0.012, 0, 0}), Moved(b, {-0.004, 0, 0})}, true, ""},
      {"b failed", {Moved(a, {}), {"b", false, 0, 0, 0}}, false, "b: failed to run"},
      {"a piece the baseline lacks",
       {Moved(a, {}), Moved(b, {}), {"c", true, 1, 1, 1}},
       false,
       "c: not in the baseline"},
      {"a left out of the run", {Moved(b, {})}, true, ""},
      {"nothing run", {}, false, "no piece"},
  };
  for (const Case& c : cases) {
    const GuardVerdict verdict = JudgeGuard(baseline, c.now, GuardLimits{});
    std::string failures;
    for (const std::string& failure : verdict.failures) failures += failure + "\n";
    EXPECT_EQ(verdict.pass, c.pass) << c.what << "\n" << failures;
    if (!c.pass) {
      EXPECT_NE(failures.find(c.failure), std::string::npos) << c.what << "\n" << failures;
    }
  }
  // Only the mean fails when each piece moves within its own limit.
  const GuardVerdict fell = JudgeGuard(baseline, cases[8].now, GuardLimits{});
  EXPECT_EQ(fell.failures.size(), 1u);
  EXPECT_TRUE(fell.meanFell[0]);
  EXPECT_NEAR(fell.baseMean[0] - fell.lowestMean[0], 0.005, 1e-9);
  EXPECT_NEAR(fell.lowestMean[0] - fell.nowMean[0], 0.004, 1e-9);
  const GuardVerdict partial = JudgeGuard(baseline, cases[12].now, GuardLimits{});
  EXPECT_EQ(partial.compared, 1);
  EXPECT_FALSE(partial.pieces[0].ran);
}

TEST(Guard, BaselineFileReadsBackAndRefusesWhatItCannotJudge) {
  const GuardBaseline baseline = Baseline();
  EXPECT_EQ(baseline.toolOptions, (std::vector<std::string>{"--time", "{metre}"}));
  ASSERT_EQ(baseline.pieces[0].perturbed.size(), 5u);
  EXPECT_DOUBLE_EQ(baseline.pieces[0].perturbed[4][0], 0.805);
  GuardBaseline again;
  std::string error;
  ASSERT_TRUE(ParseGuardBaseline(GuardBaselineText(baseline), &again, &error)) << error;
  EXPECT_EQ(GuardBaselineText(again), GuardBaselineText(baseline));
  ASSERT_EQ(again.pieces.size(), 2u);
  EXPECT_EQ(again.pieces[1].perturbed, baseline.pieces[1].perturbed);

  const struct {
    const char* text;
    const char* error;
  } bad[] = {
      {"a plain 0.8 0.6\n", "line 1"},
      {"a plain 0.8 0.6 0.7 0.1\n", "line 1"},
      {"a run1 0.8 0.6 0.7\n", "line 1"},
      {"a seed1 0.8 0.6 0.7\na seed2 0.8 0.6 0.7\n", "a needs a plain run"},
      {"a plain 0.8 0.6 0.7\na seed1 0.8 0.6 0.7\n", "a needs"},
      {"a plain 0.8 0.6 0.7\na seed1 0.8 0.6 0.7\na seed2 0.8 0.6 0.7\n"
       "b plain 0.8 0.6 0.7\nb seed1 0.8 0.6 0.7\nb seed2 0.8 0.6 0.7\nb seed3 0.8 0.6 0.7\n",
       "b needs"},
      {"# nothing\n", "no pieces"},
  };
  for (const auto& b : bad) {
    GuardBaseline read;
    EXPECT_FALSE(ParseGuardBaseline(b.text, &read, &error)) << b.text;
    EXPECT_NE(error.find(b.error), std::string::npos) << b.text << ": " << error;
  }
}

}  // namespace
}  // namespace melo_bench
