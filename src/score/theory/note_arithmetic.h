// Spelled notes and intervals: `CNoteDef` holds a note as a diatonic step number (letter + 7 x
// octave) and an alteration; `CInterval` holds an interval the same way (steps the signed
// diatonic distance, the alteration the chromatic correction). The transposition and the
// exporters compute pitches, intervals and chord keys with them. Plain values, any thread.
#pragma once

#include <cstdint>

class CNoteDef {
 public:
  CNoteDef() = default;
  // steps = letter + 7 x octave (letter 0 = C .. 6 = B).
  CNoteDef(int letter, int alteration, int octave, bool shown);
  CNoteDef(const CNoteDef& other) = default;
  CNoteDef& operator=(const CNoteDef& other) = default;
  virtual ~CNoteDef() = default;

  // 0..6, also for negative steps (steps -1 is the B below).
  virtual int Letter() const;
  // steps -1 is octave -1.
  virtual int Octave() const;

  int32_t steps = 0;
  int32_t alteration = 0;  // semitones; intermediate results may pass +-2
  bool shown = false;      // the accidental is printed
};

class CInterval : public CNoteDef {
 public:
  CInterval() = default;
  CInterval(int steps, int alteration);

  // Negative intervals mirror positive ones: the remainder keeps the sign of the steps (-2 for a
  // third down) and the octave is truncated towards zero.
  int Letter() const override;
  int Octave() const override;
};

// Semitones of the letter value `v` of either class: sign(v) x the major scale's step (0, 2, 4,
// 5, 7, 9, 11), so -2 gives -4.
int LetterSemitones(int letterValue);
// Semitones of a note above C0 (12 x octave + letter + alteration), or of an interval, with the
// slots of its own class.
int Semitones(const CNoteDef& note);
// Moves the note by the interval: the letter by exactly its steps and the pitch by exactly its
// semitones, then keeps the alteration within +-2 (`NormaliseAlteration`). With `show` a
// resulting accidental is marked shown.
void AddInterval(CNoteDef& note, const CInterval& interval, bool show);
// While the alteration exceeds +-limit (a limit below 1 counts as 1), moves the letter one step
// towards it keeping the pitch: C triple sharp becomes D sharp.
void NormaliseAlteration(CNoteDef& note, int limit);
// The preferred spelling of a single pitch: at most one accidental; B#, E#, Cb and Fb become
// naturals; D#, G# and A# become Eb, Ab and Bb; C#/Db and F#/Gb keep the spelling they have.
void Respell(CNoteDef& note);
bool SameNote(const CNoteDef& a, const CNoteDef& b);
// The interval from `from` to `to`: their step distance, and the alteration that gives their
// semitone distance.
CInterval IntervalBetween(const CNoteDef& from, const CNoteDef& to);

// The note of a chord key (0..16: C, C#, Db, D, D#, Eb, E, F, F#, Gb, G, G#, Ab, A, A#, Bb, B),
// octave 0, shown. A key outside 0..16 is an internal error (`CNiffWriterError`).
CNoteDef ChordKeyToNote(int key);
// The chord key of a re-spelled copy of the note; an index outside 0..16 is an internal error
// (`CNiffWriterError`).
int NoteToChordKey(const CNoteDef& note);

// Sets the note from a head byte's accidental code: steps as given, shown, alteration 0 for a
// natural (1), +1 sharp (2), -1 flat (3), +2 double sharp (4), -2 double flat (5); codes 0, 6 and
// 7 give alteration 0, not shown.
void SetFromHead(CNoteDef& note, int steps, int accidentalCode);
