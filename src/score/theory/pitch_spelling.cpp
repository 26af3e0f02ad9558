// Spelling a pitch in a key, placing a written note on a staff under a clef, shifting written
// notes by semitones, and interval sizes.
#include "score/theory/pitch_spelling.h"

#include <cstdlib>

namespace {

// How each key spells the twelve pitch classes: its major scale, plus the raised tonic, lowered
// third, raised fourth, raised fifth and lowered seventh, with no double flat and one double sharp
// at most. Rows run from +7 down to -7; each entry is a letter and its accidental.
constexpr const char* kSpellings[15][12] = {
    {"B#", "C#", "D", "D#", "E", "E#", "F#", "G", "G#", "G##", "A#", "B"},  // +7
    {"B#", "C#", "C##", "D#", "E", "E#", "F#", "G", "G#", "A", "A#", "B"},  // +6
    {"B#", "C#", "D", "D#", "E", "E#", "F#", "F##", "G#", "A", "A#", "B"},  // +5
    {"B#", "C#", "D", "D#", "E", "E#", "F#", "G", "G#", "A", "A#", "B"},    // +4
    {"C", "C#", "D", "D#", "E", "E#", "F#", "G", "G#", "A", "A#", "B"},     // +3
    {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"},      // +2
    {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "Bb", "B"},      // +1
    {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "Bb", "B"},      // 0
    {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"},      // -1
    {"C", "Db", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"},      // -2
    {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"},      // -3
    {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "Cb"},     // -4
    {"C", "Db", "D", "Eb", "Fb", "F", "Gb", "G", "Ab", "A", "Bb", "Cb"},    // -5
    {"C", "Db", "D", "Eb", "Fb", "F", "Gb", "G", "Ab", "A", "Bb", "Cb"},    // -6
    {"C", "Db", "D", "Eb", "Fb", "F", "Gb", "G", "Ab", "A", "Bb", "Cb"},    // -7
};

struct Spelling {
  int letter;      // C = 0 .. B = 6
  int alteration;  // -1 .. +2
};

constexpr int LetterOf(char c) {
  constexpr const char* kLetters = "CDEFGAB";
  for (int i = 0; i < 7; ++i) {
    if (kLetters[i] == c) return i;
  }
  return 0;
}

Spelling Spell(int pitch, int keyNumber) {
  if (keyNumber > 7) keyNumber = 4;
  if (keyNumber < -7) keyNumber = -7;
  const char* name = kSpellings[7 - keyNumber][PitchClass(pitch)];
  Spelling s{LetterOf(name[0]), 0};
  for (const char* c = name + 1; *c != 0; ++c) s.alteration += *c == '#' ? 1 : -1;
  return s;
}

bool IsBlack(int pitchClass) {
  return pitchClass == 1 || pitchClass == 3 || pitchClass == 6 || pitchClass == 8 || pitchClass == 10;
}

// Direction of a move by r = 1..11 semitones upwards: true for sharp-ward (the intervals spelled
// major second, major third, augmented fourth, fifth, major sixth and major seventh).
constexpr bool kSharpWardUp[12] = {false, false, true,  false, true,  false,
                                   true,  true,  false, true,  false, true};

int ClefOffset(int clefNumber) { return clefNumber >= 1 && clefNumber <= 8 ? 2 * (clefNumber - 2) : 0; }

int OctaveOffset(int octaveCode) {
  switch (octaveCode) {
    case 1:
      return 7;
    case 2:
      return -7;
    case 3:
      return 14;
    case 4:
      return -14;
    default:
      return 0;
  }
}

}  // namespace

int AccidentalForPitchInKey(int pitch, int keyNumber) { return Spell(pitch, keyNumber).alteration; }

int LetterForPitchInKey(int pitch, int keyNumber) { return Spell(pitch, keyNumber).letter; }

int MidiPitchToStaffPosition(int pitch, int keyNumber, int clefNumber, int octaveCode) {
  pitch &= 0xFF;
  const Spelling s = Spell(pitch, keyNumber);
  const int pc = pitch % 12;
  // Octave blocks start at G#/Ab; within a block the notes from G# to B belong to the octave
  // below the block's C, a B# too, and a Cb to the block's own octave.
  int octave = (pitch - 8) / 12;
  if (pc >= 8) --octave;
  if (pc == 0 && s.alteration > 0) --octave;
  if (pc == 11 && s.alteration < 0) ++octave;
  return 7 * (octave - 4) + s.letter + 10 + ClefOffset(clefNumber) + OctaveOffset(octaveCode);
}

int FoldStaffPosition(int p) {
  if (p <= 0) return ((p - 1) % 7 + 7) % 7 + 1;
  if (p >= 32) return 25 + (p - 25) % 7;
  return p;
}

int PitchToHeadPosition(int pitch, int keyNumber, int clefNumber, int octaveCode) {
  return FoldStaffPosition(MidiPitchToStaffPosition(pitch, keyNumber, clefNumber, octaveCode));
}

bool IsKeyScaleNote(int pitch, int alteration, int keyNumber) {
  if (keyNumber > 7 || keyNumber < -7) return true;
  if (keyNumber == 0) return alteration == 0;
  const int fromTonic = PitchClass(pitch - 7 * keyNumber);
  static constexpr bool kMajorDegree[12] = {true,  false, true,  false, true,  true,
                                            false, true,  false, true,  false, true};
  if (!kMajorDegree[fromTonic]) return false;
  const bool degreeAltered = AccidentalForPitchInKey(pitch, keyNumber) != 0;
  return (alteration != 0) == degreeAltered;
}

int ShiftedAlteration(int pitch, int alteration, int shift) {
  if (shift % 12 == 0) return alteration;
  const int r = std::abs(shift) % 12;
  const bool sharpWard = shift > 0 ? kSharpWardUp[r] : !kSharpWardUp[r];
  const int q = PitchClass(pitch + shift);
  const bool black = IsBlack(q);
  const bool whiteNotCF = !black && q != 0 && q != 5;
  const bool whiteNotEB = !black && q != 4 && q != 11;
  if (alteration >= 2) return whiteNotCF ? 2 : 1;
  if (alteration <= -2) return whiteNotEB ? -2 : -1;
  if (alteration == 1) {
    if (sharpWard) return whiteNotCF ? 2 : 1;
    return black || q == 0 || q == 5 ? 1 : 0;
  }
  if (alteration == -1) {
    const bool keepsFlat = black || q == 4 || q == 11;
    if (sharpWard) return keepsFlat ? -1 : 0;
    return keepsFlat ? -1 : -2;
  }
  if (!black) return 0;
  return sharpWard ? 1 : -1;
}

int ShiftedHeadPosition(int pitch, int alteration, int shift, int clefNumber, int octaveCode) {
  const int q = pitch + shift;
  const int a = ShiftedAlteration(pitch, alteration, shift);
  int p = MidiPitchToStaffPosition(q, 0, clefNumber, octaveCode);
  // The key-0 spelling of q is C, C#, D, Eb, E, F, F#, G, G#, A, Bb, B: move to the letter that
  // carries the new alteration.
  const int pc = PitchClass(q);
  if (a <= -2) {
    ++p;
  } else if (a == -1) {
    if (pc == 1 || pc == 4 || pc == 6 || pc == 8 || pc == 11) ++p;
  } else if (a == 1) {
    if (pc == 0 || pc == 3 || pc == 5 || pc == 10) --p;
  } else if (a >= 2) {
    --p;
  }
  return FoldStaffPosition(p);
}

int IntervalSemitones(bool downward, int steps, int quality) {
  static constexpr int kStep[7] = {0, 2, 4, 5, 7, 9, 11};
  const int octaves = steps >= 0 ? steps / 7 : -((6 - steps) / 7);
  int semitones = 12 * octaves + kStep[steps - 7 * octaves];
  if (quality == 0) ++semitones;
  if (quality == 2) --semitones;
  return downward ? -semitones : semitones;
}
