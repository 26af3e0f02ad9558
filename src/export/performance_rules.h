// The performance rules of score playback: what turns notation into MIDI numbers. Keys from
// staff positions, clefs, keys and accidentals; note lengths cut by articulations; the swing
// delay of each rhythm style; the phrase shaping of the espressivo levels (the text of a score text item is
// read by score/objects/text_item_reader.h). The espressivo's chance variation reads a random source that
// callers (and tests) may replace.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/text/tchar.h"

// Ticks of a whole note in score playback (256 per quarter).
inline constexpr int32_t kScoreTicksPerWhole = 1024;

// `GetPerformanceDuration`: when page `page` (from 1) is the current page, performance mode is
// on and the page's item table holds a positive performed duration s (seconds) for the item at
// `position` of staff `staff`, `*ticks` becomes 100 / 60 x 256 x s (the default tempo, 100 beats
// per minute), truncated; otherwise it is left alone. True when it was replaced. Reads
// `g_ScoreViewFacts`, `g_ScorePageBoxes` and `g_PageLayout`.
bool GetPerformanceDuration(int32_t page, int32_t staff, int32_t position, int32_t* ticks);

// Ticks of a note value of shift 0 (128th) .. 8 (breve) with up to three dots.
int32_t NoteValueTicks(int shift, int dots);

// The MIDI key of staff position `position` (12 the bottom line) under clef `clef` (0 French
// violin .. 7 bass; other codes as treble) and clef octave code `octave` (1 -12, 2 +12, 3 -24,
// 4 +24), without any accidental.
int32_t WhiteKeyOf(int position, int clef, int octave);
// The alteration of accidental code 1..7 (1 natural 0, 2/6 +1, 3/7 -1, 4 +2, 5 -2).
int32_t AccidentalAlteration(int code);

// Articulation flags of a chord (`ChordArticulationFlags`).
enum ArticulationFlag : uint32_t {
  kArticStaccato = 1u << 0,
  kArticStaccatissimo = 1u << 1,
  kArticAccent = 1u << 2,
  kArticMarcato = 1u << 3,
  kArticTenuto = 1u << 4,
  kArticUpBow = 1u << 5,
  kArticDownBow = 1u << 6,
  kArticHarmonic = 1u << 7,
  kArticStopped = 1u << 8,
  kArticStressed = 1u << 9,
};
// The flags of a chord object: byte 2 bits 5-7 (1 or 5 staccato, 6 staccatissimo), byte 3 bits
// 0-6, and byte 4 with both top bits set (a stressed chord).
uint32_t ChordArticulationFlags(const uint8_t* chord);

// Ticks to cut from a note of `length`: staccato half, staccatissimo length / 3.6, up-bow
// length / 1.23 (the later replacing the earlier); without those and with `gap` (optimised or
// playback) a gap of length / 10 (length / 128 when `slurred`), at most 50.
int32_t ArticulationLengthCut(int32_t length, uint32_t flags, bool gap, bool slurred);

// The velocity offset of a chord's articulations, `accentAmount` included.
int32_t ArticulationAccent(uint32_t flags, int32_t accentAmount);

// Swing delay (ticks) of rhythm style 0..5; 0 for others.
int32_t SwingDelay(int style);

// The espressivo phrase: a level 91..179 from the interval to the previous key (`key` -1 restarts
// the phrase and returns the level). One per export.
class PhraseShaper {
 public:
  explicit PhraseShaper(int espressivo = 1) : m_espressivo(espressivo) {}
  int32_t NextPhraseLevel(int32_t key);

 private:
  int m_espressivo;
  int32_t m_level = 115;
  int32_t m_previous = -1;
};

// The random source of the espressivo variation: returns a value 0..RAND_MAX. By default rand().
using PerformanceRandom = std::function<int()>;
void SetPerformanceRandom(PerformanceRandom source);  // an empty function restores rand()
int PerformanceRandomValue();
