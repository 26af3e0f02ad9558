// CNoteDef and CInterval: spelled notes and intervals as diatonic steps plus alteration, with
// letters, octaves, pitches and interval arithmetic.
#include "score/theory/note_arithmetic.h"

#include "score/walk/niff_writer_error.h"

namespace {

constexpr int kMajorStep[7] = {0, 2, 4, 5, 7, 9, 11};

int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((b - 1 - a) / b); }

// Chord keys as (letter, alteration), and back from a letter: base index + alteration.
constexpr int kKeyLetter[17] = {0, 0, 1, 1, 1, 2, 2, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6};
constexpr int kKeyAlteration[17] = {0, 1, -1, 0, 1, -1, 0, 0, 1, -1, 0, 1, -1, 0, 1, -1, 0};
constexpr int kKeyBase[7] = {0, 3, 6, 7, 10, 13, 16};

// Spells the note's pitch with `letter`, on whichever octave of that letter lies nearest.
void SpellAs(CNoteDef& note, int letter) {
  const int pitch = Semitones(note);
  const int octave = FloorDiv(pitch - kMajorStep[letter] + 6, 12);
  note.steps = letter + 7 * octave;
  note.alteration = pitch - (12 * octave + kMajorStep[letter]);
}

}  // namespace

CNoteDef::CNoteDef(int letter, int alteration, int octave, bool shown)
    : steps(letter + 7 * octave), alteration(alteration), shown(shown) {}

int CNoteDef::Letter() const { return steps - 7 * FloorDiv(steps, 7); }

int CNoteDef::Octave() const { return FloorDiv(steps, 7); }

CInterval::CInterval(int steps, int alteration) : CNoteDef() {
  this->steps = steps;
  this->alteration = alteration;
}

int CInterval::Letter() const { return steps % 7; }

int CInterval::Octave() const { return steps / 7; }

int LetterSemitones(int letterValue) {
  return letterValue < 0 ? -kMajorStep[-letterValue] : kMajorStep[letterValue];
}

int Semitones(const CNoteDef& note) {
  return LetterSemitones(note.Letter()) + note.alteration + 12 * note.Octave();
}

void AddInterval(CNoteDef& note, const CInterval& interval, bool show) {
  const int a = Semitones(note);
  const int b = Semitones(interval);
  note.steps += interval.steps;
  note.alteration = 0;
  note.alteration = a + b - Semitones(note);
  NormaliseAlteration(note, 2);
  if (show && note.alteration != 0) note.shown = true;
}

void NormaliseAlteration(CNoteDef& note, int limit) {
  if (limit < 1) limit = 1;  // a limit of 0 would swing for ever between the letters of a black key
  while (note.alteration > limit || note.alteration < -limit) {
    const int pitch = Semitones(note);
    note.steps += note.alteration > 0 ? 1 : -1;
    note.alteration = 0;
    note.alteration = pitch - Semitones(note);
  }
}

void Respell(CNoteDef& note) {
  NormaliseAlteration(note, 1);
  if (note.alteration == 0) return;
  const int pc = ((Semitones(note) % 12) + 12) % 12;
  switch (pc) {
    case 0:  // B# -> C
      SpellAs(note, 0);
      break;
    case 3:  // D# -> Eb
      SpellAs(note, 2);
      break;
    case 4:  // Fb -> E
      SpellAs(note, 2);
      break;
    case 5:  // E# -> F
      SpellAs(note, 3);
      break;
    case 8:  // G# -> Ab
      SpellAs(note, 5);
      break;
    case 10:  // A# -> Bb
      SpellAs(note, 6);
      break;
    case 11:  // Cb -> B
      SpellAs(note, 6);
      break;
    default:
      break;
  }
}

bool SameNote(const CNoteDef& a, const CNoteDef& b) {
  return a.steps == b.steps && a.alteration == b.alteration;
}

CInterval IntervalBetween(const CNoteDef& from, const CNoteDef& to) {
  CInterval interval(to.steps - from.steps, 0);
  interval.alteration = Semitones(to) - Semitones(from) - Semitones(interval);
  return interval;
}

CNoteDef ChordKeyToNote(int key) {
  NiffAssert(key >= 0 && key < 17);
  return CNoteDef(kKeyLetter[key], kKeyAlteration[key], 0, true);
}

int NoteToChordKey(const CNoteDef& note) {
  CNoteDef copy(note);
  Respell(copy);
  const int key = kKeyBase[copy.Letter()] + copy.alteration;
  NiffAssert(key >= 0 && key < 17);
  return key;
}

void SetFromHead(CNoteDef& note, int steps, int accidentalCode) {
  static constexpr int kAlteration[8] = {0, 0, 1, -1, 2, -2, 0, 0};
  note.steps = steps;
  note.alteration = kAlteration[accidentalCode & 7];
  note.shown = accidentalCode >= 1 && accidentalCode <= 5;
}
