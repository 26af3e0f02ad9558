// Re-spelling the notes of a staff for a new clef, key or transposition, and the automatic stem
// direction of beam groups, on fixture staves.
#include "score/theory/staff_respelling.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "score/score_globals.h"
#include "score/score_object.h"
#include "score/theory/pitch_spelling.h"
#include "score_test_base.h"

namespace score_test {
namespace {

using Bytes = std::vector<uint8_t>;

class StaffRespellingTest : public ScoreTest {
 protected:
  void Build(const std::string& objects, bool tab = false) {
    ScoreFixture fixture;
    if (tab) {
      fixture.TabStaff(u"Guitar", objects);
    } else {
      fixture.Staff(u"Melody", objects);
    }
    fixture.Apply();
  }
  // The staff as the fixture would write `objects`.
  static Bytes Expected(const std::string& objects) { return StreamOf(objects, 5); }
  // Offset of the n-th object of `kind` (0-based) in staff 1.
  static int32_t OffsetOf(ScoreObjectKind kind, int n) {
    int32_t found = -1;
    const StaffStream& s = g_ScoreDocument.staves[1];
    ForEachScoreObject(s.bytes, static_cast<size_t>(s.length), 5, 0, [&](size_t at, const uint8_t* o, int) {
      if (ScoreObjectKindOf(o[0]) == kind && n-- == 0) {
        found = static_cast<int32_t>(at);
        return false;
      }
      return true;
    });
    return found;
  }
};

TEST_F(StaffRespellingTest, TransposingRespellsScaleNotesInTheNewKeyAndKeepsTheFamilyOfOthers) {
  // C major: C4, D#4 (out of the key), E4, a C-E-G chord, B natural after a Bb in the bar.
  Build("clef:treble key:0 time:4/4 q:10 q:11/2 q:12 q:10,12,14 | q:16/3 q:16 q:16/1 |");
  // Up a major second (the instrument's transposition 0 becomes -2), key signatures too.
  RespellStaffFrom(1, 0, false, true, -2, kRespellKeep, kRespellKeep, kRespellTransposeKeys);
  // D major: D4, E#4 (keeps its sharp), F#4 (no sign in D), D-F#-A; the Bb becomes a C shown
  // natural against the key's C#, the next one needs no sign, and the natural B, a scale note of
  // C major, is spelled afresh in D as C#.
  EXPECT_EQ(StreamBytes(1), Expected("clef:treble key:+2 time:4/4 q:11 q:12/2 q:13 q:11,13,15 | q:17/1 q:17 "
                                     "q:17/2 |"));
  // And back down.
  RespellStaffFrom(1, 0, false, true, 2, kRespellKeep, kRespellKeep, kRespellTransposeKeys);
  EXPECT_EQ(StreamBytes(1), Expected("clef:treble key:0 time:4/4 q:10 q:11/2 q:12 q:10,12,14 | q:16/3 q:16 "
                                     "q:16/1 |"));
}

TEST_F(StaffRespellingTest, WithoutTransposingKeysTheSignatureStaysAndNotesCarryAccidentals) {
  Build("clef:treble key:0 q:10 q:12 |");
  RespellStaffFrom(1, 0, false, false, -2, kRespellKeep, kRespellKeep, kRespellKeep);
  // D4 and F#4 under a C major signature.
  EXPECT_EQ(StreamBytes(1), Expected("clef:treble key:0 q:11 q:13/2 |"));
}

TEST_F(StaffRespellingTest, AClefChangeMovesNotesUntilTheNextClef) {
  Build("clef:treble q:10 q:17 | clef:treble q:10 |");
  // The first clef becomes a bass clef: middle C moves from 10 to 22, C5 from 17 to 29; after the
  // second treble clef the notes keep their places.
  RespellStaffFrom(1, OffsetOf(ScoreObjectKind::kChord, 0), false, false, kRespellOwnTransposition, 7,
                   kRespellKeep, kRespellKeep);
  EXPECT_EQ(StreamBytes(1), Expected("clef:treble q:22 q:29 | clef:treble q:10 |"));
}

TEST_F(StaffRespellingTest, ATranspositionStillMovesNotesAfterALaterClef) {
  Build("clef:treble q:10 | clef:bass q:10 |");
  RespellStaffFrom(1, 0, false, false, -12, kRespellKeep, kRespellKeep, kRespellKeep);
  EXPECT_EQ(StreamBytes(1), Expected("clef:treble q:17 | clef:bass q:17 |"));
}

TEST_F(StaffRespellingTest, AHiddenKeySignatureIsLeftAloneUnderAKeyOtherThanC) {
  Build("clef:treble key:+2 q:11 | key:-1h q:11 | key:0 key:-1h q:11 |");
  RespellStaffFrom(1, 0, false, true, -2, kRespellKeep, kRespellKeep, kRespellTransposeKeys);
  // D major becomes E major; the hidden one-flat signature under D is kept; under C major it moves.
  EXPECT_EQ(StreamBytes(1), Expected("clef:treble key:+4 q:12 | key:-1h q:12 | key:+2 key:+1 q:12 |"));
}

TEST_F(StaffRespellingTest, TabStavesAndUnpitchedClefArgumentsAreLeftAlone) {
  const std::string objects = "clef:tab6 q:3/1,2/2 |";
  Build(objects, true);
  RespellStaffFrom(1, 0, false, true, -2, kRespellKeep, kRespellKeep, kRespellTransposeKeys);
  EXPECT_EQ(StreamBytes(1), Expected(objects));
  Build("clef:treble q:10 |");
  RespellStaffFrom(1, 0, false, true, -2, 9, kRespellKeep, kRespellTransposeKeys);
  EXPECT_EQ(StreamBytes(1), Expected("clef:treble q:10 |"));
}

TEST_F(StaffRespellingTest, AChordOfThirtyOneHeadsKeepsItsCountAndLength) {
  std::string heads;
  for (int i = 1; i <= 31; ++i) heads += (i > 1 ? "," : "") + std::to_string(i);
  Build("clef:treble key:0 q:" + heads + " q:16 |");
  const Bytes before = StreamBytes(1);
  RespellStaffFrom(1, 0, true, true, -7, kRespellKeep, kRespellKeep, kRespellTransposeKeys);
  const Bytes after = StreamBytes(1);
  ASSERT_EQ(after.size(), before.size());
  const int32_t chord = OffsetOf(ScoreObjectKind::kChord, 0);
  EXPECT_EQ(after[static_cast<size_t>(chord)], before[static_cast<size_t>(chord)]);  // 31 heads, kind 4
  for (int i = 0; i < 31; ++i) {
    const int position = after[static_cast<size_t>(chord + 5 + i)] & 31;
    EXPECT_GE(position, 1);
  }
  // The chord after it is still read as a chord at the same place.
  EXPECT_EQ(OffsetOf(ScoreObjectKind::kChord, 1), chord + 5 + 31);
  EXPECT_EQ(after[static_cast<size_t>(chord + 36)] >> 3, 1);
}

struct AccidentalCase {
  const char* name;
  uint8_t head;
  int16_t stateAtPosition;  // in both bar states
  uint8_t expectedHead;
};

TEST(RespellChordHeads, ChoosesTheSignAgainstTheBarState) {
  const AccidentalCase cases[] = {
      {"a natural where the bar is natural shows nothing", 14 | 1 << 5, 0, 14},
      {"a sharp where the bar holds a double sharp: natural-sharp", 13 | 2 << 5, 2, 13 | 6 << 5},
      {"a flat where the bar holds a double flat: natural-flat", 16 | 3 << 5, -2, 16 | 7 << 5},
      {"a sharp where the bar holds a sharp shows nothing", 13 | 2 << 5, 1, 13},
      {"no sign takes the bar's sharp and keeps it", 13, 1, 13},
      {"a double sharp where the bar is natural", 12 | 4 << 5, 0, 12 | 4 << 5},
  };
  for (const AccidentalCase& c : cases) {
    uint8_t chord[] = {0x0C, 0x14, 0, 0, 0, c.head};
    AccidentalState oldState = {};
    AccidentalState newState = {};
    oldState[c.head & 31] = c.stateAtPosition;
    newState[c.head & 31] = c.stateAtPosition;
    RespellChordHeads(chord, 6, 0, false, 0, 1, 0, oldState, 0, 0, 1, 0, newState, 0);
    EXPECT_EQ(chord[5], c.expectedHead) << c.name;
  }
}

TEST(RespellChordHeads, DoesNothingForUnpitchedClefsOrOtherObjects) {
  uint8_t chord[] = {0x0C, 0x14, 0, 0, 0, 10};
  AccidentalState a = {};
  AccidentalState b = {};
  RespellChordHeads(chord, 6, 0, false, 0, 9, 0, a, 0, 2, 1, 0, b, 0);
  RespellChordHeads(chord, 6, 0, false, 0, 1, 0, a, 0, 2, 8, 0, b, 0);
  EXPECT_EQ(chord[5], 10);
  uint8_t rest[] = {0x55, 0x00};
  RespellChordHeads(rest, 2, 0, false, 0, 1, 0, a, 0, 2, 1, 0, b, 0);
  EXPECT_EQ(rest[0], 0x55);
  // A chord whose heads run past the stream's end is not touched.
  RespellChordHeads(chord, 5, 0, false, 0, 1, 0, a, 0, 2, 1, 0, b, 0);
  EXPECT_EQ(chord[5], 10);
}

TEST_F(StaffRespellingTest, StemDirectionFollowsTheGroupsMeanHeadPosition) {
  // An eighth-note group (14 and 18: mean 16), then a group below the middle line.
  Build(
      "clef:treble raw:0c,10,00,00,c0,0e raw:0c,10,00,00,40,12 | raw:0c,10,00,00,e0,0a raw:0c,10,00,00,60,0c "
      "|");
  uint8_t* s = g_ScoreDocument.staves[1].bytes;
  const int32_t length = g_ScoreDocument.staves[1].length;
  SetGroupStemDirection(s, length, OffsetOf(ScoreObjectKind::kChord, 1));
  EXPECT_EQ(s[OffsetOf(ScoreObjectKind::kChord, 0) + 4] & 0x20, 0x20) << "mean 16 points the stems down";
  EXPECT_EQ(s[OffsetOf(ScoreObjectKind::kChord, 1) + 4] & 0x20, 0x20);
  SetGroupStemDirection(s, length, OffsetOf(ScoreObjectKind::kChord, 2));
  EXPECT_EQ(s[OffsetOf(ScoreObjectKind::kChord, 2) + 4] & 0x20, 0);
  EXPECT_EQ(s[OffsetOf(ScoreObjectKind::kChord, 3) + 4] & 0x20, 0);
}

TEST_F(StaffRespellingTest, StemsAreKeptInABarOfTwoVoicesAndOnWholeNotes) {
  Build("clef:treble raw:0c,10,00,00,c0,14 raw:0c,10,00,00,40,14 q:10:v1& | w:20 |");
  const Bytes before = StreamBytes(1);
  uint8_t* s = g_ScoreDocument.staves[1].bytes;
  const int32_t length = g_ScoreDocument.staves[1].length;
  SetGroupStemDirection(s, length, OffsetOf(ScoreObjectKind::kChord, 0));
  SetGroupStemDirection(s, length, OffsetOf(ScoreObjectKind::kChord, 3));
  EXPECT_EQ(StreamBytes(1), before);
}

TEST_F(StaffRespellingTest, StaffStateAtReadsTheClefKeyAndOctaveInForce) {
  Build("clef:treble key:-3 q:10 | clef:bass8 key:+2 q:10 |");
  const StaffState first = StaffStateAt(1, OffsetOf(ScoreObjectKind::kChord, 0));
  EXPECT_EQ(first.keyNumber, -3);
  EXPECT_EQ(first.clefType, 1);
  const StaffState second = StaffStateAt(1, OffsetOf(ScoreObjectKind::kChord, 1));
  EXPECT_EQ(second.keyNumber, 2);
  EXPECT_EQ(second.clefType, 7);
  EXPECT_EQ(second.octaveCode, 1);
}

}  // namespace
}  // namespace score_test
