// Note values in ticks (1024 to a whole note, 256 to a quarter): the length of a transcribed
// notation part, tuplet boundaries, the split of an empty stretch of a voice into notated rest
// values that respect the metre, ticks to seconds at the song tempo, the room an item is given
// from its value, and the time signature that expresses a bar length.
//
// A value shift s is the plain value of 8 << s ticks: 0 a 128th note ... 5 a quarter ... 8 a
// double whole note. No state; main thread.
#pragma once

#include <cstdint>

#include "song/track_types.h"

inline constexpr uint32_t kTicksPerWhole = 1024;
inline constexpr uint32_t kTicksPerQuarter = 256;

// The length of `part` in ticks. A part of shift 0 without dots and bar rests whose placeholder
// flag is 1 lasts 0. A tuplet member (actual count non-zero and unlike the normal count) lasts
// value x normal / actual in plain form (the remainder into `remainder` when given) and, in span
// form, the whole tuplet's length at its last member and 0 at the others; its dots are not
// counted. Otherwise each dot adds half the previous addition.
uint32_t NotationPartTicks(const TLNotationPart& part, bool spanForm, uint32_t* remainder = nullptr);

bool IsTupletMember(const TLNotationPart& part);
// The stem direction of a note's part: 1 is down; 0 is up, and so is 2, which the rhythm
// transcription leaves when it chose no direction.
inline bool NotationStemDown(const TLNotationPart& part) { return part.stem == 1; }
bool StartsTuplet(const TLNotationPart& part);
bool EndsTuplet(const TLNotationPart& part);

// The next notated value of a gap of `remaining` ticks that begins `position` ticks after the
// bar start, in a bar of `numerator` beats of value shift `beatShift`: writes its value shift and
// dots into `value` (tuplet counts 1, no bar rests) and returns its length. Multiples of three
// beats group three beats as one dotted value; other even numerators align values to powers of
// two; odd numerators split as 3 + 2, 3 + 4, 9 + 2, 9 + 4 ... beats. Gaps under 8 ticks come back
// whole, recorded as shift 0.
uint32_t NextRestValue(TLNotationPart& value, uint32_t position, uint32_t remaining, int32_t numerator,
                       int32_t beatShift);

// Seconds of `ticks` at the song tempo (120 beats a minute when unset), with beats of
// 1024 / `denominator` ticks; the ticks of one beat into `beatTicks` when given.
float TicksToSeconds(uint32_t ticks, int32_t denominator, uint32_t* beatTicks = nullptr);

// The part's duration in seconds; with `barRestMode` a bar rest of c bars lasts c whole bars.
float NotationPartSeconds(const TLNotationPart& part, int32_t numerator, int32_t denominator,
                          bool barRestMode, bool spanForm);

// The horizontal room of an item from its value, growing with the logarithm of its length: two
// units for a quarter note and one unit more for each doubling (an eighth one unit, a half three,
// a whole and anything longer four), at least 0.5 mm. `length` receives the ticks (plain form) or, for a bar
// rest in bar-rest mode 1, the bar length in whole quarter notes.
double NotationPartSpacing(const TLNotationPart& part, int32_t numerator, int32_t denominator,
                           int32_t barRestMode, double unit, uint32_t* length = nullptr);

// The time signature over `denominator` (or a multiple of it) that expresses a bar of `length`
// ticks: 768 gives 3/4 for 4 and 6/8 for 8; 640 gives 5/8 for 4.
void BarLengthToTimeSignature(uint32_t length, int32_t denominator, int32_t* numeratorOut,
                              int32_t* denominatorOut);
