// Moving a key signature by an interval: every key by every interval lands on the moved tonic,
// and the enharmonic choices at the edges of the circle of fifths.
#include "song/key_signature.h"

#include <gtest/gtest.h>

namespace {

int PitchClass(int pitch) { return ((pitch % 12) + 12) % 12; }

// Tonic pitch class of a key number.
int Tonic(int key) { return PitchClass(7 * key); }

TEST(TransposeKeySignature, EveryKeyByEveryIntervalLandsOnTheMovedTonic) {
  for (int key = -7; key <= 7; ++key) {
    for (int semitones = -24; semitones <= 24; ++semitones) {
      for (bool down : {false, true}) {
        const int s = down ? -semitones : semitones;
        const int moved = TransposeKeySignature(key, semitones, down);
        EXPECT_EQ(Tonic(moved), PitchClass(Tonic(key) + s)) << key << " by " << semitones << " down " << down;
        EXPECT_GE(moved, -7);
        EXPECT_LE(moved, 7);
        // Upwards the flat side is preferred (-6..+5), downwards the sharp side (-4..+7).
        if (s % 12 != 0) {
          EXPECT_TRUE(semitones > 0 ? moved >= -6 && moved <= 5 : moved >= -4 && moved <= 7)
              << key << " by " << semitones;
        }
      }
    }
  }
}

TEST(TransposeKeySignature, EnharmonicChoices) {
  struct Case {
    int key, semitones;
    bool down;
    int expected;
  } const cases[] = {
      {0, 1, false, -5},
      {0, 11, false, 5},
      {0, -6, false, 6},
      {0, 6, false, -6},
      {6, 12, false, -6},
      {6, 0, false, 6},
      {7, 12, false, -5},
      {-6, -12, false, 6},
      {-5, -24, false, 7},
      {0, 1, true, 5},
      {0, 2, false, 2},
      {2, -2, false, 0},
      {-7, 12, false, -7},
      {7, 0, true, 7},
      // A song key moved by a track's interval (the key estimation's use).
      {0, -1, false, 5},
      {2, 4, false, -6},
      {1, 4, false, 5},
      {-3, -2, false, 7},
      {0, 2, true, -2},
      {0, 7, false, 1},
      {5, 1, false, 0},
      {7, 5, false, -6},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TransposeKeySignature(c.key, c.semitones, c.down), c.expected)
        << c.key << " by " << c.semitones << (c.down ? " down" : "");
  }
}

}  // namespace
