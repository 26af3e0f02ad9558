// The Create menu's commands on a laid-out fixture score: each command with the caret on a note,
// clef, key, time signature or bar line writes or attaches its object (checked byte for byte in
// both staves), every stream still walks, and the score exports to MusicXML that shows the object
// and that the MusicXML 2.0 DTD accepts. Then the bytes of each command's object, the refusals,
// the replacement of every selected clef with one undo step, the tuplet nesting rules, the
// brackets' apply-to-all, the clef dialog's row of the caret clef and a page text's placing.
#include "score/commands/score_create_commands.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "editor_test_base.h"
#include "export/musicxml_export.h"
#include "platform/hooks.h"
#include "platform/platform_globals.h"
#include "score/commands/note_placing.h"
#include "score/files/score_undo.h"
#include "score/objects/object_templates.h"
#include "score/pointer/placement_mode.h"
#include "score/score_globals.h"

namespace score_test {
namespace {

namespace fs = std::filesystem;

// Items 0-2 the clef, key and time; 3-6 the first bar's quarters; 7 its bar line; 8-11 the
// second bar's quarters; 12 the final bar line.
const std::string kStaff = "clef:treble key:0 time:4/4 q:12 q:14 q:16 q:18 | q:20 q:22 q:24 q:26 |] / //";

class ScoreCreateTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    InitObjectTemplates();
  }
  void Start(const std::string& one, const std::string& two = kStaff) {
    Apply(ScoreFixture().Staff(u"One", one).Staff(u"Two", two));
    ResetScoreUndo();
  }
  // The exported MusicXML; checked against the MusicXML 2.0 DTD when the DTD and xmllint are here.
  std::string ExportedXml(const std::string& name) {
    const std::string path = File(name + ".xml").string();
    EXPECT_TRUE(ExportMusicXml(std::u16string(path.begin(), path.end()).c_str())) << name;
    const fs::path dtd = fs::path(MELO_SOURCE_DIR).parent_path() / "shared" / "musicxml-2.0" / "partwise.dtd";
    if (fs::exists(dtd) && std::system("command -v xmllint > /dev/null 2>&1") == 0) {
      const std::string command = "xmllint --noout --nonet --dtdvalid '" + dtd.string() + "' '" + path +
                                  "' > '" + File(name + ".log").string() + "' 2>&1";
      EXPECT_EQ(std::system(command.c_str()), 0) << name << ": not valid MusicXML 2.0";
    }
    const std::vector<uint8_t> bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
  }
  static std::vector<uint8_t> TemplateBytes(int kind, int n) {
    return std::vector<uint8_t>(g_ScoreEditor.templates[kind], g_ScoreEditor.templates[kind] + n);
  }
};

enum class Place { kBefore, kAfter, kOver };

struct CommandCase {
  const char* name;
  int caret;
  std::function<void()> command;
  Place place;
  const char* word;      // the object written, as a fixture word
  bool allStaves;        // bar lines and time signatures go into every staff
  const char* exported;  // what the MusicXML shows of it
};

