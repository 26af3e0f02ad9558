// The pulse of a whole track: the beat period that the notes' onsets repeat at, used to bound the
// first bar's length before the bar-by-bar search lays the grid. Pure functions, no global
// records; called on the main thread by the rhythm detection (any thread may call them).
#pragma once

#include <vector>

#include "rhythm/time_signature.h"

// One attack: its time (s), weight (its level; a weak note found over a louder one counts less)
// and the length of its note (s; 0 when not known).
struct PulseOnset {
  float time = 0.0f;
  float weight = 1.0f;
  float length = 0.0f;
};

// The beat of `metre` in seconds that the onsets (any order) repeat at, or 0 when fewer than four
// distinct onsets show none. Onsets closer than 30 ms count as one, of the largest weight (a chord,
// or an extra note found at an attack). Every two onsets count their span by the product of their
// weights. The fastest period that the onsets repeat at strongly (or nearly so, with a strong
// period at twice it), and at its first four multiples too, is taken as the smallest step of the
// music; where none repeats so, the fastest strong period. A step taken for its strong double gives
// way to the quicker peak passed over that most neighbouring attacks lie apart by (within 15 %),
// where they number one and a half times those at the step or at its half. A step on whose grid the
// attacks fall no more nearly than by chance, while they fall on the grid of half of it clearly and
// twice as nearly, is halved. The beat divides in three steps in a compound metre, and in a simple
// one when the accents (weight times note length) repeat more after 3, 6 and 12 steps than after 2,
// 4 and 8, unless they gather at one phase of two steps twice as much as at one of three, or when
// they repeat after 3, 6 and 12 steps at least as much and gather clearly at one phase of three
// steps (a fifth of the way from an even spread to all at one), more than twice as much as at one
// of two; else in two. The beat is the step itself (not in a compound metre) or the step times a
// power of two (times three and a power of two when it divides in three), between 40 and 205 beats
// per minute, chosen by how strongly the onsets repeat at it (onsets closer than 0.4 steps that
// start while the note before sounds counted as one attack) and by nearness to 130 beats per
// minute. A compound metre's beat is three steps (or the step itself when three lie beyond 40 beats
// per minute). Where the attacks fall on at least 85 % of the steps from the first to the last (a
// run of notes) and their loudness repeats clearly (a correlation of 0.3) after 2, 3, 4, 6, 8, 12
// or 16 steps, over four such bars at least, the shortest of these spans repeating within 0.1 of
// the clearest is the bar, which the player's stress marks: the beat is then chosen only among
// the candidates that divide it (or, from eight steps on, its half) in two to four beats, the
// metre's beat that divides it among them, unless none in the range does; and so is the other
// octave the written values below may choose. Where at least 8 % of the onsets' notes last five
// beats or more, the beat is twice the one chosen (when that lies in the range): held notes
// outlasting a bar of four show slow music read at its running notes' pulse; so does one note
// lasting seven beats or more, where the attacks
// fall on the step's grid more nearly than by chance, or six beats or more with no other attack
// starting while it sounds, and so do chords (three onsets or more within
// 30 ms), at least four of them, of which at most one in four follows the one before less than five
// beats later. So is it, in a metre of an odd number of beats (not of eighths, as 3/8), where the
// onsets' accents (weight times note length) repeat after a bar of the beat less than half as
// strongly as after two bars, and after a bar of twice the beat at least half as strongly as after
// two of those. Else, in a simple metre, the beat is the candidate next quicker or slower where at
// least eight notes' lengths read as written values (most a beat or half a beat long, some a
// quarter or two beats, few shorter or longer than a bar) at a tempo near 115 beats per minute
// clearly better there. The step's period is then fitted by least squares to the attacks that lie
// on its grid across the whole piece (within 20 % of the step; at least eight attacks on it), and
// the beat is its whole number of steps at that period where the attacks fall at one phase of it
// more nearly than of the step at the span histogram's peak within 5 % of the beat (else that
// peak), so that a grid laid at it keeps the piece's attacks on its beats. Where the attacks fall
// on the step's grid no more nearly than by chance and at least a tenth of them start less than
// 120 ms after an attack whose note still sounds (a chord's notes found one after another), each
// such group is one chord at the weighted time of its notes, of their summed weight; the period
// between 40 and 205 beats per minute at whose multiples up to 3 s the chords' accents (weight
// times note length) repeat most strongly on the mean, weighted by nearness to 130 beats per
// minute, is then the beat, unless the beat read from the step lies within 2.5 % of it, of its
// half or of its double, or is less than half of it.
double TrackBeatSeconds(std::vector<PulseOnset> onsets, const CTimeSignature& metre);
// Whether the onsets (any order) move in beats of three steps, as the eighths of 6/8 do: the step
// of the music (as TrackBeatSeconds finds it) is quicker than a counted beat can be (205 beats
// per minute) while three of them lie within the tempo range, and the accents repeat in threes
// (as TrackBeatSeconds reads them) or the notes are louder every six steps, clearly more than
// every four or eight; never where the long notes repeat plainly more after two steps than after
// three (3/4 in eighths), where the attacks fall on the step's grid no more nearly than by chance,
// or where the beats that divide do so in three even steps (few in a long and a short one) among
// at least as many beats held whole: triplets of a simple metre. False for fewer than four
// distinct onsets.
bool TrackMovesInThrees(std::vector<PulseOnset> onsets);
