// Note values in ticks: part lengths, the split of gaps into rest values, seconds and room.
#include "scorebuild/note_values.h"

#include <algorithm>
#include <cmath>

#include "song/song_globals.h"

namespace {

constexpr int32_t kLargestShift = 8;  // a double whole note
constexpr uint32_t kLargestValue = 2048;
constexpr double kMinimumRoom = 0.5;  // mm

// The value shift of the beat of a time signature over `denominator`: 7 - log2 denominator,
// truncated (a quarter-note beat is 5); denominators of 0 or less count as 4.
int32_t BeatShiftOf(int32_t denominator) {
  if (denominator <= 0) denominator = 4;
  const int32_t shift =
      static_cast<int32_t>(std::log(static_cast<double>(denominator)) / -std::log(2.0) + 7.0);
  return std::clamp(shift, 0, 20);
}

uint32_t Finish(TLNotationPart& value, int32_t shift, int32_t dots, uint32_t length) {
  value.valueCode = static_cast<uint8_t>(shift);
  value.dots = static_cast<uint8_t>(dots);
  return length;
}

// The largest power-of-two value 8 << k (k from `highest` down to 0) within `remaining`, or the
// remaining ticks themselves as shift 0 when even 8 is too long.
uint32_t LargestWithin(TLNotationPart& value, uint32_t remaining, int32_t highest) {
  for (int32_t k = highest; k >= 0; --k) {
    const uint32_t v = 8u << k;
    if (v <= remaining) return Finish(value, k, 0, v);
  }
  return Finish(value, 0, 0, remaining);
}

// Values up to the beat, three beats at a beat-aligned start taken as one dotted value.
uint32_t GroupedRule(TLNotationPart& value, uint32_t position, uint32_t remaining, int32_t beatShift) {
  const uint32_t beat = 8u << beatShift;
  for (int32_t k = 0; k <= beatShift; ++k) {
    const uint32_t v = 8u << k;
    if (v > remaining) break;
    const uint32_t divisor = v == beat ? 3 : 2;
    if ((position / v) % divisor != 0) return Finish(value, k, 0, v);
  }
  if (remaining >= 3 * beat && (position / beat) % 3 == 0) return Finish(value, beatShift + 1, 1, 3 * beat);
  return LargestWithin(value, remaining, beatShift);
}

// Powers of two up to the double whole note, no larger than the position's alignment.
uint32_t PowerOfTwoRule(TLNotationPart& value, uint32_t position, uint32_t remaining) {
  if (remaining < 8) return Finish(value, 0, 0, remaining);
  for (int32_t k = 3; k <= 11; ++k) {
    if (remaining < (1u << k)) return LargestWithin(value, remaining, kLargestShift);
    if ((position >> k & 1u) != 0) return Finish(value, k - 3, 0, 1u << k);
  }
  return Finish(value, kLargestShift, 0, kLargestValue);
}

}  // namespace

bool IsTupletMember(const TLNotationPart& part) {
  return part.tupletActual != 0 && part.tupletActual != part.tupletNormal;
}

bool StartsTuplet(const TLNotationPart& part) { return IsTupletMember(part) && part.tupletPosition == 0; }

bool EndsTuplet(const TLNotationPart& part) { return IsTupletMember(part) && part.tupletPosition == 2; }

uint32_t NotationPartTicks(const TLNotationPart& part, bool spanForm, uint32_t* remainder) {
  if (remainder != nullptr) *remainder = 0;
  if (part.valueCode == 0 && part.dots == 0 && part.beamOrBarCount == 0 && part.stem == 1) return 0;
  // Shifts beyond the double whole note are not values; they are held there so no shift runs
  // past the word.
  const uint32_t v = 8u << std::min<int32_t>(part.valueCode, 20);
  if (IsTupletMember(part)) {
    if (spanForm) {
      return part.tupletPosition == 2 ? (8u << std::min<int32_t>(part.tupletUnit, 20)) * part.tupletNormal
                                      : 0;
    }
    const uint64_t scaled = static_cast<uint64_t>(v) * part.tupletNormal;
    if (remainder != nullptr) *remainder = static_cast<uint32_t>(scaled % part.tupletActual);
    return static_cast<uint32_t>(scaled / part.tupletActual);
  }
  uint32_t length = v;
  for (int32_t dot = 1; dot <= part.dots && dot < 32; ++dot) length += v >> dot;
  return length;
}

