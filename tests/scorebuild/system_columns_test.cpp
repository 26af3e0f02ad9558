// System columns: which voices form the next column (tolerance, grace columns, earlier bars),
// the accidental room and start x of a column, the bar-table limit, the system-full test and the
// copy of the build state.
#include "scorebuild/system_columns.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>

#include "score/pages/score_pages.h"
#include "score/theory/pitch_spelling.h"
#include "scorebuild/build_fixture.h"
#include "scorebuild/placed_symbols.h"
#include "song/key_accidentals.h"
#include "song/song_globals.h"

namespace {

class SystemColumnsTest : public scorebuild_test::LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    StaffVoiceCount[0][0] = 4;
    StaffVoiceCount[0][1] = 0;
    // Voices without a note of their own stand past the list end, away from the bar start.
    for (int32_t v = 0; v < 4; ++v) {
      state_->noteIndex[0][0][v] = 1000;
      state_->tickPosition[0][0][v] = 5000;
    }
  }

  // Gives voice `voice` a one-part note of the given pitches in `bar` at tick `tick` of it.
  int32_t Voice(int32_t voice, uint32_t tick, uint32_t bar = 0, bool small = false,
                std::initializer_list<int32_t> pitches = {67}) {
    TLNoteList& list = g_TLTracks[0].lists[0];
    EXPECT_TRUE(TLAddNote(0, 0));
    TLNote& note = list.notes[list.count - 1];
    TLInitNote(&note, 1);
    note.voice = static_cast<uint8_t>(voice);
    note.restCount = 0;
    note.notationCount = 1;
    note.notation[0] = TLNotationPart{};
    note.notation[0].bar = bar;
    note.notation[0].valueCode = 5;
    note.partCount = static_cast<uint8_t>(pitches.size());
    int32_t i = 0;
    for (int32_t pitch : pitches) note.parts[i++].pitch = static_cast<float>(pitch);
    if (small) {  // a small grace note
      note.flagWord |= 0x10000u;
      note.flags |= 1;
    }
    const int32_t index = static_cast<int32_t>(list.count - 1);
    state_->noteIndex[0][0][voice] = index;
    state_->partIndex[0][0][voice] = 0;
    state_->restIndex[0][0][voice] = 0;
    state_->tickPosition[0][0][voice] = tick;
    return index;
  }

  std::vector<uint8_t> Column(uint32_t* bar = nullptr) {
    uint32_t earliest = kNoBar;
    double cursor = 0, right = 0;
    std::vector<uint8_t> voices;
    for (const ColumnItem& item : NextColumnItems(*state_, bar != nullptr ? bar : &earliest, &cursor, &right))
      voices.push_back(item.voice);
    return voices;
  }
};

using Voices = std::vector<uint8_t>;

TEST_F(SystemColumnsTest, NextColumnTolerance) {
  Voice(0, 256);
  Voice(1, 258);
  EXPECT_EQ(Column(), (Voices{0, 1}));
  state_->tickPosition[0][0][1] = 260;
  EXPECT_EQ(Column(), (Voices{0}));
  state_->tickPosition[0][0][1] = 252;  // more than 3 ticks earlier: a column of its own
  EXPECT_EQ(Column(), (Voices{1}));
}

TEST_F(SystemColumnsTest, SmallNotesFormTheirOwnColumnFirst) {
  Voice(0, 256);
  Voice(1, 256, 0, true);
  Voice(2, 256);
  Voice(3, 257, 0, true);
  EXPECT_EQ(Column(), (Voices{1, 3}));
  // With the small note first in voice order the result is the same column.
  state_->noteIndex[0][0][1] = state_->noteIndex[0][0][0];
  Voice(0, 256, 0, true);
  EXPECT_EQ(Column(), (Voices{0, 3}));
  // The masking rating (flag byte bit 0, on every note the analysis found) makes no grace note:
  // rated notes at one tick share a column.
  for (int32_t v = 0; v < 4; ++v) {
    const int32_t note = Voice(v, 512);
    g_TLTracks[0].lists[0].notes[note].flags |= 1;
  }
  EXPECT_EQ(Column(), (Voices{0, 1, 2, 3}));
}

TEST_F(SystemColumnsTest, AnEarlierBarRestartsTheColumn) {
  Voice(0, 0, 2);
  Voice(1, 512, 1);
  uint32_t bar = kNoBar;
  EXPECT_EQ(Column(&bar), (Voices{1}));
  EXPECT_EQ(bar, 1u);
  // A voice whose notes are all used takes part at the start of its bar only.
  state_->noteIndex[0][0][1] = state_->noteIndex[0][0][2] = 1000;
  state_->tickPosition[0][0][2] = 0;
  bar = 2;
  EXPECT_EQ(Column(&bar), (Voices{0, 2}));
}

