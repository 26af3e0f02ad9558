// Pitch spelling in every key, staff and head positions in every clef, moving written notes by
// semitones and interval sizes.
#include "score/theory/pitch_spelling.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

constexpr int kWhite[7] = {0, 2, 4, 5, 7, 9, 11};

// Sounding pitch class of a letter (C = 0 .. B = 6) with an alteration.
int SoundingClass(int letter, int alteration) { return PitchClass(kWhite[letter] + alteration); }

// Natural pitch of a treble-clef staff position (16 = B4), counted diatonically.
int TrebleNaturalPitch(int position) {
  const int d = 6 + 7 * 4 + position - 16;
  const int octave = d >= 0 ? d / 7 : -((6 - d) / 7);
  return 12 * (octave + 1) + kWhite[d - 7 * octave];
}

std::string Name(int pitch, int key) {
  std::string s(1, "CDEFGAB"[LetterForPitchInKey(pitch, key)]);
  const int a = AccidentalForPitchInKey(pitch, key);
  for (int i = 0; i < a; ++i) s += '#';
  for (int i = 0; i > a; --i) s += 'b';
  return s;
}

TEST(PitchSpelling, EveryKeySpellsEachPitchClassAsItSoundsWithTheKeysOwnScale) {
  for (int key = -7; key <= 7; ++key) {
    std::set<int> scaleLetters;
    int doubleSharps = 0;
    for (int pc = 0; pc < 12; ++pc) {
      const int letter = LetterForPitchInKey(60 + pc, key);
      const int a = AccidentalForPitchInKey(60 + pc, key);
      EXPECT_EQ(SoundingClass(letter, a), pc) << "key " << key << " pc " << pc;
      EXPECT_GE(a, -1) << "no double flat, key " << key;
      if (a == 2) ++doubleSharps;
      if (PitchClass(pc - 7 * key) == 0 || IsKeyScaleNote(60 + pc, a, key)) scaleLetters.insert(letter);
    }
    EXPECT_LE(doubleSharps, 1) << "key " << key;
    // The seven degrees of the major scale use the seven letters once each.
    EXPECT_EQ(scaleLetters.size(), 7u) << "key " << key;
  }
}

TEST(PitchSpelling, RowsOfTheSpellingTable) {
  struct Case {
    int key;
    const char* names;  // pitch classes 0..11
  } const cases[] = {
      {7, "B# C# D D# E E# F# G G# G## A# B"}, {6, "B# C# C## D# E E# F# G G# A A# B"},
      {5, "B# C# D D# E E# F# F## G# A A# B"}, {4, "B# C# D D# E E# F# G G# A A# B"},
      {1, "C C# D D# E F F# G G# A Bb B"},     {0, "C C# D Eb E F F# G G# A Bb B"},
      {-2, "C Db D Eb E F F# G Ab A Bb B"},    {-4, "C Db D Eb E F Gb G Ab A Bb Cb"},
      {-7, "C Db D Eb Fb F Gb G Ab A Bb Cb"},  {9, "B# C# D D# E E# F# G G# A A# B"},  // as +4
      {-9, "C Db D Eb Fb F Gb G Ab A Bb Cb"},                                          // as -7
  };
  for (const Case& c : cases) {
    std::string row;
    for (int pc = 0; pc < 12; ++pc) row += (pc ? " " : "") + Name(48 + pc, c.key);
    EXPECT_EQ(row, c.names) << "key " << c.key;
  }
  for (int key = -1; key <= 7; ++key) EXPECT_EQ(Name(61, key), "C#") << key;
  for (int key = -7; key <= -2; ++key) EXPECT_EQ(Name(61, key), "Db") << key;
}

