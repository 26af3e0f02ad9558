// Durations of the notation that score creation writes: the notated length of a notation part
// and the played length of a tuplet.
//
// Score creation is not built yet: src/scorebuild/scorebuild_stand_ins.cpp defines these until
// it is.
#pragma once

#include <cstdint>

struct TLNotationPart;

// The notated duration of a notation part in ticks (256 to the quarter note): 8 << value code,
// lengthened by its dots and scaled by its tuplet (normal / actual).
int32_t GetPartDuration(const TLNotationPart* part, int32_t numerator, int32_t denominator, int32_t flag);
// The played length of an n-tuplet of written length b: b x 3 / 2 for a power of two n, else
// b x 2^k / n with 2^k the largest power of two below n (at most 128).
int32_t TupletScaledValue(int32_t n, int32_t b);
