// Look-ahead passes asked by a walker that wants details: beam groups, whether the next chord
// continues a beam, how many notes a tuplet covers and how long a slur lasts.
#include "score/walk/look_ahead.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/score_fixture.h"
#include "score/walk/score_walker.h"

namespace {

// Beamed eighths on position 16: a group start and a continuing chord.
const std::string kStart = "raw:0c,10,00,00,c0,10";
const std::string kBeamed = "raw:0c,10,00,00,40,10";

class DetailWalker : public CGPReader {
 public:
  std::vector<int> beamCounts;
  std::vector<bool> continues;
  std::vector<int> tupletNotes;
  std::vector<CBeatCounter> slurLengths;
  std::vector<CBeatCounter> nextNotes;

  void Walk() {
    Reset(TimeSigList());
    SetStaff(1);
    ReadItems();
  }
  bool WantsDetails() const override { return true; }
  void OnSystemEnd() override {}
  void OnPageStart() override {}
  void OnChordStart(const ChordRecord& chord) override {
    CGPReader::OnChordStart(chord);
    beamCounts.push_back(chord.beam.count);
    continues.push_back(CGPReaderNextBeam(*this).ContinuesBeam(chord.header.voice));
  }
  void OnTuplet(const TupletRecord& tuplet) override {
    tupletNotes.push_back(tuplet.noteCount);
    CGPReader::OnTuplet(tuplet);
  }
  void OnSlur(const SlurRecord& slur) override {
    slurLengths.push_back(slur.measured);
    nextNotes.push_back(CGPReaderNextNote(*this).Run());
  }
};

TEST(LookAhead, BeamGroups) {
  const std::string group = kStart + " " + kBeamed + " " + kBeamed + " " + kBeamed;
  score_test::ScoreFixture().Staff(u"Staff", group + " " + group + " | " + kBeamed + " e:16 | / //").Apply();
  DetailWalker walker;
  walker.Walk();
  // A group of four counts 4 from its start, even with a second group behind it; a group of
  // one chord is no beam.
  EXPECT_EQ(walker.beamCounts, (std::vector<int>{4, 3, 2, 0, 4, 3, 2, 0, 0, 0}));
  // The next chord continues the beam unless it starts a group or is not beamed; a bar line
  // between them does not matter.
  EXPECT_EQ(walker.continues,
            (std::vector<bool>{true, true, true, false, true, true, true, true, false, false}));
}

TEST(LookAhead, TupletNotesAndSlurLengths) {
  score_test::ScoreFixture()
      .Staff(u"Staff",
             "raw:06,20,00,03,0f e:16 e:16 e:16 raw:06,20,00,03,0f s:16 s:16 s:16 s:16 s:16 s:16 h:16 | "
             "raw:0e,40,00,00,00 e:18:g q:16 q:16 q:16 q:16 | / //")
      .Apply();
  DetailWalker walker;
  walker.Walk();
  EXPECT_EQ(walker.tupletNotes, (std::vector<int>{3, 6}));
  ASSERT_EQ(walker.slurLengths.size(), 1u);
  EXPECT_EQ(walker.slurLengths[0], CBeatCounter(1, 2));
  EXPECT_EQ(walker.nextNotes[0], CBeatCounter());  // the next chord is a grace chord
  EXPECT_EQ(walker.Beat().barNumber, 3);
}

}  // namespace
