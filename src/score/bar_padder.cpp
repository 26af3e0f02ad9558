// CBarPadder: splitting the time left at a bar's end into padding rests, and the NIFF
// padder that writes them.
#include "score/bar_padder.h"

#include "score/score_walker.h"

void CBarPadder::Pad(const BeatClock& clock, const CBeatCounter& minimum) {
  const CBeatCounter at = clock.HasPosition() ? clock.position : CBeatCounter();
  const CBeatCounter remaining = clock.timeSig - at;
  const int voice = clock.currentVoice;
  if (remaining <= CBeatCounter()) return;  // full, or a bar of no length
  if (remaining >= clock.timeSig) {
    PadWholeBar(clock, remaining, voice, clock.aux);
    return;
  }
  CBeatCounter smallest(1, 64);
  smallest.RaiseTo(minimum);
  Split(clock, remaining, CBeatCounter(1, clock.timeSig.Denominator()), smallest, voice, clock.aux);
}

void CBarPadder::Split(const BeatClock& clock, const CBeatCounter& remaining, const CBeatCounter& unit,
                       const CBeatCounter& smallest, int voice, int aux) {
  if (remaining < smallest) return;
  CBeatCounter piece = unit;
  while (piece > remaining && piece >= smallest) piece = piece / 2;
  if (piece < smallest) return;
  Split(clock, remaining - piece, piece, smallest, voice, aux);
  PadPiece(clock, piece, voice, aux);
}

namespace {

// A rest of `length` that the padder made up, in `voice` (the first voice when none).
RestRecord PaddingRest(const CBeatCounter& length, int voice, int restClass) {
  RestRecord rest;
  rest.padding = true;
  rest.voice = voice < 0 ? 0 : voice;
  rest.duration = length;
  rest.restClass = restClass;
  return rest;
}

// The NIFF rest class of a piece 1/2^k (k 0..7): 2 whole .. 9 128th.
int PieceClass(const CBeatCounter& piece) {
  int restClass = 2;
  for (int64_t d = piece.Denominator(); d > 1 && restClass < 9; d >>= 1) ++restClass;
  return restClass;
}

}  // namespace

void CBarPadderNiff::PadPiece(const BeatClock& clock, const CBeatCounter& length, int voice, int aux) {
  walker_.OnRest(PaddingRest(length, voice, PieceClass(length)));
}

void CBarPadderNiff::PadWholeBar(const BeatClock& clock, const CBeatCounter& length, int voice, int aux) {
  walker_.OnRest(PaddingRest(length, voice, 2));
}
