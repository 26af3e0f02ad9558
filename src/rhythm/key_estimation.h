// Key estimation: the key signature of the song from a pitch-class histogram of its notes,
// matched against the twelve major keys and their (harmonic) relative minors, and each track's
// key moved by its interval (TransposeKeySignature, song/key_signature.h). Keys are signed
// numbers of fifths: sharps positive, flats negative.
#pragma once

#include <cstdint>

// The key of the song (track -1: every counted track; otherwise that track). `masks` (optional,
// two words) receive the major and minor keys scoring above two thirds of the winner (bit
// key + 6). `tonic` and `major` (optional) receive the tonic pitch class and 1 for major.
// A negative window start or end means no limit; without a window end only the first 50 notes
// of each track count.
int8_t EstimateSongKey(uint16_t* masks, int32_t track, int32_t* tonic, int32_t* major, double windowStart,
                       double windowEnd);
// Estimates the song key once and stores it, moved by each track's interval, into `keys[0]` for
// one track, or into `keys[t]` for every live track t when `track` is -1.
void EstimateTrackKeys(const int8_t* intervals, int8_t* keys, int32_t track, double windowStart,
                       double windowEnd);
