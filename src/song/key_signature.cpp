// TransposeKeySignature: moving a key number in fifths by a number of semitones, up or down.
#include "song/key_signature.h"

int TransposeKeySignature(int keyNumber, int semitones, bool down) {
  // Fifths added by a rise of 0..11 semitones, on the flat side from the tritone down.
  static constexpr int kFifths[12] = {0, -5, 2, -3, 4, -1, 6, 1, -4, 3, -2, 5};
  const int s = down ? -semitones : semitones;
  int key = keyNumber;
  if (s % 12 != 0) {
    key += kFifths[((s % 12) + 12) % 12];
    while (key > 5) key -= 12;
    while (key < -6) key += 12;
  }
  if (semitones > 0) {
    if (key == 6) key = -6;
    if (key == 7) key = -5;
  } else if (semitones < 0) {
    if (key == -6) key = 6;
    if (key == -5) key = 7;
  }
  return key;
}