TEST_F(ScoreCreateTest, EachCommandWritesItsObjectAtTheCaretAndTheScoreExports) {
  const CommandCase cases[] = {
      {"clef change", 0, [] { CreateClef(3); }, Place::kOver, "clef:bass", false, "<sign>F</sign>"},
      {"key change", 1, [] { CreateKeySignature(4); }, Place::kOver, "key:-3", false, "<fifths>-3</fifths>"},
      {"time signature", 2, [] { CreateTimeSignature(2, 6, false, false); }, Place::kOver, "time:2/2", true,
       "<beat-type>2</beat-type>"},
      {"double bar line", 7, [] { CreateBarline(1); }, Place::kOver, "||", true, "light-light"},
      {"lyric", 8, [] { CreateTextObject(3); }, Place::kAfter,
       "raw:0f,0e,00,00,87,4c,00,79,00,72,00,69,00,63,00,73,00", false, "<lyric"},
      {"expression", 8, [] { CreateTextObject(0); }, Place::kAfter,
       "raw:af,16,00,00,87,45,00,78,00,70,00,72,00,65,00,73,00,73,00,69,00,6f,00,6e,00", false, "Expression"},
      {"chord symbol", 8, [] { CreateChordSymbol(); }, Place::kAfter, "raw:77,07,00,00,07,02,00,00,00,00",
       false, "<harmony"},
      {"crescendo", 3, [] { CreateLine(0); }, Place::kBefore, "raw:97,07,00,00,00,05,1e,00,05,01", false,
       "crescendo"},
      // A slur above from the caret quarter to the next quarter of its voice: span 32.
      {"slur", 3, [] { CreateLine(2); }, Place::kBefore, "raw:8e,20,00,40,88", false, "<slur"},
      {"repeat ending", 8, [] { CreateLine(4); }, Place::kBefore, "raw:67,07,00,00,05,01,31,00,2e,00", false,
       "<ending"},
      // A triplet (3 in the time of 2) on a quarter: covers 96, takes 64, one note 32 (byte 4 = 31).
      {"tuplet", 3, [] { CreateTuplet(3, 2, false); }, Place::kBefore, "raw:86,40,00,03,1f", false,
       "<time-modification>"},
      {"trill", 3, [] { ApplySymbolDialog(211); }, Place::kBefore, "raw:e6,20,00,00,00", false,
       "<trill-mark"},
      {"segno text", 8, [] { ApplySymbolDialog(225); }, Place::kAfter,
       "raw:57,1a,00,00,07,44,00,2e,00,53,00,2e,00,20,00,61,00,6c,00,20,00,63,00,6f,00,64,00,61,00", false,
       "<segno"},
      {"fingering", 3, [] { CreateFingering(); }, Place::kBefore, "raw:7f,05,00,01,00,00,00,00", false, ""},
  };
  for (const CommandCase& c : cases) {
    Start(kStaff);
    CaretOn(c.caret);
    c.command();
    std::vector<std::string> words = Words(kStaff);
    if (c.place == Place::kOver) words[c.caret] = c.word;
    if (c.place == Place::kBefore) words.insert(words.begin() + c.caret, c.word);
    if (c.place == Place::kAfter) words.insert(words.begin() + c.caret + 1, c.word);
    EXPECT_EQ(DescribeStream(StreamBytes(1)), DescribeStream(StreamOf(Join(words), 5))) << c.name;
    EXPECT_EQ(StreamBytes(1), StreamOf(Join(words), 5)) << c.name;
    EXPECT_EQ(StreamBytes(2), StreamOf(c.allStaves ? Join(words) : kStaff, 5)) << c.name;
    EXPECT_FALSE(g_PlacementMode) << c.name;
    EXPECT_EQ(g_ScoreUndoCount, 1) << c.name << ": one undo step";
    ExpectStreamsWalk(c.name);
    const std::string xml = ExportedXml(c.name);
    EXPECT_NE(xml.find(c.exported), std::string::npos) << c.name << ": " << c.exported;
  }
}

