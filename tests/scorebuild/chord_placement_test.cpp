// Chord placement: head widths, the extra room after a chord, accidentals against the bar's
// memory, ties across the parts of a note, the tuplet mark, the collision outline, the 31-head
// limit, a full note list, and the next note of a voice.
#include "scorebuild/chord_placement.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>

#include "score/pages/score_pages.h"
#include "score/theory/pitch_spelling.h"
#include "scorebuild/build_fixture.h"
#include "song/song_globals.h"

namespace {

class ChordPlacementTest : public scorebuild_test::LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    StaffVoiceCount[0][0] = 1;
  }

  // Appends a note of `pitch` written as `parts` quarter-note parts (value shift 5 unless given).
  static int32_t Note(int32_t pitch, float start, float chordLink = -1.0f, int32_t parts = 1,
                      uint8_t shift = 5, uint8_t voice = 0) {
    TLNoteList& list = g_TLTracks[0].lists[0];
    EXPECT_TRUE(TLAddNote(0, 0));
    TLNote& note = list.notes[list.count - 1];
    TLInitNote(&note, 1);
    note.start = start;
    note.end = start + 0.4f;
    note.parts[0].pitch = static_cast<float>(pitch);
    note.chordLink = chordLink;
    note.voice = voice;
    note.restCount = 0;
    note.notationCount = parts;
    for (int32_t i = 0; i < parts; ++i) {
      note.notation[i] = TLNotationPart{};
      note.notation[i].valueCode = shift;
      note.notation[i].tupletNormal = note.notation[i].tupletActual = 1;
    }
    return static_cast<int32_t>(list.count - 1);
  }
  static int32_t Chord(std::initializer_list<int32_t> pitches, float start) {
    const int32_t first = static_cast<int32_t>(g_TLTracks[0].lists[0].count);
    for (int32_t pitch : pitches) Note(pitch, start, static_cast<float>(first));
    return first;
  }
  static TLNote& At(int32_t note) { return g_TLTracks[0].lists[0].notes[note]; }

  // Places part `part` of note `note` in voice 0.
  bool Place(int32_t note, int32_t part = 0, bool emit = true, int32_t mode = 1) {
    state_->noteIndex[0][0][0] = note;
    state_->partIndex[0][0][0] = part;
    return PlaceChord(lists_.get(), 0, 0, 0, state_.get(), &right_, ChordPlacement{}, &maximum_, memory_, 0,
                      emit, mode);
  }

  AccidentalMemory memory_{};
  double right_ = 0;
  double maximum_ = 0;
};