TEST_F(SystemColumnsTest, AccidentalRoomOfANote) {
  struct Case {
    const char* name;
    std::initializer_list<int32_t> pitches;
    double room;
  };
  const Case cases[] = {
      {"C alone", {60}, 0.0},
      {"C and F sharp", {60, 66}, 3.8},
      {"F sharp and G sharp", {66, 68}, 5.3},
      {"B flat", {70}, 3.8},
  };
  AccidentalMemory memory{};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t index = Voice(0, 0, 0, false, c.pitches);  // the list may move: index first
    const TLNote& note = g_TLTracks[0].lists[0].notes[index];
    EXPECT_DOUBLE_EQ(AccidentalRoom(note, 0, ClefPair{kClefTreble, 0}, 0, memory), c.room);
  }
  // After a sharp on C sharp's position the natural C needs a natural.
  const int32_t sharpIndex = Voice(0, 0, 0, false, {61});
  const TLNote& sharp = g_TLTracks[0].lists[0].notes[sharpIndex];
  const int32_t position = PitchToHeadPosition(61, 0, kClefTreble, 0);
  memory[position] = 1;
  EXPECT_DOUBLE_EQ(AccidentalRoom(sharp, 0, ClefPair{kClefTreble, 0}, 0, memory), 0.0);
  const int32_t naturalIndex = Voice(0, 0, 0, false, {60});
  const TLNote& natural = g_TLTracks[0].lists[0].notes[naturalIndex];
  EXPECT_DOUBLE_EQ(AccidentalRoom(natural, 0, ClefPair{kClefTreble, 0}, 0, memory), 3.8);
}

TEST_F(SystemColumnsTest, ColumnStartLeavesRoomForAccidentals) {
  Voice(0, 0, 0, false, {60});
  Voice(1, 0, 0, false, {66});
  state_->rightEdge[0][0][0] = 10;
  state_->voiceCursor[0][0][0] = 11;
  state_->rightEdge[0][0][1] = 12;
  state_->voiceCursor[0][0][1] = 9;
  auto memory = std::make_unique<BarAccidentals>();
  const std::vector<ColumnItem> items = {{0, 0, 0}, {0, 0, 1}};
  EXPECT_DOUBLE_EQ(ColumnStartX(state_.get(), lists_.get(), *memory, 0, items, 1, 0), 15.8);
  EXPECT_DOUBLE_EQ(state_->voiceCursor[0][0][0], 15.8);
  EXPECT_DOUBLE_EQ(state_->voiceCursor[0][0][1], 15.8);
  // On a TAB staff there are no accidentals.
  state_->tabStaff[0] = 1;
  state_->voiceCursor[0][0][0] = state_->voiceCursor[0][0][1] = 0;
  EXPECT_DOUBLE_EQ(ColumnStartX(state_.get(), lists_.get(), *memory, 0, items, 1, 0), 12.0);
  // Right of the column before in the bar, with the accidental's room after it.
  state_->tabStaff[0] = 0;
  state_->voiceCursor[0][0][0] = state_->voiceCursor[0][0][1] = 0;
  EXPECT_DOUBLE_EQ(ColumnStartX(state_.get(), lists_.get(), *memory, 0, items, 1, 20.0), 23.8);
  EXPECT_DOUBLE_EQ(state_->voiceCursor[0][0][0], 23.8);
}

TEST_F(SystemColumnsTest, BarTablesStopAtTheirLimitWithOneMessage) {
  state_->barIndex = kBuildBars - 1;
  EXPECT_TRUE(RecordBarLine(state_.get(), 100.0, 49));
  EXPECT_EQ(state_->barCode[kBuildBars - 1], 49);
  EXPECT_DOUBLE_EQ(state_->barX[kBuildBars - 1], 100.0);
  EXPECT_EQ(state_->passedBarLine, 1);
  EXPECT_FALSE(RecordBarLine(state_.get(), 120.0, 48));
  EXPECT_FALSE(RecordBarLine(state_.get(), 140.0, 48));
  EXPECT_EQ(state_->barIndex, static_cast<uint32_t>(kBuildBars));
  EXPECT_EQ(AlertMessages().size(), 1u);
}