// A text placed on a note opens its dialog (text 0, chord diagram 1, fingering 2); lines and
// symbols open none, and a version-2 score takes the hairpin's fields one byte earlier.
TEST_F(ScoreCreateTest, APlacedTextOpensItsDialogAndAnOldScoreTakesItsOwnForm) {
  static std::vector<int32_t> opened;
  struct Case {
    const char* name;
    int caret;
    std::function<void()> command;
    std::vector<int32_t> dialogs;
  };
  const Case cases[] = {
      {"lyric", 8, [] { CreateTextObject(3); }, {0}},
      {"chord diagram", 8, [] { CreateChordDiagram(); }, {1}},
      {"fingering", 3, [] { CreateFingering(); }, {2}},
      {"repeat ending", 3, [] { CreateLine(4); }, {0}},
      {"coda text", 3, [] { ApplySymbolDialog(224); }, {0}},
      {"crescendo", 3, [] { CreateLine(0); }, {}},
      {"slur", 3, [] { CreateLine(2); }, {}},
      {"pedal", 3, [] { ApplySymbolDialog(208); }, {}},
  };
  for (const Case& c : cases) {
    Start(kStaff);
    g_Hooks.openScoreObjectDialog = [](int32_t which) {
      opened.push_back(which);
      return -1;
    };
    opened.clear();
    CaretOn(c.caret);
    c.command();
    EXPECT_EQ(opened, c.dialogs) << c.name;
  }
  Apply(ScoreFixture().Version(2).Staff(u"One", kStaff));
  ResetScoreUndo();
  CaretOn(3);
  CreateLine(1);
  std::vector<std::string> words = Words(kStaff);
  words.insert(words.begin() + 3, "raw:9f,07,00,00,05,1e,00,05,01");
  EXPECT_STAFF(1, Join(words));
  ExpectStreamsWalk("version-2 diminuendo");
}

// Without a caret each command builds its object and waits for the placing click; a table index
// outside its table places the object built before.
TEST_F(ScoreCreateTest, WithoutACaretTheBuiltObjectWaitsForThePlacingClick) {
  struct Case {
    const char* name;
    std::function<void()> command;
    int kind;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"seven flats", [] { CreateKeySignature(0); }, 2, {0x72}},
      {"no accidentals", [] { CreateKeySignature(7); }, 2, {0x02}},
      {"one sharp", [] { CreateKeySignature(8); }, 2, {0x1A}},
      {"seven sharps", [] { CreateKeySignature(14); }, 2, {0x7A}},
      {"key index past the table", [] { CreateKeySignature(14), CreateKeySignature(15); }, 2, {0x7A}},
      {"bar rest of 20 bars in voice 1",
       [] { g_ScoreEditor.keypadVoice = 1, CreateBarRest(20); },
       5,
       {0x4D, 0x41}},
      {"end repeat", [] { CreateBarline(5); }, 0, {0x18}},
      {"bar line past the table", [] { CreateBarline(6), CreateBarline(7); }, 0, {0x20}},
      {"tenor clef an octave down", [] { CreateClef(10); }, 1, {0x29, 0x01}},
      {"clef row past the table", [] { CreateClef(10), CreateClef(17); }, 1, {0x29, 0x01}},
      {"cut time shown hidden", [] { CreateTimeSignature(2, 6, true, true); }, 3, {0x13, 0x2E}},
      {"tuplet dialog 3", [] { ApplyTupletDialog(3, 0, false); }, 6, {0x86, 0x00, 0x00, 0x03, 0x00}},
      {"tuplet dialog 3:2 bracket", [] { ApplyTupletDialog(3, 2, true); }, 6, {0x86, 0x00, 0x00, 0x83, 0x02}},
      {"diminuendo", [] { CreateLine(1); }, 7, {0x9F, 0x07, 0x00, 0x00, 0x00, 0x14, 0x28, 0x00, 0x14, 0x0A}},
      {"slur below", [] { CreateLine(3); }, 6, {0x8E, 0x00, 0x00, 0x40, 0x08}},
      {"pedal up", [] { ApplySymbolDialog(209); }, 6, {0xD6, 0x00, 0x00, 0x01, 0x00}},
      {"rehearsal mark", [] { CreateTextObject(256); }, 7, {0x27, 0x1E, 0x00, 0x00, 0x05, 'R', 0}},
      {"composer", [] { CreatePageText(7); }, 7, {0x37, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 'C', 0}},
  };
  for (const Case& c : cases) {
    Start(kStaff);
    const std::vector<uint8_t> before = StreamBytes(1);
    c.command();
    EXPECT_EQ(TemplateBytes(c.kind, static_cast<int>(c.bytes.size())), c.bytes) << c.name;
    EXPECT_EQ(g_ScoreEditor.editBuffer, g_ScoreEditor.templates[c.kind]) << c.name;
    EXPECT_TRUE(g_PlacementMode) << c.name;
    EXPECT_EQ(StreamBytes(1), before) << c.name;
    ResetPlacementModeForTests();
  }
}

