// Bar padding: which rests fill a bar, in which order, and what is too small to pad.
#include "score/walk/bar_padder.h"

#include <gtest/gtest.h>

#include <string>

#include "score/walk/score_walker.h"
#include "score/walk/staff_events.h"

namespace {

// Overrides the two hooks that Pad calls and writes their lengths into one string, so a test can
// compare both the rests and their order.
class Recording : public CBarPadder {
 public:
  std::string pieces;

 protected:
  void PadPiece(const BeatClock&, const CBeatCounter& length, int voice, int aux) override {
    pieces += (pieces.empty() ? "" : " ") + FormatBeat(length);
  }
  void PadWholeBar(const BeatClock&, const CBeatCounter& length, int voice, int aux) override {
    // The "whole" prefix tells a full-bar rest from a single piece of the same length.
    pieces += (pieces.empty() ? "whole " : " whole ") + FormatBeat(length);
  }
};

TEST(BarPadder, Pieces) {
  struct Case {
    FileExporting::CTimeSig bar;
    CBeatCounter position;
    CBeatCounter minimum;
    const char* pieces;
  };
  // From 3/8 in 4/4, an eighth first reaches the half bar, then two quarters follow; 6/8 is filled
  // in eighths. A negative or zero position gives a whole-bar rest. At 61/64, 3/64 remain: one
  // 1/32 fits, and the last 1/64 is below the minimum and stays unfilled.
  const Case cases[] = {
      {FileExporting::CTimeSig(4, 4), CBeatCounter(3, 8), CBeatCounter(1, 128), "1/8 1/4 1/4"},
      {FileExporting::CTimeSig(3, 4), CBeatCounter(-1, 1), CBeatCounter(1, 128), "whole 3/4"},
      {FileExporting::CTimeSig(3, 4), CBeatCounter(), CBeatCounter(1, 128), "whole 3/4"},
      {FileExporting::CTimeSig(4, 4), CBeatCounter(255, 256), CBeatCounter(1, 128), ""},
      {FileExporting::CTimeSig(6, 8), CBeatCounter(3, 8), CBeatCounter(1, 128), "1/8 1/8 1/8"},
      {FileExporting::CTimeSig(4, 4), CBeatCounter(13, 16), CBeatCounter(1, 128), "1/16 1/8"},
      {FileExporting::CTimeSig(4, 4), CBeatCounter(61, 64), CBeatCounter(1, 32), "1/32"},
      {FileExporting::CTimeSig(4, 4), CBeatCounter(1, 1), CBeatCounter(1, 128), ""},
  };
  for (const Case& c : cases) {
    BeatClock clock;
    clock.timeSig = c.bar;
    clock.position = c.position;
    // A new recorder for each case, since `pieces` only grows.
    Recording padder;
    padder.Pad(clock, c.minimum);
    EXPECT_EQ(padder.pieces, c.pieces) << FormatBeat(c.position) << " in " << FormatBeat(c.bar);
  }
}

}  // namespace