TEST(StaffPosition, MiddleLinePitchOfEveryClefAndOctaveCode) {
  // Clef numbers 1..8 have D5, B4, G4, E4, C4, A3, F3, D3 on the middle line.
  const int middleLine[9] = {0, 74, 71, 67, 64, 60, 57, 53, 50};
  for (int clef = 1; clef <= 8; ++clef) {
    EXPECT_EQ(MidiPitchToStaffPosition(middleLine[clef], 0, clef, 0), 16) << "clef " << clef;
    EXPECT_EQ(MidiPitchToStaffPosition(middleLine[clef] - 12, 0, clef, 1), 16)
        << "octave lower, clef " << clef;
    EXPECT_EQ(MidiPitchToStaffPosition(middleLine[clef] + 12, 0, clef, 2), 16)
        << "octave higher, clef " << clef;
    EXPECT_EQ(MidiPitchToStaffPosition(middleLine[clef] - 24, 0, clef, 3), 16) << clef;
    EXPECT_EQ(MidiPitchToStaffPosition(middleLine[clef] + 24, 0, clef, 4), 16) << clef;
    EXPECT_EQ(MidiPitchToStaffPosition(middleLine[clef], 0, clef, 5), 16) << "code 5 acts as 0";
  }
  // Clef numbers outside 1..8 (none, TAB, percussion) place as the treble clef.
  for (int clef : {0, 9, 11, 40}) EXPECT_EQ(MidiPitchToStaffPosition(71, 0, clef, 0), 16) << clef;
  // Treble: middle C 10, bottom line E4 12, top line F5 20.
  EXPECT_EQ(MidiPitchToStaffPosition(60, 0, 2, 0), 10);
  EXPECT_EQ(MidiPitchToStaffPosition(64, 0, 2, 0), 12);
  EXPECT_EQ(MidiPitchToStaffPosition(77, 0, 2, 0), 20);
}

TEST(StaffPosition, EnharmonicSpellingsSitOnTheirOwnLetter) {
  struct Case {
    int pitch, key, position;
  } const cases[] = {
      {60, 4, 9},                     // B#3, one below middle C's 10
      {60, 7, 9},       {60, 3, 10},  // C4
      {71, -4, 17},                   // Cb5: C5's letter, not B4's 16
      {71, -3, 16},                   // B4
      {67, 5, 13},                    // F##4
      {67, 6, 14},                    // G4
      {69, 7, 14},                    // G##4
      {64, -5, 13},                   // Fb4
      {65, 3, 12},                    // E#4
      {72 + 12, 0, 24}, {48, 0, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MidiPitchToStaffPosition(c.pitch, c.key, 2, 0), c.position) << c.pitch << " in " << c.key;
  }
}

TEST(HeadPosition, FoldsByWholeOctavesKeepingTheLetter) {
  for (int pitch = 0; pitch < 128; ++pitch) {
    for (int clef = 1; clef <= 8; ++clef) {
      const int raw = MidiPitchToStaffPosition(pitch, 0, clef, 0);
      const int head = PitchToHeadPosition(pitch, 0, clef, 0);
      ASSERT_GE(head, 1);
      ASSERT_LE(head, 31);
      EXPECT_EQ((((raw - head) % 7) + 7) % 7, 0) << pitch << " clef " << clef;
      if (raw >= 1 && raw <= 31) {
        EXPECT_EQ(head, raw);
      }
      if (raw >= 32) {
        EXPECT_GE(head, 25);
      }
      if (raw <= 0) {
        EXPECT_LE(head, 7);
      }
    }
  }
  // Three octaves above the treble staff's top line F5 (20 + 21 = 41) is the F at 27.
  EXPECT_EQ(PitchToHeadPosition(77 + 36, 0, 2, 0), 27);
  EXPECT_EQ(FoldStaffPosition(0), 7);
  EXPECT_EQ(FoldStaffPosition(-6), 1);
  EXPECT_EQ(FoldStaffPosition(32), 25);
}

