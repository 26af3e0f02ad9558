/*
 * Builds chords out of track notes by index and checks both what the chord reports and what it
 * writes back into those notes. AddNote, SetEnd, SetVoice and ResetNotation act on the shared
 * track, so their effects are read through Note(n). Notes are laid with SetNotes before a chord is
 * filled, because AddNote ignores an index the track doesn't have. The last test covers the two
 * orderings used to sort chords.
 */
#include "rhythm/rhythm_chord.h"

#include <gtest/gtest.h>

#include <set>

#include "rhythm_test_track.h"

namespace {

class RhythmChordTest : public rhythm_test::TrackFixture {};

TEST_F(RhythmChordTest, LinksTheLowestIndexAsFirstNote) {
  std::vector<rhythm_test::NoteSpec> notes(8, {0.0f, 1.0f, 60.0f});
  SetNotes(notes);
  for (uint32_t n = 0; n < 8; ++n) Note(n).chordLink = -1.0f;
  RhythmChord chord(0);
  chord.AddNote(7);
  EXPECT_FLOAT_EQ(Note(7).chordLink, 7.0f);
  EXPECT_EQ(Note(7).restCount, 0);
  // A lower index takes over as first note: 7 is relinked from itself to 5 and its restCount drops
  // from 0 to -1.
  chord.AddNote(5);
  EXPECT_FLOAT_EQ(Note(5).chordLink, 5.0f);
  EXPECT_EQ(Note(5).restCount, 0);
  EXPECT_FLOAT_EQ(Note(7).chordLink, 5.0f);
  EXPECT_EQ(Note(7).restCount, -1);
  chord.AddNote(6);
  EXPECT_FLOAT_EQ(Note(6).chordLink, 5.0f);
  EXPECT_EQ(Note(6).restCount, -1);
  // Adding the first note again keeps it the chord's transcribed note.
  chord.AddNote(5);
  EXPECT_FLOAT_EQ(Note(5).chordLink, 5.0f);
  EXPECT_EQ(Note(5).restCount, 0);
  EXPECT_EQ(chord.MemberCount(), 3u);
  EXPECT_EQ(chord.FirstMember(), 5u);
  chord.AddNote(99);  // not a note of the track
  EXPECT_EQ(chord.MemberCount(), 3u);
}

TEST_F(RhythmChordTest, TimesAndPitch) {
  SetNotes({{0.0f, 1.0f, 60.4f}, {0.1f, 0.8f, 63.6f}, {0.0f, 0.9f, 72.0f}});
  RhythmChord chord(0);
  chord.AddNote(0);
  EXPECT_FLOAT_EQ(chord.Start(), 0.0f);
  EXPECT_FLOAT_EQ(chord.End(), 1.0f);
  EXPECT_EQ(chord.Pitch(), 60);
  chord.AddNote(1);
  // The second note starts later and ends earlier, and the chord takes its 0.1 and 0.8, not the
  // outer 0.0 and 1.0.
  EXPECT_FLOAT_EQ(chord.Start(), 0.1f);
  EXPECT_FLOAT_EQ(chord.End(), 0.8f);
  // The mean of 60.4 and 63.6 is 62, which puts note 2 at 72 a distance of 10 away.
  EXPECT_EQ(chord.Pitch(), 62);
  EXPECT_EQ(chord.PitchDistanceTo(2), 10u);
  chord.SetEnd(0.5f);
  EXPECT_FLOAT_EQ(Note(0).chordEnd, 0.5f);
  EXPECT_FLOAT_EQ(Note(1).chordEnd, 0.5f);
  EXPECT_FLOAT_EQ(chord.End(), 0.5f);
  RhythmChord other(0);
  other.AddNote(2);
  EXPECT_EQ(chord.PitchDistanceToChord(other), 10u);
}

TEST_F(RhythmChordTest, ExtremesVoicesAndReset) {
  SetNotes({{0, 1, 60}, {0, 1, 67}, {0, 1, 67}, {0, 1, 60}});
  RhythmChord chord(0);
  for (uint32_t n = 0; n < 4; ++n) chord.AddNote(n);
  const auto [highest, lowest] = chord.PitchExtremes();
  EXPECT_EQ(highest, 1u);  // lowest index among the equal highest
  EXPECT_EQ(lowest, 3u);   // highest index among the equal lowest
  chord.SetVoice(5, true);
  chord.SetStaffCode(kStaffForceLower);
  EXPECT_EQ(chord.Voice(), 5);
  EXPECT_EQ(chord.Staff(), kStaffForceLower);
  // Gives note 0 a notation part with a heap block, so that the reset has something to clear.
  Note(0).notationCount = 1;
  Note(0).notation[0] = NotationPartZero();
  Note(0).notation[0].data = static_cast<uint8_t*>(std::malloc(4));
  Note(0).notation[0].dataLength = 4;
  chord.ResetNotation();
  for (uint32_t n = 0; n < 4; ++n) {
    EXPECT_EQ(Note(n).voice, kVoiceReset);
    EXPECT_EQ(Note(n).staff, 0);
    EXPECT_EQ(Note(n).notationCount, 0);
    EXPECT_EQ(Note(n).restCount, 0);
  }
  EXPECT_FLOAT_EQ(Note(3).chordLink, 0.0f);  // links stay
}

TEST_F(RhythmChordTest, Orderings) {
  // The first three notes share their times, so only chord membership can order a, b and c.
  SetNotes({{0.0f, 2.0f}, {0.0f, 2.0f}, {0.0f, 2.0f}, {1.0f, 3.0f}});
  RhythmChord a(0), b(0), c(0), d(0);
  a.AddNote(0);
  b.AddNote(0);
  b.AddNote(1);
  c.AddNote(2);
  d.AddNote(3);
  RhythmChordByStart byStart;
  EXPECT_TRUE(byStart(&a, &b));  // a prefix first
  EXPECT_FALSE(byStart(&b, &a));
  EXPECT_TRUE(byStart(&b, &c));  // {0,1} before {2}
  EXPECT_TRUE(byStart(&c, &d));  // earlier start
  RhythmChordByEndLatestFirst byEnd;
  EXPECT_TRUE(byEnd(&d, &a));  // later end first
  EXPECT_TRUE(byEnd(&c, &b));  // higher highest member first
  // Either order will do, but exactly one must hold: chords with equal times and different members
  // must not compare as equivalent.
  EXPECT_TRUE(byEnd(&a, &b) != byEnd(&b, &a));
}

}  // namespace