TEST_F(SystemColumnsTest, SystemFullTestRewindsAndCloses) {
  struct Case {
    const char* name;
    int32_t lastCode;
    uint16_t closing;
  };
  const Case cases[] = {{"ordinary", 48, 48},
                        {"both repeats", 52, 51},
                        {"start repeat", 50, 48},
                        {"no code", 0, 48},
                        {"end repeat", 51, 51}};
  StaffVoiceCount[0][0] = 1;
  auto column = std::make_unique<ScoreBuildState>(*state_);
  auto barLine = std::make_unique<ScoreBuildState>(*state_);
  column->voiceCursor[0][0][0] = 40;
  barLine->voiceCursor[0][0][0] = 80;
  barLine->passedBarLine = 1;
  barLine->barIndex = 3;
  const SystemSnapshots snapshots{column.get(), barLine.get(), 7, 9, 3, 4, 11, 22};
  uint8_t scratch[2] = {5, 5};
  int32_t carry = 0;

  EXPECT_FALSE(
      SystemFullTest(lists_.get(), state_.get(), snapshots, 99.9, 100, scratch, &carry, false, true, 1));

  // Before the first bar line: back to the column, no closing bar line.
  lists_->noteCount = lists_->symbolCount = 50;
  EXPECT_TRUE(
      SystemFullTest(lists_.get(), state_.get(), snapshots, 100, 100, scratch, &carry, false, true, 1));
  EXPECT_EQ(carry, 11);
  EXPECT_EQ(scratch[0], 0);
  EXPECT_DOUBLE_EQ(state_->voiceCursor[0][0][0], 40);
  EXPECT_EQ(lists_->noteCount, 7);
  EXPECT_EQ(lists_->symbolCount, 9);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    barLine->barCode[3] = c.lastCode;
    state_->passedBarLine = 1;
    lists_->noteCount = lists_->symbolCount = 50;
    ASSERT_TRUE(
        SystemFullTest(lists_.get(), state_.get(), snapshots, 120, 100, scratch, &carry, false, true, 1));
    EXPECT_EQ(carry, 22);
    EXPECT_EQ(lists_->noteCount, 3);
    // The bar line of that bar line is taken off and the closing one placed: 4 - 1 + 1.
    ASSERT_EQ(lists_->symbolCount, 4);
    EXPECT_EQ(lists_->symbols[3].type, c.closing);
    EXPECT_DOUBLE_EQ(state_->rightEdge[0][0][0], 100 + BarlineWidth(c.closing));
  }
  // With the keep flag the system is not closed.
  lists_->symbolCount = 50;
  ASSERT_TRUE(
      SystemFullTest(lists_.get(), state_.get(), snapshots, 120, 100, scratch, &carry, true, true, 1));
  EXPECT_EQ(lists_->symbolCount, 3);
}

TEST_F(SystemColumnsTest, CopyBuildStateCopiesOnlyTheTracksInUse) {
  ASSERT_EQ(TLAddTrack(1, 1, 1, 1, 0, 0, -1), 1u);  // two tracks in use
  auto source = std::make_unique<ScoreBuildState>();
  std::memset(static_cast<void*>(source.get()), 0x5A, sizeof(ScoreBuildState));
  source->barIndex = 5;
  source->outlineAboveCount[1][1] = 2;
  source->outlineBelowCount[1][1] = 70;  // out of range: copies the whole list only
  auto destination = std::make_unique<ScoreBuildState>();
  CopyBuildState(destination.get(), *source);

  EXPECT_EQ(destination->noteIndex[1][1][3], source->noteIndex[1][1][3]);
  EXPECT_EQ(destination->voiceCursor[1][0][2], source->voiceCursor[1][0][2]);
  EXPECT_EQ(std::memcmp(&destination->clefs[1], &source->clefs[1], sizeof source->clefs[1]), 0);
  EXPECT_EQ(destination->key[0][1], source->key[0][1]);
  EXPECT_EQ(destination->numerator, source->numerator);
  EXPECT_EQ(destination->barCode[5], source->barCode[5]);
  EXPECT_EQ(destination->barX[0], source->barX[0]);
  EXPECT_EQ(destination->outlineAbove[1][1][1].extent, source->outlineAbove[1][1][1].extent);
  EXPECT_EQ(destination->outlineBelow[1][1][63].extent, source->outlineBelow[1][1][63].extent);
  EXPECT_EQ(destination->slurs[1][1][3][4].ticksLeft, source->slurs[1][1][3][4].ticksLeft);
  EXPECT_EQ(std::memcmp(&destination->pendingHairpins[1], &source->pendingHairpins[1],
                        sizeof source->pendingHairpins[1]),
            0);
  EXPECT_EQ(destination->outlineBase, source->outlineBase);
  // Not in use: the third track, the bars after the current one, outline entries past the count.
  EXPECT_EQ(destination->noteIndex[2][0][0], 0);
  EXPECT_EQ(destination->key[2][0], 0);
  EXPECT_EQ(destination->slurs[2][0][0][0].ticksLeft, 0);
  EXPECT_EQ(destination->pendingHairpins[2][0][0].remaining, 0);
  EXPECT_EQ(destination->barCode[6], 0);
  EXPECT_EQ(destination->outlineAbove[1][1][2].extent, 0);
}

