// The key signature's accidental table.
#include "song/key_accidentals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace {

TEST(KeyAccidentals, KeyTableMarksTheLettersOfTheSignature) {
  int16_t table[32];
  std::fill(std::begin(table), std::end(table), int16_t{7});
  // One sharp under clef code 1: F is letter 3, positions with (p + 4) mod 7 == 3.
  BuildKeyAccidentalTable(table, true, 1, 1);
  EXPECT_EQ(table[0], 7);  // never touched
  for (int p = 1; p < 32; ++p) EXPECT_EQ(table[p], (p + 4) % 7 == 3 ? 1 : 0) << p;
  // Two flats (B, E) under clef code 0: letters (p - 1) mod 7 of 6 and 2.
  BuildKeyAccidentalTable(table, false, 2, 0);
  for (int p = 1; p < 32; ++p) EXPECT_EQ(table[p], (p - 1) % 7 == 6 || (p - 1) % 7 == 2 ? -1 : 0) << p;
  // Seven sharps alter every position.
  BuildKeyAccidentalTable(table, true, 7, 5);
  for (int p = 1; p < 32; ++p) EXPECT_EQ(table[p], 1);
  // Clef code 5 moves the letters by 6: C (0) at (p + 10) mod 7 == 0.
  BuildKeyAccidentalTable(table, true, 2, 5);
  for (int p = 1; p < 32; ++p) {
    const int letter = (p + 10) % 7;
    EXPECT_EQ(table[p], letter == 3 || letter == 0 ? 1 : 0) << p;
  }
}

}  // namespace
