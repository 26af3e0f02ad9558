#include "song/frame_rounding.h"

#include <gtest/gtest.h>

namespace {

// A frame period of 1/8 s makes every case below exact in binary, so each row shows where the
// roundings part: at a half frame, just below it, and below zero.
TEST(FrameRounding, EachRoundingOfSecondsToFrames) {
  constexpr double kPeriod = 0.125;
  const struct {
    double seconds;
    int32_t nearest, atLeastOne, withMargin, lroundAtLeastOne, truncated, floor;
  } cases[] = {
      {0.0, 0, 1, 0, 1, 0, 0},         {0.0625, 1, 1, 1, 1, 0, 0},  // exactly half a frame
      {0.0624875, 0, 1, 1, 1, 0, 0},  // 0.4999 frames: only the margin rounds it up
      {0.06248, 0, 1, 0, 1, 0, 0},    // 0.49984 frames
      {0.3125, 3, 3, 3, 3, 2, 2},     // 2.5 frames
      {0.4, 3, 3, 3, 3, 3, 3},        // 3.2 frames
      {-0.0625, 0, 1, 0, 1, 0, -1},   // a time before zero: only floor goes below
      {-0.3125, -2, 1, -1, 1, -2, -3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(FramesNearest(c.seconds, kPeriod), c.nearest);
    EXPECT_EQ(FramesNearestAtLeastOne(c.seconds, kPeriod), c.atLeastOne);
    EXPECT_EQ(FramesNearestWithMargin(c.seconds, kPeriod), c.withMargin);
    EXPECT_EQ(FramesLroundAtLeastOne(c.seconds, kPeriod), c.lroundAtLeastOne);
    EXPECT_EQ(FramesTruncated(c.seconds, kPeriod), c.truncated);
    EXPECT_EQ(FrameFloor(c.seconds, kPeriod), c.floor);
  }
}

TEST(FrameRounding, FramesToSecondsIsExactForLongTracks) {
  EXPECT_EQ(SecondsOfFrames(3, 0.125), 0.375);
  EXPECT_EQ(SecondsOfFrames(int64_t{1} << 40, 0.125), static_cast<double>(int64_t{1} << 37));
  EXPECT_EQ(SecondsOfFrames(-8, 0.125), -1.0);
}

}  // namespace