uint32_t NextRestValue(TLNotationPart& value, uint32_t position, uint32_t remaining, int32_t numerator,
                       int32_t beatShift) {
  value.tupletNormal = 1;
  value.tupletActual = 1;
  value.beamOrBarCount = 0;
  beatShift = std::clamp(beatShift, 0, kLargestShift);
  if (numerator % 3 == 0) return GroupedRule(value, position, remaining, beatShift);
  if (numerator % 2 == 0) return PowerOfTwoRule(value, position, remaining);
  // An odd metre: groups of three beats up to the split, then powers of two. For one beat the
  // split falls before the bar, beyond every position: all of it is grouped.
  const int32_t groups = static_cast<int32_t>(std::floor(static_cast<float>(numerator) / 3.0f + 0.5f));
  const int64_t split = static_cast<int64_t>(groups * 3 - 3) * (int64_t{8} << beatShift);
  if (split < 0 || position < static_cast<uint64_t>(split)) {
    if (split >= 0 && static_cast<uint64_t>(position) + remaining > static_cast<uint64_t>(split)) {
      remaining = static_cast<uint32_t>(split - position);
    }
    return GroupedRule(value, position, remaining, beatShift);
  }
  return PowerOfTwoRule(value, position - static_cast<uint32_t>(split), remaining);
}

float TicksToSeconds(uint32_t ticks, int32_t denominator, uint32_t* beatTicks) {
  const uint32_t beat = 8u << std::min(BeatShiftOf(denominator), 20);
  if (beatTicks != nullptr) *beatTicks = beat;
  const float tempo = static_cast<float>(g_TLSongTempo > 0 ? g_TLSongTempo : 120);
  return static_cast<float>(ticks) / static_cast<float>(beat) * 60.0f / tempo;
}

float NotationPartSeconds(const TLNotationPart& part, int32_t numerator, int32_t denominator,
                          bool barRestMode, bool spanForm) {
  uint32_t ticks = 0;
  if (barRestMode && part.beamOrBarCount != 0) {
    // (numerator x bars) << (7 - log2 denominator) << 3, held within 32 bits.
    const uint64_t beats = static_cast<uint64_t>(std::max(numerator, 0)) * part.beamOrBarCount;
    ticks = static_cast<uint32_t>(std::min<uint64_t>(beats << BeatShiftOf(denominator) << 3, UINT32_MAX));
  } else {
    ticks = NotationPartTicks(part, spanForm);
  }
  return TicksToSeconds(ticks, denominator);
}

double NotationPartSpacing(const TLNotationPart& part, int32_t numerator, int32_t denominator,
                           int32_t barRestMode, double unit, uint32_t* length) {
  double quarters = 0;
  uint32_t first = 0;
  if (barRestMode == 1 && part.beamOrBarCount != 0 && denominator != 0) {
    first = static_cast<uint32_t>(
                static_cast<int32_t>(static_cast<double>(numerator) / denominator * 1024 + 0.5)) >>
            8;
    quarters = first;
  } else {
    first = NotationPartTicks(part, false);
    quarters = first / static_cast<double>(kTicksPerQuarter);
  }
  if (length != nullptr) *length = first;
  // As engravers space notes: each doubling of a value adds the same room (one unit), so a half
  // note takes less than twice the room of a quarter; a quarter keeps its two units.
  if (quarters <= 0) return kMinimumRoom;
  return std::max((2 + std::log2(std::min(quarters, 4.0))) * unit, kMinimumRoom);
}

void BarLengthToTimeSignature(uint32_t length, int32_t denominator, int32_t* numeratorOut,
                              int32_t* denominatorOut) {
  int64_t numerator = static_cast<int64_t>(length) * denominator;
  int64_t below = static_cast<int64_t>(denominator) * kTicksPerWhole;
  while (below != denominator && numerator % 2 == 0 && below % 2 == 0) {
    numerator /= 2;
    below /= 2;
  }
  *numeratorOut = static_cast<int32_t>(std::min<int64_t>(numerator, INT32_MAX));
  *denominatorOut = static_cast<int32_t>(below);
}
