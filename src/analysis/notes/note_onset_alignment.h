// Low notes of a chord found late: the analysis resolves a low note's pitch over a longer window
// than a high one's, so a bass or tenor note struck with a higher note is found up to a tenth of a
// second after it. Such a note starts where the higher note of its chord was struck.
//
// No global records of its own; reads and changes the current track's notes (song globals). Called
// on the wave-file open task inside the purification pass, under the track lock (recursive).
#pragma once

#include <cstdint>

// How much later than a higher note of its chord a note may be found: below E3 (MIDI 52), and
// below D4 (62); higher notes are found within a frame or two of their attack.
inline constexpr double kLowNoteLagSeconds = 0.12;
inline constexpr double kMiddleNoteLagSeconds = 0.084;
inline constexpr double kLowNoteBelowPitch = 52.0;
inline constexpr double kMiddleNoteBelowPitch = 62.0;
// A note found this close after another was found with it: left where it is.
inline constexpr double kLeastLagSeconds = 0.03;

// The higher note is struck with it only if it is no more than 10 dB under it (as a share of its
// level): a quieter note found just before a low one is a bow's or a breath's noise.
inline constexpr double kChordMateLevelShare = 0.316;
// The higher note still sounds this long after the late one is found (a chord's notes sound
// together; a bow's or a breath's noise before a note is gone by then).
inline constexpr double kChordMateOverlapSeconds = 0.08;
// A note whose level rises by this much within its first 0.05 s brings its own attack where it was
// found (a note found late in its chord has passed its attack: its level starts at its loudest).
inline constexpr float kLateNoteRiseDb = 3.5f;

// Moves the start of each shown note of the current track that is found late after a higher note
// of its chord, and brings no attack of its own there, back to that note's start (the note's
// analysis is stretched over its new span, as when a note's start is moved by hand), and sorts the
// notes again. Returns the number moved.
int32_t TLAlignLateChordNotes();