TEST_F(ScoreCreateTest, RefusedCommandsWriteNothingAndTellWhyWhenTheyShould) {
  struct Case {
    const char* name;
    int caret;
    std::function<void()> command;
    const char* message;  // "" when nothing is said
    bool placing;
  };
  // Item 1 a quarter, item 2 a triplet of eighths (span 48) over items 3-5; item 9 a bar line,
  // item 10 a rest, item 12 the last chord.
  const std::string staff =
      "clef:treble q:10 raw:86,30,00,03,0f e:12 e:14 e:16 q:18 q:20 h:22 | r:q h:22 q:24 |] / //";
  const Case cases[] = {
      {"a bar line does not replace a note", 4, [] { CreateBarline(0); }, "", true},
      {"a tuplet inside a tuplet", 4, [] { CreateTuplet(3, 2, false); }, "ER_nesttupl", false},
      {"a tuplet over the start of another", 1, [] { CreateTuplet(2, 0, false); }, "ER_nestbadf", false},
      {"a slur on the last chord of its voice", 12, [] { CreateLine(2); }, "", false},
      {"a hairpin on a rest", 10, [] { CreateLine(0); }, "", false},
      {"a text on a bar line", 9, [] { CreateTextObject(0); }, "", false},
      {"a tuplet count of 1", 6, [] { CreateTuplet(1, 0, false); }, "", false},
      {"a negative key index", 6, [] { CreateKeySignature(-1); }, "", false},
  };
  for (const Case& c : cases) {
    Start(staff);
    const std::vector<uint8_t> before = StreamBytes(1);
    const int32_t reports = g_ScoreDiagnostics.reportCount;
    CaretOn(c.caret);
    c.command();
    EXPECT_EQ(DescribeStream(StreamBytes(1)), DescribeStream(before)) << c.name;
    EXPECT_EQ(g_ScoreUndoCount, 0) << c.name;
    EXPECT_EQ(g_PlacementMode, c.placing) << c.name;
    if (*c.message != '\0') {
      EXPECT_EQ(g_ScoreDiagnostics.reportCount, reports + 1) << c.name;
      EXPECT_STREQ(g_ScoreDiagnostics.lastKey, c.message) << c.name;
    } else {
      EXPECT_EQ(g_ScoreDiagnostics.reportCount, reports) << c.name;
    }
    ResetPlacementModeForTests();
  }
  Start(kStaff);
  g_ScoreCaretState.caret = -1;
  ApplyTupletDialog(1, 0, false);
  EXPECT_STREQ(g_ScoreDiagnostics.lastKey, "ER_badtupl");
  EXPECT_FALSE(g_PlacementMode);
}

TEST_F(ScoreCreateTest, AClefReplacesEverySelectedClefWithOneUndoStep) {
  Start("clef:treble q:12 clef:alto q:14 clef:tenor q:16 | q:20 / //");
  CaretOn(0);
  ScoreCaretState& c = g_ScoreCaretState;
  c.selection[0] = 0, c.selection[1] = 2, c.selection[2] = 4, c.selection[3] = 3;  // the note stays
  c.selectionCount = 4;
  CreateClef(3);
  EXPECT_STAFF(1, "clef:bass q:12 clef:bass q:14 clef:bass q:16 | q:20 / //");
  EXPECT_EQ(g_ScoreUndoCount, 1);
  EXPECT_EQ(c.selectionCount, 4);
  EXPECT_FALSE(g_NewObjectReplacing);
  ExpectStreamsWalk("three clefs");
  ASSERT_TRUE(UndoScoreEdit());
  EXPECT_STAFF(1, "clef:treble q:12 clef:alto q:14 clef:tenor q:16 | q:20 / //");
}

