// Pitch spelling: which letter and accidental a sounding pitch gets in a key, where that written
// note sits on a staff under a clef, how a written note moves when it is shifted by semitones, and
// the size of an interval. How a key signature moves: TransposeKeySignature (song/key_signature.h).
//
// Plain functions over small integers; no state. Conventions:
// - pitch: a MIDI note number (60 = middle C); only its low 8 bits are used for positions;
// - key number: -7..+7, +n sharps, -n flats;
// - alteration: semitones against the natural letter, -2 (double flat) .. +2 (double sharp);
// - clef number: the clef type of a clef object plus one; 1..8 are the pitched clefs (French
//   violin, treble, soprano, mezzo-soprano, alto, tenor, baritone, bass); any other number places
//   notes as the treble clef does;
// - octave code (clef object byte 1 bits 0-2): 1 sounds an octave lower (+7 written steps), 2 an
//   octave higher (-7), 3 two lower (+14), 4 two higher (-14); other values act as 0;
// - staff position: diatonic step number on the staff, 16 the middle line, 12 and 20 the bottom
//   and top lines of a five-line staff (unbounded);
// - head position: a staff position folded by octaves into the 5-bit head field, 1..31.
#pragma once

// Alteration (-1, 0, +1 or +2) of the pitch as the key spells it. Keys above +7 spell as +4,
// keys below -7 as -7.
int AccidentalForPitchInKey(int pitch, int keyNumber);
// Letter index (C = 0 .. B = 6) of the pitch as the key spells it (same key rules).
int LetterForPitchInKey(int pitch, int keyNumber);

// Staff position of the pitch spelled in the key, under the clef and octave code (unbounded).
int MidiPitchToStaffPosition(int pitch, int keyNumber, int clefNumber, int octaveCode);

// The staff position folded into 1..31 by whole octaves (the same letter, never another one).
int FoldStaffPosition(int staffPosition);
// `FoldStaffPosition` (`MidiPitchToStaffPosition` (...)).
int PitchToHeadPosition(int pitch, int keyNumber, int clefNumber, int octaveCode);

// True when the pitch class is a degree of the key's major scale and the note is altered (any
// non-zero alteration) exactly when that degree is altered in the key signature. Key 0: the
// alteration is 0. Keys beyond -7..+7: always true.
bool IsKeyScaleNote(int pitch, int alteration, int keyNumber);

// Alteration of the written note (pitch, alteration) moved by `shift` semitones: the note keeps
// its family of accidentals (C up a semitone is D flat, Bb up six is F flat, E# up two is F##).
// A multiple of 12 keeps the alteration.
int ShiftedAlteration(int pitch, int alteration, int shift);
// Head position (1..31) of that moved note under the clef and octave code.
int ShiftedHeadPosition(int pitch, int alteration, int shift, int clefNumber, int octaveCode);

// Semitones of an interval of `steps` diatonic steps (0 unison, 7 octave) and `quality` (0 one
// semitone wider than major or perfect, 2 one narrower, anything else major or perfect), negated
// when `downward` is set.
int IntervalSemitones(bool downward, int steps, int quality);

// Pitch class 0..11 of any integer pitch.
inline int PitchClass(int pitch) { return ((pitch % 12) + 12) % 12; }
