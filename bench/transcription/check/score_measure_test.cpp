// The score column's measure: a small MusicXML score read back and compared with the notes
// written, as the benchmark compares every piece's score.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../score_column.h"

namespace melo_bench {
namespace {

// One piano part on two staves, 4/4 at 90 quarters a minute: C5 and E5 quarters then a G5 half on
// the upper staff, a C3 whole note on the lower.
constexpr const char* kPianoScore = R"(<?xml version="1.0" encoding="UTF-8"?>
<score-partwise version="2.0">
  <part-list><score-part id="P1"><part-name>Piano</part-name></score-part></part-list>
  <part id="P1">
    <measure number="1">
      <attributes><divisions>2</divisions><staves>2</staves>
        <clef number="1"><sign>G</sign><line>2</line></clef>
        <clef number="2"><sign>F</sign><line>4</line></clef></attributes>
      <direction><sound tempo="90"/></direction>
      <note><pitch><step>C</step><octave>5</octave></pitch><duration>2</duration><staff>1</staff></note>
      <note><pitch><step>E</step><octave>5</octave></pitch><duration>2</duration><staff>1</staff></note>
      <note><pitch><step>G</step><octave>5</octave></pitch><duration>4</duration><staff>1</staff></note>
      <backup><duration>8</duration></backup>
      <note><pitch><step>C</step><octave>3</octave></pitch><duration>8</duration><staff>2</staff></note>
    </measure>
  </part>
</score-partwise>
)";

std::vector<WrittenScoreNote> Truth() {
  return {{0.0, 1.0, 72, "G", 1}, {1.0, 1.0, 76, "G", 1}, {2.0, 2.0, 79, "G", 1}, {0.0, 4.0, 48, "F", 2}};
}

ScoreRead ReadScore() {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "melo-score-measure-test.xml";
  std::ofstream(path) << kPianoScore;
  ScoreRead read = ReadMusicXmlScore(path);
  std::filesystem::remove(path);
  return read;
}

TEST(ScoreMeasure, TheTruthAgainstItsOwnScoreScoresOne) {
  const ScoreRead read = ReadScore();
  ASSERT_EQ(read.notes.size(), 4u);
  EXPECT_DOUBLE_EQ(read.tempoQpm, 90.0);
  const WrittenComparison same = CompareWithWritten(Truth(), read.notes, 1.0);
  EXPECT_DOUBLE_EQ(same.onsetF, 1.0);
  EXPECT_DOUBLE_EQ(same.onsetDurationF, 1.0);
  EXPECT_EQ(same.staffed, 4);
  EXPECT_EQ(same.onWrittenStaff, 4);
  EXPECT_EQ(same.rightClefs, same.staves);
}

TEST(ScoreMeasure, HandMadeMismatches) {
  const ScoreRead read = ReadScore();
  struct Case {
    const char* what;
    std::vector<WrittenScoreNote> written;
    double onsetF, onsetDurationF;
    int staffed, onWrittenStaff;
  };
  const std::vector<WrittenScoreNote> t = Truth();
  const std::vector<Case> cases = {
      // The half note written as a quarter: its onset still matches, its length does not.
      {"a length off", {t[0], t[1], {2.0, 1.0, 79, "G", 1}, t[3]}, 1.0, 0.75, 4, 4},
      // E5 written a quarter later than the score has it, and a fifth note the score lacks.
      {"an onset off and a note missed",
       {t[0], {2.0, 1.0, 76, "G", 1}, t[2], t[3], {3.0, 1.0, 84, "G", 1}},
       2.0 * (3.0 / 4.0) * (3.0 / 5.0) / (3.0 / 4.0 + 3.0 / 5.0),
       2.0 * (3.0 / 4.0) * (3.0 / 5.0) / (3.0 / 4.0 + 3.0 / 5.0),
       3,
       3},
      // The bass written for the upper staff: the score has it on the lower.
      {"a note on the other staff", {t[0], t[1], t[2], {0.0, 4.0, 48, "F", 1}}, 1.0, 1.0, 4, 3},
      // Not written on two staves: no note counts for the staff share.
      {"one staff",
       {{0.0, 1.0, 72, "G", 0}, {1.0, 1.0, 76, "G", 0}, {2.0, 2.0, 79, "G", 0}, {0.0, 4.0, 48, "F", 0}},
       1.0,
       1.0,
       0,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const WrittenComparison got = CompareWithWritten(c.written, read.notes, 1.0);
    EXPECT_NEAR(got.onsetF, c.onsetF, 1e-9);
    EXPECT_NEAR(got.onsetDurationF, c.onsetDurationF, 1e-9);
    EXPECT_EQ(got.staffed, c.staffed);
    EXPECT_EQ(got.onWrittenStaff, c.onWrittenStaff);
  }
}

TEST(ScoreMeasure, HalfTempoScoreComparesAtItsFactor) {
  // The same score taken as written at half the tempo: every written quarter is two of the score's.
  const ScoreRead read = ReadScore();
  std::vector<WrittenScoreNote> doubled = Truth();
  for (WrittenScoreNote& note : doubled) note.onsetQuarters *= 2.0, note.durationQuarters *= 2.0;
  EXPECT_DOUBLE_EQ(CompareWithWritten(doubled, read.notes, 1.0).onsetF, 0.5);  // only the onsets at 0
  EXPECT_DOUBLE_EQ(CompareWithWritten(doubled, read.notes, 0.5).onsetDurationF, 1.0);
  EXPECT_DOUBLE_EQ(NearestTempoFactor(0.49, false), 0.5);
  EXPECT_DOUBLE_EQ(NearestTempoFactor(0.68, true), 2.0 / 3.0);  // 6/8's dotted quarter taken as the beat
}

}  // namespace
}  // namespace melo_bench
