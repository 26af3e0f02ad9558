// CBarPadder: splitting the time left at a bar's end into padding rests.
#include "score/walk/bar_padder.h"

#include "score/walk/beat_clock.h"

// Fills the rest of a bar with rests: an untouched bar goes to PadWholeBar, a partly filled one to
// Split. Split starts from the signature's beat unit and halves it until it fits, dropping any
// remainder below the smallest piece.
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
  // Recursing first puts out the short pieces before the long ones: 5/8 left in 4/4 gives 1/8,
  // 1/4, 1/4.
  Split(clock, remaining - piece, piece, smallest, voice, aux);
  PadPiece(clock, piece, voice, aux);
}
