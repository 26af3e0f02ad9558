// The moving of a key signature by an interval, which the song's key estimation (each track's key
// from the song's key and the track's interval) and the score's transposition of staves share.
// Key numbers are signed numbers of fifths: sharps positive, flats negative.
#pragma once

// The key number after moving the key by `semitones` (negated when `down` is set) along the
// circle of fifths; the result prefers -6..+5, with the enharmonic choice made by the sign of
// `semitones` (+6 and +7 become -6 and -5 upwards, -6 and -5 become +6 and +7 downwards).
// A multiple of 12 keeps the key apart from that choice. Keys -7..+7 give keys -7..+7.
int TransposeKeySignature(int keyNumber, int semitones, bool down);
