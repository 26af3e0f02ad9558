// The key signature's accidental table.
#include "song/key_accidentals.h"

void BuildKeyAccidentalTable(int16_t table[32], bool sharps, int count, int clefCode) {
  static constexpr int kLineOffset[8] = {0, 0, 5, 3, 1, 6, 4, 2};
  static constexpr int kSharpOrder[7] = {3, 0, 4, 1, 5, 2, 6};  // F C G D A E B
  static constexpr int kFlatOrder[7] = {6, 2, 5, 1, 4, 0, 3};   // B E A D G C F
  int altered[7] = {};
  for (int i = 0; i < count && i < 7; ++i) {
    if (sharps) {
      altered[kSharpOrder[i]] = 1;
    } else {
      altered[kFlatOrder[i]] = -1;
    }
  }
  const int offset = clefCode >= 1 && clefCode <= 7 ? kLineOffset[clefCode] : 0;
  for (int p = 1; p < 32; ++p) {
    const int letter = clefCode == 0 ? (p - 1) % 7 : (p + offset + 4) % 7;
    table[p] = static_cast<int16_t>(altered[letter]);
  }
}
