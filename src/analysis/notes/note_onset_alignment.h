// Low notes of a chord found late: the analysis resolves a low note's pitch over a longer window
// than a high one's, so a bass or tenor note struck with a higher note is found up to a tenth of a
// second after it. Such a note starts where the higher note of its chord was struck. A slowly
// speaking instrument's notes, of any pitch, are found later still and start with their chord too.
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

// Notes of an instrument that speaks slowly (a choir, bowed strings, an organ pipe) are found up to
// a quarter of a second after they sound, whatever their pitch: the analysis takes a note only once
// its level has risen over the notes still sounding. Such a note, found up to this long after
// another note of its chord, starts with it; one found later may as well be the next note of a
// quick line over a held note (a piano's tune over its bass, which dies away too slowly to tell).
inline constexpr double kSlowNoteLagSeconds = 0.12;
// A note found up to this long after a chord mate still swelling where it is found starts with it
// too: a choir's chord swells for a quarter of a second and more, its voices coming through one by
// one, each once its level has risen over the others; an organ's or a struck chord has reached its
// level by then, and a note found that late beside it was played there.
inline constexpr double kSwellNoteLagSeconds = 0.25;
// The mate swells: its level rises by this much over the `kSwellSeconds` before the late note.
inline constexpr float kSwellRiseDb = 2.0f;
inline constexpr double kSwellSeconds = 0.1;
// A note found this close after such a chord mate is left where it is: in a single line, the last
// note's tail and the next note's start overlap by this much.
inline constexpr double kSlowNoteLeastLagSeconds = 0.04;
// That chord mate is no more than 6 dB under it (loudest levels over their first
// `kLoudestLevelSeconds`), and sounds on for this long after the late note is found: a chord's
// notes are held together, while the last note of a line, let go as the next one speaks, is not.
inline constexpr double kSlowMateLevelShare = 0.5;
inline constexpr double kSlowMateOverlapSeconds = 0.15;
inline constexpr double kLoudestLevelSeconds = 0.45;
// The chord mate still holds its level where the late note is found, no more than 6 dB under its
// loudest before: a sung, bowed or blown note holds, while a struck or plucked one dies away (the
// notes of a broken chord on a marimba, a guitar or a harp are each found on their own attack).
inline constexpr float kSlowMateHoldDb = 6.0f;
// A note rising this much within its first 0.05 s brings its own attack even when it speaks
// slowly: a struck or plucked note found after the notes of a chord before it stays where it is.
inline constexpr float kSlowNoteRiseDb = 6.0f;

// Moves the start of each shown note of the current track that is found late after a higher note
// of its chord, and brings no attack of its own there, back to that note's start (the note's
// analysis is stretched over its new span, as when a note's start is moved by hand), and of each
// shown note found late after a chord mate as a slowly speaking note is, to that mate's start;
// never while a note of its pitch found before it sounds at that start. Sorts the notes again.
// Returns the number moved.
int32_t TLAlignLateChordNotes();
