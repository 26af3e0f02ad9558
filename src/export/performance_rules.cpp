// The performance rules' number tables.
#include "export/performance_rules.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "score/objects/score_strings.h"
#include "score/pages/score_pages.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/score_object.h"
#include "score/theory/chord_symbols.h"
#include "score/view/score_view.h"

// Each dot adds half of what the one before added: a quarter (shift 5) is 256, with two dots 256 +
// 128 + 64 = 448. Three dots on the shortest value give 8 + 4 + 2 + 1 = 15, still exact; further
// dots are ignored.
int32_t NoteValueTicks(int shift, int dots) {
  if (shift < 0 || shift > 8) return 0;
  int32_t add = 8 << shift;
  int32_t ticks = add;
  for (int d = 0; d < dots && d < 3; ++d) {
    add /= 2;
    ticks += add;
  }
  return ticks;
}

int32_t WhiteKeyOf(int position, int clef, int octave) {
  // Key of the bottom line per clef code 0..7.
  static constexpr int kBottomLine[8] = {67, 64, 60, 57, 53, 50, 47, 43};
  static constexpr int kScaleSteps[7] = {0, 2, 4, 5, 7, 9, 11};
  static constexpr int kOctaveShift[5] = {0, -12, 12, -24, 24};
  const int bottom = clef >= 0 && clef <= 7 ? kBottomLine[clef] : kBottomLine[1];
  // Letter of the bottom line counted from C, and its octave base.
  const int bottomLetter = [&] {
    for (int l = 0; l < 7; ++l) {
      if (kScaleSteps[l] == bottom % 12) return l;
    }
    return 0;
  }();
  const int steps = bottomLetter + (position - 12);
  // Rounds down below C as well, so that `letter` stays within 0..6. Treble clef, position 9:
  // steps 2 - 3 = -1, octaves -1, letter 6, key 60 - 12 + 11 = 59.
  const int octaves = steps >= 0 ? steps / 7 : -((-steps + 6) / 7);
  const int letter = steps - octaves * 7;
  const int key = bottom - bottom % 12 + octaves * 12 + kScaleSteps[letter];
  return key + (octave >= 1 && octave <= 4 ? kOctaveShift[octave] : 0);
}

int32_t AccidentalAlteration(int code) {
  static constexpr int kAlteration[8] = {0, 0, 1, -1, 2, -2, 1, -1};
  // No accidental (0) and a natural (1) give the same result, so a caller that must tell them
  // apart has to look at the code.
  return code >= 0 && code <= 7 ? kAlteration[code] : 0;
}

// Reads bytes 2 to 4, so `chord` must hold at least five bytes.
uint32_t ChordArticulationFlags(const uint8_t* chord) {
  uint32_t flags = 0;
  const int shortening = chord[2] >> 5;
  if (shortening == 1 || shortening == 5) flags |= kArticStaccato;
  if (shortening == 6) flags |= kArticStaccatissimo;
  static constexpr uint32_t kByte3[7] = {kArticAccent,  kArticMarcato,  kArticTenuto, kArticUpBow,
                                         kArticDownBow, kArticHarmonic, kArticStopped};
  for (int bit = 0; bit < 7; ++bit) {
    if ((chord[3] >> bit) & 1) flags |= kByte3[bit];
  }
  if ((chord[4] & 0xC0) == 0xC0) flags |= kArticStressed;
  return flags;
}

int32_t ArticulationLengthCut(int32_t length, uint32_t flags, bool gap, bool slurred) {
  // -1 means no shortening articulation, so a computed cut of 0 still counts as one. The divisors
  // give the part that sounds: of 256 ticks staccatissimo keeps 71 and cuts 185, up-bow keeps 208
  // and cuts 48.
  int32_t cut = -1;
  if (flags & kArticStaccato) cut = length - static_cast<int32_t>(length * 0.5);
  if (flags & kArticStaccatissimo) cut = length - static_cast<int32_t>(length / 3.6);
  if (flags & kArticUpBow) cut = length - static_cast<int32_t>(length / 1.23);
  if (cut >= 0) return cut;
  if (!gap) return 0;
  const int32_t g = slurred ? length / 128 : length / 10;
  return g < 50 ? g : 50;
}

// The offsets add up: accent with marcato gives 25 + 44 = 69. `accentAmount` counts even without
// the accent flag, and the sum is not limited here.
int32_t ArticulationAccent(uint32_t flags, int32_t accentAmount) {
  int32_t accent = (flags & kArticAccent) ? 25 : 0;
  accent += accentAmount;
  if (flags & kArticMarcato) accent += 44;
  if (flags & kArticTenuto) accent += 6;
  if (flags & kArticDownBow) accent += 12;
  if (flags & kArticHarmonic) accent -= 6;
  if (flags & kArticStopped) accent += 6;
  return accent;
}

int32_t SwingDelay(int style) {
  static constexpr int32_t kDelay[6] = {0, 17, 26, 37, 42, 64};
  return style >= 0 && style < 6 ? kDelay[style] : 0;
}

int32_t PhraseShaper::NextPhraseLevel(int32_t key) {
  if (key < 0) {
    // The level stays as it was for this call; the next key opens a new phrase at 115.
    m_previous = -1;
    return m_level;
  }
  if (m_previous < 0) {
    m_previous = key;
    m_level = 115;
    return m_level;
  }
  static constexpr int kSteps[13] = {0, 6, 8, 11, 14, 17, 20, 23, 25, 28, 30, 33, 35};
  int d = key - m_previous;
  m_previous = key;
  if (d > 12) d = 12;
  if (d < -12) d = -12;
  const int step = d < 0 ? -kSteps[-d] : kSteps[d];
  const int e = m_espressivo;
  // The old level is first drawn towards 128, then moved by the interval's step. Espressivo 1,
  // level 115, a rise of 4: 128 + (-13 * 4) / 32 = 127, plus 14 / 2 gives 134.
  int level = 128 + (m_level - 128) * (2 * e + 2) / 32;
  if (e >= 3) {
    level += 2 * step;
  } else if (e == 2) {
    level += step;
  } else {
    level += step / 2;
  }
  m_level = level < 91 ? 91 : level > 179 ? 179 : level;
  return m_level;
}

namespace {
PerformanceRandom& RandomSource() {
  static PerformanceRandom source;
  return source;
}
}  // namespace

void SetPerformanceRandom(PerformanceRandom source) { RandomSource() = std::move(source); }

int PerformanceRandomValue() { return RandomSource() ? RandomSource()() : std::rand(); }

bool GetPerformanceDuration(int32_t page, int32_t staff, int32_t position, int32_t* ticks) {
  if (!g_ScoreViewFacts.performanceMode || page != g_ScoreCurrentPage) return false;
  // Boxes and item values are read by the same index, so only the range both cover is searched.
  const int items = std::min<int>(g_ScorePageBoxes.count, g_PageLayout.itemCount);
  for (int i = 0; i < items; ++i) {
    const ObjectBox& box = g_ScorePageBoxes.boxes[i];
    if (box.staffSlot != staff || box.offset != position) continue;
    const double seconds = g_PageLayout.itemValues[i];
    // The first box at the position decides, even if a later one would match too. Written this way
    // round, the test also turns away a NaN.
    if (!(seconds > 0)) return false;
    // Half a second gives 213 ticks (213.33 truncated).
    constexpr double kDefaultTempo = 100;
    *ticks = static_cast<int32_t>(kDefaultTempo / 60.0 * 256.0 * seconds);
    return true;
  }
  return false;
}
