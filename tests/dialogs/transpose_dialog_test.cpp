// The transpose sheet: the interval its choices build, the scope it offers and preselects for the
// score and for the tracks, the score's staves transposed up a major second (notes and keys), and
// the song's tracks transposed for real (only the selected ones, one undo step for all, the key
// box disabled and its remembered state kept).
#include "dialogs/transpose_dialog.h"

#include <vector>

#include "common/score_fixture.h"
#include "editing/note_edit_fixture.h"
#include "editing/undo_commands.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score_dialog_fixture.h"
#include "song/song_globals.h"

namespace {

using namespace dialogs_test;  // NOLINT(google-build-using-namespace)

TEST(TransposeInterval, ChoicesBuildTheInterval) {
  struct Case {
    bool down;
    int diatonic, chromatic, steps, alteration;
  };
  const std::vector<Case> cases = {
      {false, 1, 1, 1, 0},  {true, 4, 1, -4, 0}, {false, 4, 0, 4, 1},
      {false, 2, 2, 2, -1}, {true, 2, 2, -2, 1}, {true, 7, 0, -7, -1},
  };
  for (const Case& c : cases) {
    int steps = 99;
    int alteration = 99;
    TransposeInterval(c.down, c.diatonic, c.chromatic, &steps, &alteration);
    EXPECT_EQ(steps, c.steps) << c.down << c.diatonic << c.chromatic;
    EXPECT_EQ(alteration, c.alteration) << c.down << c.diatonic << c.chromatic;
  }
}

using TransposeScoreTest = ScoreDialogTest;

std::vector<uint8_t> Stream(int slot) {
  const StaffStream& stream = g_ScoreDocument.staves[slot];
  return {stream.bytes, stream.bytes + stream.length};
}

constexpr const char* kMelody =
    "clef:treble key:0 time:4/4 q:10 q:11/2 q:12 q:10,12,14 | key:+2 q:16:d q:13 |";

TEST_F(TransposeScoreTest, TheScoreUpAMajorSecondWithItsKeys) {
  score_test::ScoreFixture().Staff(u"Melody", kMelody).Staff(u"", "clef:treble key:0 q:10 |").Apply();
  Answer({"cancel"});
  OpenTransposeDialog();
  const host::ui::DialogRecord opened = Last();
  const host::ui::DialogField* scope = opened.form.Find("instrument");
  EXPECT_EQ(scope->rows, (std::vector<std::string>{"Whole Score", "Melody", "Staff 2"}));
  EXPECT_EQ(scope->value, "1");  // no caret object: the first staff
  EXPECT_EQ(Shown("diatonic"), "7");
  EXPECT_EQ(Shown("chromatic"), "1");
  EXPECT_TRUE(Last().form.Find("keySigs")->enabled);

  Answer({"instrument=0 diatonic=Second chromatic=\"Major or perfect\" direction=Up ok"});
  OpenTransposeDialog();
  EXPECT_EQ(Stream(1), score_test::StreamOf("clef:treble key:+2 time:4/4 q:11 q:12/2 q:13 q:11,13,15 | "
                                            "key:+4 q:17:d q:14 |",
                                            5));
  EXPECT_EQ(Stream(2), score_test::StreamOf("clef:treble key:+2 q:11 |", 5));
  // The choices are remembered; down again from the second staff alone restores it only.
  Answer({"instrument=2 direction=Down ok"});
  OpenTransposeDialog();
  EXPECT_EQ(Stream(2), score_test::StreamOf("clef:treble key:0 q:10 |", 5));
  EXPECT_NE(Stream(1), score_test::StreamOf(kMelody, 5));
  EXPECT_EQ(TransposeDiatonic, 1);
  EXPECT_EQ(TransposeDown, 1);
}

class TransposeTracksTest : public editing_test::NoteEditTest {
 protected:
  void SetUp() override {
    NoteEditTest::SetUp();
    AddAnalysedNote(0.5f, 40, 60.0f);
    AddAnalysedNote(1.0f, 40, 64.0f);
    AddAnalysedNote(1.5f, 40, 67.0f);
    TransposeTrackMode = 1;
  }
  static std::vector<float> Pitches() {
    std::vector<float> pitches;
    const TLNoteList& list = g_TLTracks[0].lists[0];
    for (uint32_t n = 0; n < list.count; ++n) pitches.push_back(list.notes[n].parts[0].pitch);
    return pitches;
  }
  static void ExpectPitches(const std::vector<float>& expected) {
    const std::vector<float> pitches = Pitches();
    ASSERT_EQ(pitches.size(), expected.size());
    for (std::size_t n = 0; n < expected.size(); ++n) EXPECT_NEAR(pitches[n], expected[n], 1e-3) << n;
  }
};

TEST_F(TransposeTracksTest, TheTracksNotesMoveByTheIntervalInOneUndoStep) {
  struct Case {
    std::string answer;
    std::vector<float> pitches;
  };
  const std::vector<Case> cases = {
      {"diatonic=Second chromatic=1 direction=Up ok", {62, 66, 69}},    // major second
      {"diatonic=Third chromatic=2 direction=Down ok", {57, 61, 64}},   // minor third down
      {"diatonic=Fifth chromatic=1 direction=Up ok", {67, 71, 74}},     // perfect fifth
      {"diatonic=Fourth chromatic=0 direction=Up ok", {66, 70, 73}},    // augmented fourth
      {"diatonic=Octave chromatic=1 direction=Down ok", {48, 52, 55}},  // octave down
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    const std::vector<uint8_t> before = SongBytes();
    TransposeTrackMode = 1;
    Answer({c.answer});
    OpenTransposeDialog();
    ExpectPitches(c.pitches);
    EXPECT_TRUE(Last().response == 1);
    ExpectUndoRestores(before);
    ExpectPitches({60, 64, 67});
  }
}

TEST_F(TransposeTracksTest, OnlyTheSelectedTracksAndTheKeyBoxDisabled) {
  AppendTracks(2);
  for (uint32_t t = 0; t < 3; ++t) g_TLTracks[t].keySignature = 0;
  // No track selected: item 0 reads all tracks and the current track's item is preselected.
  Answer({"cancel"});
  OpenTransposeDialog();
  const host::ui::DialogRecord opened = Last();
  const host::ui::DialogField* scope = opened.form.Find("instrument");
  ASSERT_EQ(scope->rows.size(), 4u);
  EXPECT_EQ(scope->rows[0], "All Tracks");
  EXPECT_EQ(scope->value, "1");
  EXPECT_FALSE(Last().form.Find("keySigs")->enabled);
  EXPECT_EQ(Shown("keySigs"), "1");  // the remembered state stays for the score

  g_TLTrackMarks[0] = 1;
  g_TLTrackMarks[2] = 1;
  TransposeTrackMode = 1;
  Answer({"diatonic=Second ok"});
  OpenTransposeDialog();
  EXPECT_EQ(Last().form.Find("instrument")->rows[0], "Selected Tracks");
  EXPECT_EQ(Last().form.Find("instrument")->value, "0");
  ExpectPitches({62, 66, 69});
  EXPECT_EQ(g_TLTracks[0].keySignature, 2);  // C major up a major second: D major
  EXPECT_EQ(g_TLTracks[1].keySignature, 0);  // not selected
  EXPECT_EQ(g_TLTracks[2].keySignature, 2);
  EXPECT_EQ(TransposeKeySigs, 1);
}

}  // namespace
