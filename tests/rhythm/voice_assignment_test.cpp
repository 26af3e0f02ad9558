// Voice assignment of a range and the staff split, on a 4/4 track with 2 s bars.
#include "rhythm/voice_assignment.h"

#include <gtest/gtest.h>

#include <numeric>

#include "rhythm_test_track.h"

namespace {

using rhythm_test::NoteSpec;

// The fixture writes notes into the track, gives the assignment code a set of their indices sorted
// by start, and then reads the results back from the track's notes. Note(n) follows the order of
// the specs, whatever order the sorted set has.
class VoiceAssignmentTest : public rhythm_test::TrackFixture {
 protected:
  void SetUp() override {
    TrackFixture::SetUp();
    // Four bars of 2 s in 4/4 make a beat 0.5 s, which the times in the tests rely on.
    SetGrid(4, 4, 4, 2.0f);
  }
  // Transcribed notes; `chords` lists for each note the index of its chord's first note.
  static RhythmNoteSet SetChordNotes(const std::vector<NoteSpec>& specs,
                                     const std::vector<int>& chords = {}) {
    SetNotes(specs);
    for (uint32_t n = 0; n < specs.size(); ++n) {
      Note(n).notationCount = 0;
      // Notes beyond the end of `chords` keep the link that SetNotes gave them, so an empty list
      // leaves the links alone.
      if (n < chords.size()) {
        Note(n).chordLink = static_cast<float>(chords[n]);
        // The first note of a chord links to itself and gets 0; the other members get -1.
        Note(n).restCount = chords[n] == static_cast<int>(n) ? 0 : -1;
      }
    }
    RhythmNoteSet set(specs.size());
    std::iota(set.begin(), set.end(), 0u);
    SortNotesByStart(set);
    return set;
  }
  // Runs the assignment over the whole set in 4/4 and returns the number of voices used.
  static int32_t Assign(const RhythmNoteSet& set, const TranscriptionStyle& style = {}) {
    return AssignVoicesInRange(set, 0, set.size(), style, CTimeSignature(4, 4));
  }
};

TEST_F(VoiceAssignmentTest, MelodyOfSingleNotesTakesVoiceZero) {
  // Each note starts when the one before it ends, so nothing overlaps and one voice is enough.
  const RhythmNoteSet set =
      SetChordNotes({{0.0f, 0.5f, 60}, {0.5f, 1.0f, 62}, {1.0f, 2.0f, 64}, {2.0f, 2.5f, 65}});
  EXPECT_EQ(Assign(set), 1);
  for (uint32_t n = 0; n < 4; ++n) EXPECT_EQ(Note(n).voice, 0) << n;
  EXPECT_EQ(Assign(RhythmNoteSet{}), 0);
}

TEST_F(VoiceAssignmentTest, NoteUnderASustainedNoteTakesASecondVoice) {
  // Note 0 sounds until 2.0 s and overlaps both others. Note 1 ends at 1.0 s, just as note 2
  // starts, so those two can share voice 1.
  const RhythmNoteSet set = SetChordNotes({{0.0f, 2.0f, 60}, {0.5f, 1.0f, 67}, {1.0f, 1.5f, 69}});
  EXPECT_EQ(Assign(set), 2);
  EXPECT_EQ(Note(0).voice, 0);
  EXPECT_EQ(Note(1).voice, 1);
  EXPECT_EQ(Note(2).voice, 1);
}

TEST_F(VoiceAssignmentTest, GrandStaffChordIsSplitWhenItStraddlesMiddleC) {
  TranscriptionStyle grand;
  grand.staffMode = grand.separationMode = grand.groupingMethod = grand.tidyMode = 0;
  RhythmNoteSet set =
      SetChordNotes({{0.0f, 1.0f, 55}, {0.0f, 1.0f, 59}, {0.0f, 1.0f, 62}, {0.0f, 1.0f, 67}}, {0, 0, 0, 0});
  // Pitches 55 and 59 lie below 60 and go to voice 1, while 62 and 67 stay in voice 0.
  EXPECT_EQ(Assign(set, grand), 2);
  EXPECT_EQ(Note(0).voice, 1);
  EXPECT_EQ(Note(1).voice, 1);
  EXPECT_EQ(Note(2).voice, 0);
  EXPECT_EQ(Note(3).voice, 0);
  // The split leaves two chords, each linked to its own first note: 0 for the lower pair and 2 for
  // the upper pair.
  EXPECT_EQ(Note(1).chordLink, 0.0f);
  EXPECT_EQ(Note(3).chordLink, 2.0f);

  // The lowest pitch is exactly 60, which doesn't count as below middle C, so the chord stays
  // whole in voice 0.
  set = SetChordNotes({{0.0f, 1.0f, 60}, {0.0f, 1.0f, 64}, {0.0f, 1.0f, 67}, {0.0f, 1.0f, 72}}, {0, 0, 0, 0});
  EXPECT_EQ(Assign(set, grand), 1);
  for (uint32_t n = 0; n < 4; ++n) EXPECT_EQ(Note(n).voice, 0) << n;
}

TEST_F(VoiceAssignmentTest, FourVoicesSplitAtMiddleCWhenTwoLieOnEachSide) {
  TranscriptionStyle grand;
  grand.staffMode = grand.separationMode = grand.groupingMethod = grand.tidyMode = 0;
  struct Case {
    const char* what;
    float pitches[4];  // lowest first
    uint8_t voices[4];
  };
  // The first row alone has two pitches on each side of 60. There 57 is 8 semitones from 65 but 16
  // from 41, so distance alone would put it in the upper voice. In the second row 57 is 4 from 53
  // and 10 from 67, and distance decides.
  const Case cases[] = {
      // The tenor lies nearer the soprano than the bass, yet it is a lower voice.
      {"tenor an octave below the soprano", {41, 57, 65, 69}, {1, 1, 0, 0}},
      {"alto below middle C: nearest voice", {41, 53, 57, 67}, {1, 1, 0, 0}},
      {"tune over a triad: nearest voice", {48, 52, 55, 76}, {1, 1, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<NoteSpec> specs;
    for (float pitch : c.pitches) specs.push_back({0.0f, 1.0f, pitch});
    const RhythmNoteSet set = SetChordNotes(specs, {0, 0, 0, 0});
    EXPECT_EQ(Assign(set, grand), 2);
    for (uint32_t n = 0; n < 4; ++n) EXPECT_EQ(Note(n).voice, c.voices[n]) << n;
  }
}

TEST_F(VoiceAssignmentTest, ChordCollidingWithEveryVoiceIsReset) {
  std::vector<NoteSpec> notes;
  // Starts run from 0.0 to 0.8 s and all notes end at 3.0 s, so from 0.8 s on all nine sound
  // together.
  for (int i = 0; i < 9; ++i)
    notes.push_back({0.1f * static_cast<float>(i), 3.0f, 60.0f + static_cast<float>(i)});
  const RhythmNoteSet set = SetChordNotes(notes);
  // The result counts the eight voices 0 to 7; the ninth note finds none free and isn't counted.
  EXPECT_EQ(Assign(set), 8);
  for (uint32_t n = 0; n < 8; ++n) EXPECT_EQ(Note(n).voice, n);
  EXPECT_EQ(Note(8).voice, kVoiceReset);
  EXPECT_EQ(Note(8).notationCount, 0);
}

TEST_F(VoiceAssignmentTest, SomePolyphonyCutsChordsIntoPairs) {
  TranscriptionStyle some;
  some.separationMode = 2;
  const RhythmNoteSet set = SetChordNotes(
      {{0.0f, 1.0f, 48}, {0.0f, 1.0f, 52}, {0.0f, 1.0f, 55}, {0.0f, 1.0f, 60}, {0.0f, 1.0f, 64}},
      {0, 0, 0, 0, 0});
  RhythmChordList chords;
  PrepareRangeChords(chords, set, 0, set.size(), some);
  ASSERT_EQ(chords.Chords().size(), 3u);
  std::vector<std::vector<uint32_t>> parts;
  for (const RhythmChord* c : chords.Chords()) parts.emplace_back(c->Members().begin(), c->Members().end());
  std::sort(parts.begin(), parts.end());
  // Pairs are taken from the top: 60 with 64, then 52 with 55, which leaves 48 alone. The parts
  // were sorted first, so the order of chords in the list doesn't matter here.
  EXPECT_EQ(parts, (std::vector<std::vector<uint32_t>>{{0}, {1, 2}, {3, 4}}));
  // Note 2 was linked to note 0 and now points to note 1, the first note of its new pair.
  EXPECT_EQ(Note(2).chordLink, 1.0f);
  for (uint32_t n = 0; n < 5; ++n) EXPECT_EQ(Note(n).notation[0].bar, 0u);
}

TEST_F(VoiceAssignmentTest, ChordsStartingTogetherAlwaysCollide) {
  // Notes 0 and 1 share just 1 ms, from 0.005 to 0.006 s, but start 5 ms apart, which counts as
  // starting together. That decides before the length of the overlap matters.
  SetChordNotes({{0.0f, 0.1f, 60}, {0.005f, 0.006f, 64}, {0.5f, 1.0f, 60}, {0.9f, 1.5f, 64}});
  RhythmChordList list;
  RhythmChord* a = list.Make(0);
  a->AddNote(0);
  RhythmChord* b = list.Make(0);
  b->AddNote(1);
  EXPECT_TRUE(ChordsOverlap(*a, *b, 2.0f));
  RhythmChord* c = list.Make(0);
  c->AddNote(2);
  RhythmChord* d = list.Make(0);
  d->AddNote(3);
  EXPECT_FALSE(ChordsOverlap(*c, *d, 2.0f));  // 0.1 s overlap, below a quarter beat and half of 0.5 s
}

TEST_F(VoiceAssignmentTest, UpperVoicesMoveToTheLowerStaff) {
  // Voice 6 becomes voice 2 on staff 1, since four is taken off. Voice 3 stays on staff 0, and so
  // do the special values 254 and 255, although they are greater than 4.
  const RhythmNoteSet set =
      SetChordNotes({{0.0f, 1.0f, 60, 6}, {0.0f, 1.0f, 64, 254}, {0.0f, 1.0f, 67, 255}, {0.0f, 1.0f, 72, 3}});
  SplitVoicesToStaves(set, 0, set.size());
  EXPECT_EQ(Track().listCount, 2);
  EXPECT_EQ(Note(0).staff, 1);
  EXPECT_EQ(Note(0).voice, 2);
  EXPECT_EQ(Note(1).staff, 0);
  EXPECT_EQ(Note(1).voice, 254);
  EXPECT_EQ(Note(2).staff, 0);
  EXPECT_EQ(Note(3).staff, 0);
  EXPECT_EQ(Note(3).voice, 3);
  // With no note left in an upper voice, a second call must bring the staff count back from 2 to
  // 1, so the count can't just carry over from the earlier call.
  Note(0).voice = 0;
  SplitVoicesToStaves(set, 0, set.size());
  EXPECT_EQ(Track().listCount, 1);
}

}  // namespace
