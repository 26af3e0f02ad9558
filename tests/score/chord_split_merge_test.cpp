// Splitting a chord by its head selection and merging the chords of one time position, as the
// keypad's write-back does them, looked at through the exported MusicXML; the keypad's chord mark
// put before a chord and taken away again; a staff line moved to another staff by the instrument
// pop-up.
#include "score/staff/chord_split_merge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_test_base.h"
#include "exported_musicxml.h"
#include "score/files/score_undo.h"
#include "score/keypad/keypad_editing.h"
#include "score/staff/staff_instrument_change.h"

namespace score_test {
namespace {

class ChordSplitMergeTest : public CommandTest {
 protected:
  static std::string ReadText(const std::filesystem::path& path) {
    const std::vector<uint8_t> bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
  }
  // The notes of the part with their voices and chord marks: "C4 1 q", "+E4 2 q" (a chord
  // member), "rest 1 h".
  std::vector<std::string> Notes(const std::string& name) {
    const std::string xml = ExportValidMusicXml(File(name + ".xml"), File(name + ".log"));
    const std::string part = Between(xml, "<part id=\"P1\">", "</part>");
    std::vector<std::string> notes;
    size_t at = 0, end = 0;
    for (std::string note; !(note = Between(part, "<note", "</note>", at, &end)).empty(); at = end) {
      std::string line = note.find("<chord/>") != std::string::npos ? "+" : "";
      line += note.find("<rest") != std::string::npos
                  ? "rest"
                  : Between(note, "<step>", "</step>") + Between(note, "<octave>", "</octave>");
      line += " " + Between(note, "<voice>", "</voice>") + " " + Between(note, "<type>", "</type>");
      notes.push_back(line);
    }
    return notes;
  }
  // Puts each chord that carries the same-column flag into the column of the chord before it, as
  // the page drawing lays them out.
  static void LayOutColumns() {
    int previous = -1;
    for (int i = 0; i < g_ScorePageBoxes.count; ++i) {
      const std::vector<uint8_t> bytes = StreamBytes(g_ScorePageBoxes.boxes[i].staffSlot);
      const uint8_t* object = bytes.data() + g_ScorePageBoxes.boxes[i].offset;
      const bool chord = (object[0] & 7) == 4;
      if (!chord && !((object[0] & 0x8F) == 0x85)) continue;  // chords and plain rests
      const bool flagged = chord ? (object[1] & 1) != 0 : (object[0] & 0x80) != 0;
      if (flagged && previous >= 0) {
        std::copy(g_PageLayout.objectBoxes[previous], g_PageLayout.objectBoxes[previous] + 4,
                  g_PageLayout.objectBoxes[i]);
        g_ScorePageBoxes.boxes[i].left = g_ScorePageBoxes.boxes[previous].left;
        g_ScorePageBoxes.boxes[i].right = g_ScorePageBoxes.boxes[previous].right;
      } else {
        previous = i;
      }
    }
  }
  // The caret on `item` with only the heads `flags` selected, the keypad voice `voice`, and the
  // keypad's whole state applied with no button on (the chord keeps its duration).
  static void ApplyKeypad(int item, std::vector<uint8_t> flags, int voice) {
    CaretOn(item);
    std::fill(g_HeadFlags, g_HeadFlags + kHeadFlagCount, uint8_t{0});
    std::copy(flags.begin(), flags.end(), g_HeadFlags);
    g_ScoreEditor.keypadVoice = voice;
    g_ScoreEditor.snapshotOwed = true;
    ApplyKeypadToCaret(true, true, keypad::kWholeState, false);
  }
};

TEST_F(ChordSplitMergeTest, SelectedHeadsOfAChordGoToTheKeypadVoice) {
  Apply(ScoreFixture().Staff(u"One", "clef:treble time:4/4 q:10,12,14 r:h. | / //"));
  const std::vector<std::string> before = Notes("before");
  ASSERT_EQ(before,
            (std::vector<std::string>{"G4 1 quarter", "+E4 1 quarter", "+C4 1 quarter", "rest 1 half"}));
  // The middle head goes to voice 2; the outer heads stay in voice 1 as a chord of their own.
  ApplyKeypad(2, {0, 1, 0}, 1);
  ExpectStreamsWalk("split");
  EXPECT_EQ(Notes("split"),
            (std::vector<std::string>{"E4 2 quarter", "G4 1 quarter", "+C4 1 quarter", "rest 1 half"}));
  // The two voices start together.
  EXPECT_EQ(
      Between(Between(ReadText(File("split.xml")), "<backup>", "</backup>"), "<duration>", "</duration>"),
      "1");
  // The caret stays on the chord of the selected head, one undo step brings the chord back.
  ASSERT_EQ(g_ScoreEditor.editBuffer[0] >> 3, 1);
  EXPECT_EQ(g_ScoreEditor.editBuffer[5] & 0x1F, 12);
  ASSERT_TRUE(UndoScoreEdit());
  EXPECT_EQ(Notes("undone"), before);
  // With no head selected the whole chord takes the voice.
  LayOutPage();
  ApplyKeypad(2, {}, 1);
  EXPECT_EQ(Notes("whole"), (std::vector<std::string>{"G4 2 quarter", "+E4 2 quarter", "+C4 2 quarter",
                                                      "rest 1 half", "rest 1 quarter"}));
}

TEST_F(ChordSplitMergeTest, AgreeingChordsOfOneTimePositionBecomeOne) {
  struct Case {
    const char* name;
    const char* staff;
    int caret;
    std::vector<std::string> notes;
  };
  const Case cases[] = {
      {"two chords of one voice", "q:14 q:10:& r:h.", 2, {"G4 1 quarter", "+C4 1 quarter", "rest 1 half"}},
      {"the caret is the later chord",
       "q:14 q:10:& r:h.",
       3,
       {"G4 1 quarter", "+C4 1 quarter", "rest 1 half"}},
      {"three chords, a symbol between",
       "q:14 slur q:10:& q:12:& r:h.",
       2,
       {"G4 1 quarter", "+E4 1 quarter", "+C4 1 quarter", "rest 1 half"}},
      {"a rest of the column between",
       "q:14 raw:D5,00 q:10:& r:h",
       2,
       {"G4 1 quarter", "+C4 1 quarter", "rest 1 quarter", "rest 1 half"}},
      {"another voice stays apart", "q:14 q:10:v1& r:h.", 2, {}},
      {"another duration stays apart", "h:14 q:10:& r:h", 2, {}},
      {"the next time position stays apart", "q:14 q:10 r:h.", 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Apply(ScoreFixture().Staff(u"One", std::string("clef:treble time:4/4 ") + c.staff + " | / //"));
    LayOutColumns();
    const std::vector<std::string> before = Notes("before");
    CaretOn(c.caret);
    std::fill(g_HeadFlags, g_HeadFlags + kHeadFlagCount, uint8_t{1});
    const int voice = (g_ScoreEditor.editBuffer[4] >> 3) & 3;
    ApplyKeypad(c.caret, std::vector<uint8_t>(31, 1), voice);
    ExpectStreamsWalk(c.name);
    EXPECT_EQ(Notes("after"), c.notes.empty() ? before : c.notes);
    if (!c.notes.empty()) {
      // The caret is the merged chord.
      ASSERT_EQ(g_ScoreEditor.editBuffer[0] & 7, 4);
      const auto heads = std::count_if(c.notes.begin(), c.notes.end(),
                                       [](const std::string& n) { return n.rfind("rest", 0) != 0; });
      EXPECT_EQ(g_ScoreEditor.editBuffer[0] >> 3, heads);
    }
  }
}

TEST_F(ChordSplitMergeTest, ChordMarkButtonPutsTheMarkBeforeTheChordAndTakesItAway) {
  Apply(ScoreFixture().Staff(u"One", "clef:treble time:4/4 q:14 q:16 h:18 | / //"));
  g_KeypadState.highlights[keypad::kChordMark] = 1;
  CaretOn(3);
  ApplyKeypadToCaret(true, false, keypad::kChordMark, true);
  EXPECT_STAFF(1, "clef:treble time:4/4 q:14 tie q:16 h:18 | / //");
  EXPECT_EQ(g_ScoreCaretState.caret, 4) << "the caret stays on the chord";
  ExpectStreamsWalk("mark put");
  LayOutPage();
  CaretOn(4);
  ApplyKeypadToCaret(true, false, keypad::kChordMark, true);
  EXPECT_STAFF(1, "clef:treble time:4/4 q:14 q:16 h:18 | / //");
  EXPECT_EQ(g_ScoreCaretState.caret, 3);
  // A mark of another voice is not this chord's: a mark of its own goes in.
  Apply(ScoreFixture().Staff(u"One", "clef:treble time:4/4 q:14 raw:96,01,40,40,0A q:16 h:18 | / //"));
  CaretOn(4);
  ApplyKeypadToCaret(true, false, keypad::kChordMark, true);
  EXPECT_STAFF(1, "clef:treble time:4/4 q:14 raw:96,01,40,40,0A tie q:16 h:18 | / //");
}

TEST_F(ChordSplitMergeTest, InstrumentPopUpMovesTheCurrentLineToTheChosenStaff) {
  Apply(ScoreFixture()
            .Staff(u"One", "clef:treble q:14 q:16 / q:18 / //")
            .Staff(u"Two", "clef:treble q:20 / q:22 / //")
            .Staff(u"Three", "/ / //"));
  ResetScoreUndo();
  g_ScoreEditor.currentLine = 1;  // staff Two's line of the first system
  ChangeStaffInstrument(2, -1);   // the menu's third item: staff 3
  EXPECT_STAFF(2, "/ q:22 / //");
  EXPECT_STAFF(3, "clef:treble q:20 / / //");
  EXPECT_FALSE(g_ScoreUndoUpToDate);
  ExpectStreamsWalk("line moved");
  ASSERT_TRUE(UndoScoreEdit());
  EXPECT_STAFF(2, "clef:treble q:20 / q:22 / //");
  EXPECT_STAFF(3, "/ / //");
  // Items outside the staves and no current line change nothing.
  LayOutPage();
  const int undo = g_ScoreUndoCount;
  for (int item : {-1, 3}) ChangeStaffInstrument(item, -1);
  g_ScoreEditor.currentLine = -1;
  ChangeStaffInstrument(0, -1);
  EXPECT_EQ(g_ScoreUndoCount, undo);
  EXPECT_STAFF(2, "clef:treble q:20 / q:22 / //");
}

}  // namespace
}  // namespace score_test