TEST_F(SystemColumnsTest, VoicesLineUpAndTheNextVoiceOfAStaff) {
  EXPECT_EQ(NextVoiceInStaff(*state_, 0, 1), 255);  // a staff without voices
  EXPECT_EQ(NextVoiceInStaff(*state_, 0, 0), 255);  // no voice has a note left
  Voice(2, 0);
  Voice(1, 0);
  EXPECT_EQ(NextVoiceInStaff(*state_, 0, 0), 2);
  // A voice inside a bar rest waits.
  TLNote& first = g_TLTracks[0].lists[0].notes[state_->noteIndex[0][0][2]];
  first.restCount = 1;
  first.rests[0] = TLNotationPart{};
  first.rests[0].beamOrBarCount = 2;
  EXPECT_EQ(NextVoiceInStaff(*state_, 0, 0), 1);

  state_->voiceCursor[0][0][3] = 30;
  state_->rightEdge[0][0][1] = 25;
  EXPECT_DOUBLE_EQ(AlignVoiceCursors(state_.get()), 30);
  for (int32_t v = 0; v < 4; ++v) {
    EXPECT_DOUBLE_EQ(state_->voiceCursor[0][0][v], 30);
    EXPECT_DOUBLE_EQ(state_->rightEdge[0][0][v], 25);
  }
}

TEST_F(SystemColumnsTest, OutlineDistanceOfTwoStaves) {
  const OutlineEntry upper[] = {{100, 120, 20}};
  const OutlineEntry lower[] = {{110, 130, 15}};
  const OutlineEntry apart[] = {{200, 220, 15}};
  EXPECT_EQ(OutlineDistance(upper, 0, lower, 1, 10, 0), 0);
  EXPECT_EQ(OutlineDistance(upper, 1, lower, 0, 10, 0), 10);
  EXPECT_EQ(OutlineDistance(upper, 1, lower, 1, 10, 0), 25);
  EXPECT_EQ(OutlineDistance(upper, 1, apart, 1, 10, 0), 10);
  EXPECT_EQ(OutlineDistance(upper, 1, apart, 1, 10, 80), 25);  // within the tolerance
}

}  // namespace

// The accidental memory is kept per head position, which depends on the clef: when a staff changes
// clef inside a bar, the key signature's alterations land on the new clef's positions and the
// accidentals written so far follow their notes. Before, the memory stayed as the old clef laid it
// out, so that in G major a D after a change from treble to bass clef met the sharp of an F and
// was written with a natural, and an F sharp lost its place in the key and was written with a sharp.
TEST(AccidentalMemoryTest, FollowsAClefChangeInsideABar) {
  const ClefPair treble{kClefTreble, 0};
  const ClefPair bass{kClefBass, 0};
  struct Case {
    const char* what;
    int32_t key;
    ClefPair from;
    ClefPair to;
    int32_t writtenPitch;  // a note written with an accidental before the change, -1 for none
    int32_t writtenAlteration;
  };
  for (const Case& c : {Case{"G major, treble to bass", 1, treble, bass, -1, 0},
                        Case{"G major, bass to treble", 1, bass, treble, -1, 0},
                        Case{"E flat major, treble to bass", -3, treble, bass, -1, 0},
                        Case{"G major, a C sharp written before the change", 1, treble, bass, 61, 1},
                        Case{"G major, an F natural written before the change", 1, bass, treble, 65, 0}}) {
    SCOPED_TRACE(c.what);
    AccidentalMemory memory = {};
    BuildKeyAccidentalTable(memory, c.key > 0, std::abs(c.key), c.from.type - 1);
    if (c.writtenPitch >= 0)
      memory[PitchToHeadPosition(c.writtenPitch, c.key, c.from.type, c.from.shift)] =
          static_cast<int16_t>(c.writtenAlteration);
    MoveAccidentalMemory(memory, c.key, c.from, c.to);
    // Every note of the middle octaves under the new clef: its letter's alteration in the key, or
    // the accidental written before the change at its own letter and octave.
    for (int32_t pitch = 48; pitch <= 72; ++pitch) {
      const int32_t alteration = AccidentalForPitchInKey(pitch, c.key);
      if (!IsKeyScaleNote(pitch, alteration, c.key)) continue;  // not a note of the key's scale
      const int32_t position = PitchToHeadPosition(pitch, c.key, c.to.type, c.to.shift);
      const int32_t letter = LetterForPitchInKey(pitch, c.key);
      int32_t expected = AccidentalForPitchInKey(pitch, c.key);
      if (c.writtenPitch >= 0 && letter == LetterForPitchInKey(c.writtenPitch, c.key) &&
          position == PitchToHeadPosition(c.writtenPitch, c.key, c.to.type, c.to.shift))
        expected = c.writtenAlteration;
      EXPECT_EQ(memory[position], expected) << "pitch " << pitch;
    }
  }
}