TEST_F(ChordPlacementTest, HeadWidthsOfSecondsGraceAndSmallNotes) {
  struct Case {
    const char* name;
    std::initializer_list<int32_t> pitches;
    bool rated, small;
    double width;
  };
  // A small note is a grace note and takes the narrow second; the masking rating marks every
  // note the analysis found (flag byte bit 0), which leaves its heads at their full width.
  const Case cases[] = {
      {"single", {60}, false, false, 3.25},          {"third", {60, 64}, false, false, 3.25},
      {"second C-D", {60, 62}, false, false, 5.55},  {"grace second", {60, 62}, false, true, 3.0},
      {"rated second", {60, 62}, true, false, 5.55}, {"small single", {67}, false, true, 2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TLResetSongForTests();
    ASSERT_EQ(TLAddTrack(0, 2, 1, 1, 0, 0, -1), 0u);
    const int32_t first = c.pitches.size() == 1 ? Note(*c.pitches.begin(), 0) : Chord(c.pitches, 0);
    if (c.rated) At(first).flags |= 1;
    if (c.small) At(first).flagWord |= 0x10000u;
    state_->voiceCursor[0][0][0] = 10;
    maximum_ = 0;
    ASSERT_TRUE(Place(first, 0, false));
    EXPECT_DOUBLE_EQ(maximum_ - 10.0, c.width);  // the chord starts at the cursor
  }
}

TEST_F(ChordPlacementTest, ExtraRoomForFlagsDotsAndTies) {
  struct Case {
    const char* name;
    uint8_t shift, dots, beam, stem;
    int32_t parts;
    double atLeast;
  };
  const Case cases[] = {
      {"unbeamed eighth, stem up", 4, 0, 0, 0, 1, 2.5},
      {"dotted quarter", 5, 1, 0, 0, 1, 1.75},
      {"tied quarter", 5, 0, 0, 0, 2, 5.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t n = Note(71, static_cast<float>(lists_->noteCount), -1.0f, c.parts, c.shift);
    At(n).notation[0].dots = c.dots;
    At(n).notation[0].beamOrBarCount = c.beam;
    At(n).notation[0].stem = c.stem;
    maximum_ = 0;
    ASSERT_TRUE(Place(n, 0, false));
    EXPECT_GE(right_ - maximum_, c.atLeast - 1e-9);
    EXPECT_GE(state_->voiceCursor[0][0][0], right_);
  }
  // A beamed eighth has no flag: no extra room at all.
  const int32_t beamed = Note(71, 9, -1.0f, 1, 4);
  At(beamed).notation[0].beamOrBarCount = 2;
  maximum_ = 0;
  ASSERT_TRUE(Place(beamed, 0, false));
  EXPECT_DOUBLE_EQ(right_, maximum_);
}

TEST_F(ChordPlacementTest, AccidentalsFollowTheBarMemory) {
  struct Case {
    const char* name;
    int32_t key, pitch, before;
    uint16_t kind;  // 0: no accidental
  };
  const Case cases[] = {
      {"G major F# fresh", 1, 66, 0, 0x81},      {"G major F# after F#", 1, 66, 1, 0},
      {"G major F# after F##", 1, 66, 2, 0x85},  {"G major F after F#", 1, 65, 1, 0x80},
      {"C major F fresh", 0, 65, 0, 0},          {"C major Bb fresh", 0, 70, 0, 0x82},
      {"C major Bb after Bbb", 0, 70, -2, 0x86}, {"C major Bb after Bb", 0, 70, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state_->key[0][0] = c.key;
    const int32_t n = Note(c.pitch, static_cast<float>(lists_->noteCount));
    // A first placing finds the head's position; the second meets the memory set there.
    std::memset(memory_, 0, sizeof memory_);
    lists_->noteCount = 0;
    ASSERT_TRUE(Place(n));
    const int32_t position = lists_->notes[0].position;
    std::memset(memory_, 0, sizeof memory_);
    memory_[position] = static_cast<int16_t>(c.before);
    lists_->noteCount = 0;
    ASSERT_TRUE(Place(n));
    const PlacedNote& placed = lists_->notes[lists_->noteCount - 1];
    if (c.kind == 0) {
      EXPECT_EQ(placed.attachmentCount, 0);
    } else {
      ASSERT_EQ(placed.attachmentCount, 1);
      EXPECT_EQ(placed.attachments[0].kind, c.kind);
    }
    EXPECT_EQ(memory_[placed.position], AccidentalForPitchInKey(c.pitch, c.key));
  }
}

TEST_F(ChordPlacementTest, ThreeTiedPartsMakeTwoArcsInEveryVoice) {
  for (uint8_t voice = 0; voice < 4; ++voice) {
    SCOPED_TRACE(voice);
    lists_->noteCount = lists_->arcCount = 0;
    StaffVoiceCount[0][0] = 4;
    const int32_t n = Note(67, voice, -1.0f, 3, 5, voice);
    for (int32_t part = 0; part < 3; ++part) {
      state_->noteIndex[0][0][voice] = n;
      state_->partIndex[0][0][voice] = part;
      ASSERT_TRUE(PlaceChord(lists_.get(), 0, 0, voice, state_.get(), &right_, ChordPlacement{}, &maximum_,
                             memory_, 0, true, 1));
    }
    ASSERT_EQ(lists_->noteCount, 3);
    ASSERT_EQ(lists_->arcCount, 2);
    const PlacedNote* notes = lists_->notes;
    EXPECT_EQ(notes[0].attachments[0].kind, kAttachTieOpen);
    EXPECT_EQ(notes[1].attachments[0].kind, kAttachTieEnd);
    EXPECT_EQ(notes[1].attachments[0].reference, 0);
    EXPECT_EQ(notes[1].attachments[1].kind, kAttachTieOpen);
    EXPECT_EQ(notes[2].attachments[0].kind, kAttachTieEnd);
    EXPECT_EQ(notes[2].attachments[0].reference, 1);
    EXPECT_EQ(lists_->arcs[0].x1, notes[0].right);
    EXPECT_EQ(lists_->arcs[0].x2, notes[1].left);
    EXPECT_EQ(lists_->arcs[1].x2, notes[2].left);
    // Voices 0 and 2 of a staff of several voices curve the other way.
    EXPECT_EQ((lists_->arcs[0].shapeB & 0x80) != 0, voice == 0 || voice == 2);
  }
}

TEST_F(ChordPlacementTest, TiedChordHeadsEachTieToTheirOwnHead) {
  const int32_t first = Chord({60, 64}, 0);
  At(first).notationCount = At(first + 1).notationCount = 2;
  At(first).notation[1] = At(first).notation[0];
  ASSERT_TRUE(Place(first, 0));
  ASSERT_TRUE(Place(first, 1));
  ASSERT_EQ(lists_->noteCount, 4);
  // Each head of the second chord ends the arc of the head at its position.
  for (int32_t i = 2; i < 4; ++i) {
    const PlacedNote& head = lists_->notes[i];
    ASSERT_GE(head.attachmentCount, 1);
    EXPECT_EQ(head.attachments[0].kind, kAttachTieEnd);
    const PlacedNote& from = lists_->notes[head.attachments[0].reference];
    EXPECT_EQ(from.position, head.position);
  }
}

TEST_F(ChordPlacementTest, TupletMarkBelowAStemDownNote) {
  const int32_t n = Note(69, 0, -1.0f, 1, 4);  // A4: head position 15 under the treble clef
  TLNotationPart& part = At(n).notation[0];
  part.stem = 1;
  part.tupletActual = 3;
  part.tupletNormal = 2;
  part.tupletUnit = 4;
  ASSERT_TRUE(Place(n));
  const PlacedNote& placed = lists_->notes[0];
  EXPECT_EQ(placed.position, 15);
  ASSERT_EQ(placed.attachmentCount, 1);
  EXPECT_EQ(placed.attachments[0].kind, kAttachTuplet);
  EXPECT_EQ(placed.attachments[0].reference, 3 << 8 | 2 | 4 << 16);
  // Head top 100 + 4 x 9 = 136, bottom 154; five spacings below: 244, below the bottom line.
  EXPECT_EQ(placed.top, 244);
  EXPECT_EQ(placed.bottom, 244);
}

TEST_F(ChordPlacementTest, CollisionOutlineOfAHighStemUpNote) {
  const int32_t n = Note(84, 0);  // C6: position 24, two ledger lines above the staff
  ASSERT_TRUE(Place(n, 0, false));
  // Staff space 18 px, half 9: (24 - 19) x 9 + stem 3 x 18 = 99.
  ASSERT_EQ(state_->outlineAboveCount[0][0], 1);
  EXPECT_EQ(state_->outlineAbove[0][0][0].extent, 99);
  EXPECT_EQ(state_->outlineBelowCount[0][0], 0);
  for (int32_t i = 0; i < 70; ++i) ASSERT_TRUE(Place(n, 0, false));
  EXPECT_EQ(state_->outlineAboveCount[0][0], kMaxOutlineEntries);
}

TEST_F(ChordPlacementTest, ChordsKeepAtMost31Heads) {
  std::initializer_list<int32_t> pitches = {36, 38, 40, 41, 43, 45, 47, 48, 50, 52, 53,
                                            55, 57, 59, 60, 62, 64, 65, 67, 69, 71, 72,
                                            74, 76, 77, 79, 81, 83, 84, 86, 88, 89, 91};
  ASSERT_EQ(pitches.size(), 33u);
  const int32_t first = Chord(pitches, 0);
  ASSERT_TRUE(Place(first));
  EXPECT_EQ(lists_->noteCount, kMaxChordHeads);
}

TEST_F(ChordPlacementTest, FullNoteListRefusesTheWholeChord) {
  const int32_t first = Chord({60, 64}, 0);
  lists_->noteCount = kMaxPlacedNotes - 1;
  EXPECT_FALSE(Place(first));
  EXPECT_EQ(lists_->noteCount, kMaxPlacedNotes - 1);
  lists_->noteCount = kMaxPlacedNotes;
  EXPECT_FALSE(Place(first));
  // Measuring does not need the list.
  EXPECT_TRUE(Place(first, 0, false));
}

TEST_F(ChordPlacementTest, HiddenStaffAndPassModes) {
  const int32_t n = Note(67, 0);
  state_->hidden[0][0] = 1;
  ASSERT_TRUE(Place(n, 0, true, 2));
  EXPECT_EQ(lists_->noteCount, 0);
  ASSERT_TRUE(Place(n, 0, true, 0));
  EXPECT_EQ(state_->hidden[0][0], 0);
  EXPECT_EQ(lists_->noteCount, 1);
}

TEST_F(ChordPlacementTest, NextVoiceNoteAndTheGapAtTheEnd) {
  const int32_t a = Note(60, 0);
  Note(62, 1, -1.0f, 1, 5, 1);       // another voice
  const int32_t mate = Note(64, 2);  // a chord mate not transcribed alone
  At(mate).restCount = -1;
  const int32_t b = Note(65, 3);
  const int32_t count = static_cast<int32_t>(g_TLTracks[0].lists[0].count);
  EXPECT_EQ(NextVoiceNote(a, 0, 0, 0), b);
  EXPECT_EQ(NextVoiceNote(b, 0, 0, 0), count);
  EXPECT_EQ(NextVoiceNote(count, 0, 0, 0), count);
  EXPECT_EQ(NextVoiceNote(a, 0, 0, 1), 1);

  // The last chord of a voice leaves 3 mm more than one with a note after it.
  ASSERT_TRUE(Place(a, 0, false));
  const double inside = state_->voiceCursor[0][0][0] - right_;
  state_->voiceCursor[0][0][0] = 0;
  ASSERT_TRUE(Place(b, 0, false));
  EXPECT_NEAR(state_->voiceCursor[0][0][0] - right_ - inside, 3.0, 1e-9);
}

}  // namespace