TEST_F(ScoreCreateTest, ASlurOverASelectionSpansTheChordsUpToTheLastSelected) {
  Start("clef:treble q:12 e:14 q:16:v1 h:18 q:20 | q:22 / //");
  CaretOn(1);
  ScoreCaretState& c = g_ScoreCaretState;
  c.selection[0] = 1, c.selection[1] = 2, c.selection[2] = 3, c.selection[3] = 4;
  c.selectionCount = 4;
  CreateLine(3);
  // The eighth and the half of voice 0 (16 + 64); the voice-1 quarter is passed.
  EXPECT_STAFF(1, "clef:treble raw:8e,50,00,40,08 q:12 e:14 q:16:v1 h:18 q:20 | q:22 / //");
  EXPECT_EQ(c.selectionCount, 0);
  ExpectStreamsWalk("slur over a selection");
}

// The tuplet dialog over a selection of three eighths: the first takes the triplet (3 in the time
// of 2: value 32, one note 16), the two inside it are passed without a message; one undo step.
TEST_F(ScoreCreateTest, TheTupletDialogOverASelectionPutsATupletOnEachNoteThatCanTakeOne) {
  Start("clef:treble e:12 e:14 e:16 q:18 h:20 | q:22 / //");
  CaretOn(1);
  ScoreCaretState& c = g_ScoreCaretState;
  c.selection[0] = 1, c.selection[1] = 2, c.selection[2] = 3;
  c.selectionCount = 3;
  const int32_t reports = g_ScoreDiagnostics.reportCount;
  ApplyTupletDialog(3, 2, true);
  EXPECT_STAFF(1, "clef:treble raw:86,20,00,83,0f e:12 e:14 e:16 q:18 h:20 | q:22 / //");
  EXPECT_EQ(g_ScoreDiagnostics.reportCount, reports);
  EXPECT_EQ(g_ScoreUndoCount, 1);
  EXPECT_EQ(c.caret, -1);
  EXPECT_EQ(g_ScoreSaved, 0);
  ExpectStreamsWalk("tuplets over a selection");
}

TEST_F(ScoreCreateTest, TheTupletRulesFollowTheVoiceTheSpanAndTheBar) {
  // Item 1 a triplet of eighths in voice 0 (span 3 x 16), items 2-4 its eighths, item 5 a quarter
  // of voice 1, item 6 an eighth of voice 2 (every voice), item 8 the bar line.
  Start(
      "clef:treble raw:86,30,00,03,0f e:12 e:14 e:16 q:18:v1 e:20:v2 q:22 | q:24 raw:86,30,40,03,0f e:26:v1 "
      "/ //");
  struct Case {
    int index, voice;
    bool inside;
  };
  const Case inside[] = {{2, 0, true},  {3, 0, true},  {4, 0, true},  {5, 0, false}, {7, 0, false},
                         {3, 1, false}, {9, 0, false}, {11, 1, true}, {11, 0, false}};
  for (const Case& c : inside)
    EXPECT_EQ(IsInsideTuplet(c.index, c.voice), c.inside) << c.index << " v" << c.voice;
  struct Within {
    int index, voice;
    int32_t span;
    bool starts;
  };
  const Within within[] = {{0, 0, 48, true}, {2, 0, 48, false}, {5, 0, 100, false},
                           {9, 1, 32, true}, {9, 1, 0, false},  {9, 0, 64, false}};
  for (const Within& c : within)
    EXPECT_EQ(TupletStartsWithin(c.index, c.voice, c.span), c.starts)
        << c.index << " v" << c.voice << " " << c.span;
}

