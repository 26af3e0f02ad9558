// The transposing walker over fixture staves: chord symbols, chord diagrams and TAB chords; and a
// whole fixture score transposed as the transpose dialog does it, up a major second and back.
#include "score/theory/chord_transposer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "score/score_globals.h"
#include "score/score_object.h"
#include "score/theory/guitar_grids.h"
#include "score/theory/transposition.h"
#include "score/walk/niff_writer_error.h"
#include "score_test_base.h"

namespace score_test {
namespace {

constexpr int kNoFrame = -1;

// A chord item (sub-kind 14) as a fixture word: the symbol root, type and bass, and with a frame
// (base fret, strings 1-6) the diagram too.
std::string ChordItem(int root, int type, int bass, std::vector<int> frame = {kNoFrame}) {
  std::vector<uint8_t> item = {0x77, 0x07, 0x00, 0x00, 0x07, 0, 0, 0, 0, 0};
  ChordText_SetSymbol(item.data(), true, root, type, bass);
  if (frame[0] != kNoFrame) {
    uint8_t f[7];
    for (int i = 0; i < 7; ++i) f[i] = static_cast<uint8_t>(frame[static_cast<size_t>(i)]);
    ChordText_SetFrets(item.data(), true, f);
  }
  std::string word = "raw:";
  for (size_t i = 0; i < item.size(); ++i) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02x", item[i]);
    word += (i ? "," : "") + std::string(hex);
  }
  return word;
}

class ChordTransposerTest : public ScoreTest {
 protected:
  // Runs the walker over staff stream `staff` as the dialog does.
  static void Walk(int staff, const CInterval& interval) {
    CTransposer transposer(interval);
    transposer.SetStaff(staff);
    transposer.Run(true);
  }
  // The chord item at `offset` of stream 1: root, type, bass.
  static std::vector<int> Symbol(int32_t offset) {
    const uint8_t* item = g_ScoreDocument.staves[1].bytes + offset;
    return {ChordText_GetRoot(item), ChordText_GetType(item), ChordText_GetBass(item)};
  }
};

TEST_F(ChordTransposerTest, ChordSymbolsMoveByTheIntervalAndAreRespelled) {
  struct Case {
    int root, type, bass;
    CInterval interval;
    int newRoot, newBass;
  } const cases[] = {
      {4, 18, 4, CInterval(1, -1), 6, 6},   // D#m7 up a minor second: Em7
      {8, 0, 8, CInterval(1, 0), 12, 12},   // F# up a major second: G#, re-spelled Ab
      {16, 7, 16, CInterval(1, -1), 0, 0},  // B6 up a semitone: C6
      {0, 20, 7, CInterval(-2, 1), 13, 3},  // Cmaj7/F down a minor third: Amaj7/D
      {9, 47, 9, CInterval(4, -1), 0, 0},   // Gbdim up a diminished fifth: Dbb, re-spelled C
  };
  for (const Case& c : cases) {
    ScoreFixture().Staff(u"Lead", "clef:treble " + ChordItem(c.root, c.type, c.bass) + " q:16 |").Apply();
    Walk(1, c.interval);
    EXPECT_EQ(Symbol(2), (std::vector<int>{c.newRoot, c.type, c.newBass})) << c.root << "/" << c.bass;
  }
}

TEST_F(ChordTransposerTest, UnpitchedStavesKeepTheirSymbolsAndDiagrams) {
  const std::string item = ChordItem(0, 0, 0, {0, 7, 3, 2, 0, 1, 0});
  for (const auto& [clef, lines] :
       {std::pair<std::string, int>{"clef:perc", 5}, {"clef:treble", 4}, {"", 5}}) {
    ScoreFixture().Staff(u"Lead", clef + " " + item + " q:16 |", lines).Apply();
    const std::vector<uint8_t> before = StreamBytes(1);
    Walk(1, CInterval(1, 0));
    EXPECT_EQ(StreamBytes(1), before) << clef << " on " << lines << " lines";
  }
}

TEST_F(ChordTransposerTest, AnInvalidChordKeyEndsTheWalkWithTheWalkersError) {
  ScoreFixture().Staff(u"Lead", "clef:treble " + ChordItem(20, 0, 20) + " q:16 |").Apply();
  EXPECT_THROW(Walk(1, CInterval(1, 0)), CNiffWriterError);
}

TEST_F(ChordTransposerTest, TabChordsAreRefingeredAndTheWalkGoesOnAfterAStreamChange) {
  // An E power chord (strings 0-2: 0, 2, 2) and a note on string 5, across a system end and a
  // page: the chord loses nothing, the walk reaches the chords behind the marks.
  ScoreFixture().TabStaff(u"Guitar", "clef:tab6 q:0/0,2/1,2/2 | / q:3/5 | // q:5/3 |").Apply();
  Walk(1, CInterval(1, 0));
  const StaffStream& s = g_ScoreDocument.staves[1];
  std::vector<std::vector<int>> pitches;
  ForEachScoreObject(s.bytes, static_cast<size_t>(s.length), 5, 0, [&](size_t, const uint8_t* o, int) {
    if (ScoreObjectKindOf(o[0]) != ScoreObjectKind::kChord) return true;
    CGuitarTabStaffChord g(6);
    g.ReadFromObject(o);
    std::vector<int> chord;
    for (int i = 0; i < 6; ++i) {
      if (g.played[static_cast<size_t>(i)]) chord.push_back(StringPitch(g, i));
    }
    pitches.push_back(chord);
    return true;
  });
  const std::vector<std::vector<int>> expected = {{2, 9, 14}, {29}, {22}};
  EXPECT_EQ(pitches, expected);
  EXPECT_TRUE(WalkScoreStream(s.bytes, static_cast<size_t>(s.length), 5, nullptr));
}

// The transpose dialog's road for one interval: ordinary staves re-spelled, then every staff
// walked.
void TransposeScore(bool down, int steps, int quality) {
  for (int staff = 1; staff < g_StaffCount; ++staff) {
    if (g_ScoreDocument.descriptors[staff].tabStaff == 0)
      TransposeStaffByInterval(down, true, staff - 1, steps, quality);
  }
  const CInterval interval = down ? CInterval(-steps, quality - 1) : CInterval(steps, 1 - quality);
  for (int staff = 1; staff < g_StaffCount; ++staff) {
    CTransposer transposer(interval);
    transposer.SetStaff(staff);
    transposer.Run(true);
  }
}

TEST_F(ChordTransposerTest, AFixtureScoreUpAMajorSecondAndBackGivesItsOriginalBytes) {
  const std::string melody = "clef:treble key:0 time:4/4 " + ChordItem(0, 0, 0, {0, 7, 3, 2, 0, 1, 0}) +
                             " q:10 q:11/2 " + ChordItem(10, 12, 16) + " q:12 q:10,12,14 | key:-1 " +
                             ChordItem(15, 20, 15) + " q:16:d q:13 " + ChordItem(3, 1, 3) + " q:12,15 |";
  const std::string tab = "clef:tab6 time:4/4 q:3/1,2/2,0/3,1/4,0/5 | q:0/0,2/1,2/2 |";
  ScoreFixture().Staff(u"Melody", melody).TabStaff(u"Guitar", tab).Apply();
  const std::vector<uint8_t> melodyBytes = StreamBytes(1);
  const std::vector<uint8_t> tabBytes = StreamBytes(2);

  TransposeScore(false, 1, 1);
  const std::string up = "clef:treble key:+2 time:4/4 " + ChordItem(3, 0, 3, {0, 7, 5, 4, 2, 3, 2}) +
                         " q:11 q:12/2 " + ChordItem(13, 12, 1) + " q:13 q:11,13,15 | key:+1 " +
                         ChordItem(0, 20, 0) + " q:17:d q:14 " + ChordItem(6, 1, 6) + " q:13,16 |";
  EXPECT_EQ(StreamBytes(1), StreamOf(up, 5));
  EXPECT_NE(StreamBytes(2), tabBytes);

  TransposeScore(true, 1, 1);
  EXPECT_EQ(StreamBytes(1), melodyBytes);
  EXPECT_EQ(StreamBytes(2), tabBytes);
}

}  // namespace
}  // namespace score_test