TEST(ScaleMembership, OnlyWhetherTheNoteIsAlteredCounts) {
  struct Case {
    int pitch, alteration, key;
    bool expected;
  } const cases[] = {
      {66, -1, 1, true},  // Gb sounds as G major's F#
      {66, 2, 1, true},   // E## too
      {67, 2, 1, false},  // F## sounds as G, an unaltered degree
      {65, 0, 1, false},  // F natural is not in G major
      {66, 1, 1, true},  {67, 0, 1, true},   {60, 0, 0, true},  {61, 1, 0, false},  {61, 1, 8, true},
      {61, 0, -8, true}, {70, -1, -1, true}, {70, 1, -1, true}, {59, -1, -7, true}, {59, 0, -7, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsKeyScaleNote(c.pitch, c.alteration, c.key), c.expected)
        << c.pitch << "/" << c.alteration << " in " << c.key;
  }
}

TEST(ShiftedAlteration, KeepsTheFamilyOfAccidentals) {
  struct Case {
    int pitch, alteration, shift, expected;
  } const cases[] = {
      {60, 0, 1, -1},                                                     // C up a semitone: Db
      {60, 0, -1, 0},                                                     // C down: B
      {70, -1, 6, -1},                                                    // Bb up six: Fb
      {65, 1, 2, 2},                                                      // E# up two: F##
      {61, 1, 12, 1},  {61, -1, -24, -1}, {62, 2, 36, 2}, {61, 1, 2, 1},  // C# up two: D#
      {70, 1, 2, 1},                                                      // A# up two: B#
      {62, -2, 1, -1},                                                    // Ebb up one: Eb (a black key)
      {61, -1, 2, -1},                                                    // Db up two: Eb
      {61, -1, 3, -1},                                                    // Db up a minor third: Fb
      {62, 0, 1, -1},                                                     // D up one: Eb
      {64, -1, 1, -2},                                                    // Fb up one: Gbb
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShiftedAlteration(c.pitch, c.alteration, c.shift), c.expected)
        << c.pitch << "/" << c.alteration << " by " << c.shift;
  }
}

TEST(ShiftedHeadPosition, TheMovedNoteSoundsAtTheNewPitchInEveryCase) {
  for (int pitch = 36; pitch < 96; ++pitch) {
    for (int alteration = -2; alteration <= 2; ++alteration) {
      const int natural = PitchClass(pitch - alteration);
      if (natural == 1 || natural == 3 || natural == 6 || natural == 8 || natural == 10)
        continue;  // no such note
      for (int shift = -24; shift <= 24; ++shift) {
        const int q = pitch + shift;
        const int a = ShiftedAlteration(pitch, alteration, shift);
        ASSERT_GE(a, -2);
        ASSERT_LE(a, 2);
        const int head = ShiftedHeadPosition(pitch, alteration, shift, 2, 0);
        ASSERT_GE(head, 1);
        ASSERT_LE(head, 31);
        EXPECT_EQ(PitchClass(TrebleNaturalPitch(head) + a), PitchClass(q))
            << pitch << "/" << alteration << " by " << shift;
        // Within the staff's reach the octave is right too.
        const int expected = MidiPitchToStaffPosition(q, 0, 2, 0);
        if (expected > 2 && expected < 29) {
          EXPECT_EQ(TrebleNaturalPitch(head) + a, q);
        }
      }
    }
  }
}

TEST(IntervalSemitones, StepsQualityAndDirection) {
  struct Case {
    bool down;
    int steps, quality, expected;
  } const cases[] = {
      {false, 0, 1, 0}, {false, 1, 1, 2},  {false, 2, 2, 3},  {false, 4, 1, 7},  {false, 4, 2, 6},
      {false, 3, 0, 6}, {false, 6, 1, 11}, {false, 7, 1, 12}, {false, 8, 1, 14}, {false, 14, 2, 23},
      {true, 1, 1, -2}, {true, 2, 0, -5},  {false, 5, 9, 9},  {true, 7, 2, -11},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IntervalSemitones(c.down, c.steps, c.quality), c.expected) << c.steps << " q" << c.quality;
  }
}

}  // namespace