TEST_F(ScoreCreateTest, ApplyToAllSetsAndClearsOnlyTheTupletBrackets) {
  const std::string one = "clef:treble raw:86,30,00,03,0f e:12 e:14 e:16 slur q:18 | q:20 / //";
  const std::string two = "clef:bass raw:86,30,00,83,0f e:12 e:14 e:16 tie q:18 | q:20 / //";
  Start(one, two);
  g_ScoreSaved = 1;
  SetAllTupletBrackets(true);
  EXPECT_STAFF(1, "clef:treble raw:86,30,00,83,0f e:12 e:14 e:16 slur q:18 | q:20 / //");
  EXPECT_STAFF(2, two);
  EXPECT_EQ(g_ScoreSaved, 0) << "the changed score is unsaved";
  SetAllTupletBrackets(false);
  EXPECT_STAFF(1, one);
  EXPECT_STAFF(2, "clef:bass raw:86,30,00,03,0f e:12 e:14 e:16 tie q:18 | q:20 / //");
  EXPECT_EQ(g_ScoreUndoCount, 0);
}

TEST_F(ScoreCreateTest, TheClefDialogOpensOnTheRowOfTheCaretClef) {
  Start("clef:treble q:12 clef:bass q:14 clef:treble8 q:16 raw:09,03 q:18 raw:01,00 q:20 raw:59,00 | / //");
  struct Case {
    int caret;
    int32_t row;
  };
  const Case cases[] = {{0, 0}, {2, 3}, {4, 6}, {6, 0}, {8, 7}, {10, 0}, {1, 99}, {-1, 99}};
  for (const Case& c : cases) {
    if (c.caret >= 0) {
      CaretOn(c.caret);
    } else {
      g_ScoreCaretState.caret = -1;
    }
    int32_t row = 99;
    GetSelectedClefRow(&row);
    EXPECT_EQ(row, c.row) << "caret " << c.caret;
  }
}

TEST_F(ScoreCreateTest, ARepeatEndingKeepsItsTextInTheFormOfTheStreamVersion) {
  for (int version : {2, 5}) {
    Apply(ScoreFixture().Version(version).Staff(u"One", kStaff));
    CreateLine(4);
    const std::vector<uint8_t> expected =
        version < 3 ? std::vector<uint8_t>{0x67, 0x05, 0x00, 0x1E, 0x01, '1', '.'}
                    : std::vector<uint8_t>{0x67, 0x07, 0x00, 0x00, 0x1E, 0x01, '1', 0, '.', 0};
    EXPECT_EQ(TemplateBytes(7, static_cast<int>(expected.size())), expected) << "version " << version;
    EXPECT_EQ(ScoreObjectLength(g_ScoreEditor.templates[7]), static_cast<int>(expected.size()));
    ResetPlacementModeForTests();
  }
}

TEST_F(ScoreCreateTest, APageTextIsPlacedAtTheClickedPointInTheBaseStaff) {
  Start(kStaff);
  g_ScoreDocument.staffHeight = 48;  // u = 1/2: the position words are x and y
  CreatePageText(5);
  EXPECT_TRUE(g_PlacementMode);
  const std::vector<uint8_t> base = StreamBytes(0);
  PlacePageText(g_ScoreEditor.templates[7], 600, 260);
  const std::vector<uint8_t> title = {0x2F, 0x0E, 0x00, 0x58, 0x02, 0x04, 0x01, 'T', 0,
                                      'i',  0,    't',  0,    'l',  0,    'e',  0};
  std::vector<uint8_t> expected = base;
  expected.insert(expected.end() - 2, title.begin(), title.end());
  EXPECT_EQ(StreamBytes(0), expected);
  EXPECT_EQ(g_ScoreUndoCount, 1);
  ExpectStreamsWalk("page text");
  // With a caret nothing is placed.
  PlacePageText(g_ScoreEditor.templates[7], 10, 10);
  EXPECT_EQ(StreamBytes(0), expected);
}

}  // namespace
}  // namespace score_test
