// Spelled notes and intervals: letters and octaves of both classes, semitones, moving a note by
// an interval, normalising and re-spelling, chord keys and heads.
#include "score/theory/note_arithmetic.h"

#include <gtest/gtest.h>

#include "score/walk/niff_writer_error.h"

namespace {

CNoteDef Note(int steps, int alteration) {
  CNoteDef n;
  n.steps = steps;
  n.alteration = alteration;
  return n;
}

TEST(NoteDef, LettersAndOctavesOfNotesAndIntervals) {
  EXPECT_EQ(Note(-1, 0).Letter(), 6);
  EXPECT_EQ(Note(-1, 0).Octave(), -1);
  EXPECT_EQ(Note(-100, 0).Letter(), 5);  // far below the octaves of any score
  EXPECT_EQ(Note(-100, 0).Octave(), -15);
  EXPECT_EQ(CInterval(-1, 0).Letter(), -1);
  EXPECT_EQ(CInterval(-1, 0).Octave(), 0);
  EXPECT_EQ(CInterval(-9, 0).Letter(), -2);
  EXPECT_EQ(CInterval(-9, 0).Octave(), -1);
  EXPECT_EQ(CNoteDef(4, 1, 5, true).steps, 39);
  // A note's semitones count from C0; an interval's mirror downwards.
  EXPECT_EQ(Semitones(CNoteDef(0, 0, 4, false)), 48);
  EXPECT_EQ(Semitones(Note(-1, 0)), -1);
  EXPECT_EQ(Semitones(CInterval(-2, 0)), -4);
  EXPECT_EQ(Semitones(CInterval(2, -1)), 3);
  EXPECT_EQ(Semitones(CInterval(-7, 0)), -12);
  EXPECT_EQ(Semitones(CInterval(-11, 1)), -18);  // letter -4: -7
}

struct AddCase {
  int steps, alteration;  // note
  int interval, correction;
  int expectedSteps, expectedAlteration;
};

TEST(NoteDef, AddIntervalMovesLetterAndPitchExactly) {
  const AddCase cases[] = {
      {0, 0, 2, 0, 2, 0},     // C + major third: E
      {2, 0, 2, 0, 4, 1},     // E + major third: G#
      {0, 2, 1, 0, 1, 2},     // C## + major second: D##
      {0, 2, 1, 1, 2, 1},     // C## + augmented second: D### normalised to E#
      {6, -1, 1, -1, 7, -1},  // Bb + minor second: Cb of the next octave
      {4, 0, -2, 1, 2, 0},    // G down a minor third (a major third down is -4): E
      {0, 0, -1, 0, -1, -1},  // C down a major second: Bb below
  };
  for (const AddCase& c : cases) {
    CNoteDef n = Note(c.steps, c.alteration);
    AddInterval(n, CInterval(c.interval, c.correction), true);
    EXPECT_EQ(n.steps, c.expectedSteps) << c.steps << "/" << c.alteration << " + " << c.interval;
    EXPECT_EQ(n.alteration, c.expectedAlteration) << c.steps << "/" << c.alteration << " + " << c.interval;
    EXPECT_EQ(n.shown, c.expectedAlteration != 0);
  }
  // Over many notes and intervals: the pitch moves by the interval and at most two accidentals
  // remain; the interval between the two notes gives the move back.
  for (int steps = -14; steps <= 14; ++steps) {
    for (int alteration = -2; alteration <= 2; ++alteration) {
      for (int iv = -15; iv <= 15; ++iv) {
        for (int correction = -2; correction <= 2; ++correction) {
          const CNoteDef from = Note(steps, alteration);
          CNoteDef to = from;
          const CInterval interval(iv, correction);
          AddInterval(to, interval, false);
          ASSERT_EQ(Semitones(to), Semitones(from) + Semitones(interval));
          ASSERT_LE(to.alteration, 2);
          ASSERT_GE(to.alteration, -2);
          const CInterval back = IntervalBetween(from, to);
          CNoteDef again = from;
          AddInterval(again, back, false);
          ASSERT_TRUE(SameNote(again, to)) << steps << "/" << alteration << " + " << iv << "/" << correction;
        }
      }
    }
  }
}

TEST(NoteDef, RespellPrefersOneAccidentalAndTheCommonNames) {
  struct Case {
    int steps, alteration, expectedSteps, expectedAlteration;
  } const cases[] = {
      {6, 1, 7, 0},                                                  // B# -> C of the next octave
      {7, -1, 6, 0},                                                 // Cb -> B of the octave below
      {2, 1, 3, 0},                                                  // E# -> F
      {3, -1, 2, 0},                                                 // Fb -> E
      {1, 1, 2, -1},                                                 // D# -> Eb
      {4, 1, 5, -1},                                                 // G# -> Ab
      {5, 1, 6, -1},                                                 // A# -> Bb
      {0, 1, 0, 1},   {1, -1, 1, -1}, {3, 1, 3, 1}, {4, -1, 4, -1},  // C#, Db, F#, Gb stay
      {0, 3, 2, -1},                                                 // C### -> D# (limit 1) -> Eb
      {3, -2, 2, -1},                                                // Fbb -> Eb
      {8, 0, 8, 0},
  };
  for (const Case& c : cases) {
    CNoteDef n = Note(c.steps, c.alteration);
    const int pitch = Semitones(n);
    Respell(n);
    EXPECT_EQ(n.steps, c.expectedSteps) << c.steps << "/" << c.alteration;
    EXPECT_EQ(n.alteration, c.expectedAlteration) << c.steps << "/" << c.alteration;
    EXPECT_EQ(Semitones(n), pitch);
  }
  CNoteDef n = Note(0, 1);
  NormaliseAlteration(n, 0);  // treated as 1: never swings between C# and Db
  EXPECT_EQ(n.alteration, 1);
}

TEST(NoteDef, ChordKeysAndHeads) {
  for (int key = 0; key < 17; ++key) {
    const CNoteDef note = ChordKeyToNote(key);
    EXPECT_TRUE(note.shown);
    EXPECT_EQ(note.Octave(), 0);
    const int back = NoteToChordKey(note);
    // D#, G# and A# come back re-spelled as Eb, Ab and Bb.
    const int expected = key == 4 ? 5 : key == 11 ? 12 : key == 14 ? 15 : key;
    EXPECT_EQ(back, expected) << key;
  }
  EXPECT_THROW(ChordKeyToNote(17), CNiffWriterError);
  EXPECT_THROW(ChordKeyToNote(-1), CNiffWriterError);
  // B up a minor second is C; F# up a major second is G#, re-spelled Ab; D# up a minor second E;
  // C up a diminished fifth Gb.
  const struct {
    int key, steps, correction, expected;
  } moves[] = {{16, 1, -1, 0}, {8, 1, 0, 12}, {4, 1, -1, 6}, {0, 4, -1, 9}};
  for (const auto& m : moves) {
    CNoteDef note = ChordKeyToNote(m.key);
    AddInterval(note, CInterval(m.steps, m.correction), true);
    EXPECT_EQ(NoteToChordKey(note), m.expected) << m.key;
  }
  const struct {
    int code, alteration;
    bool shown;
  } heads[] = {{0, 0, false}, {1, 0, true},  {2, 1, true},  {3, -1, true},
               {4, 2, true},  {5, -2, true}, {6, 0, false}, {7, 0, false}};
  for (const auto& h : heads) {
    CNoteDef note;
    SetFromHead(note, 12, h.code);
    EXPECT_EQ(note.steps, 12);
    EXPECT_EQ(note.alteration, h.alteration) << h.code;
    EXPECT_EQ(note.shown, h.shown) << h.code;
  }
}

}  // namespace
