// Bar padding: at a bar's end the time between the last event and the bar's end is filled with
// rests, so that every exported bar is complete. `CBarPadder` computes the rests, its
// subclasses emit them (the walker's own, `CBarPadderNiff`, is in score_walker.h).
#pragma once

#include "score/theory/beat_counter.h"

struct BeatClock;

class CBarPadder {
 public:
  virtual ~CBarPadder() = default;
  // Pads the clock's current bar; no piece is shorter than `minimum` (nor than 1/64). An empty
  // bar (no time passed, or no event yet) gets one whole-bar rest; otherwise pieces of at most
  // one beat (1 / the signature's denominator), emitted from the smallest to the largest.
  void Pad(const BeatClock& clock, const CBeatCounter& minimum);

 protected:
  virtual void PadPiece(const BeatClock& clock, const CBeatCounter& length, int voice, int aux) = 0;
  virtual void PadWholeBar(const BeatClock& clock, const CBeatCounter& length, int voice, int aux) = 0;

 private:
  void Split(const BeatClock& clock, const CBeatCounter& remaining, const CBeatCounter& unit,
             const CBeatCounter& smallest, int voice, int aux);
};
