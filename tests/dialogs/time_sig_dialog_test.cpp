// The time signature sheet: the radio a track's metre opens on, the metre OK hands the score
// editor for each radio and for custom metres (refused ones beep and stay open), the tracks'
// metre set from the waveform window, and the waveform flag cleared by OK and Cancel alike.
#include "dialogs/time_sig_dialog.h"

#include "score/commands/score_create_commands.h"
#include "score_dialog_fixture.h"
#include "song/song_globals.h"
#include "song/track_fixture.h"

namespace {

using namespace dialogs_test;  // NOLINT(google-build-using-namespace)

constexpr int kTimeItem = 2;  // the fixture score's time signature

class TimeSigDialogTest : public song_test::TrackStoreTest {
 protected:
  void SetUp() override {
    TrackStoreTest::SetUp();
    AddTracks(2);
    for (uint32_t t = 0; t < 2; ++t) {
      g_TLTracks[t].timeSigNumerator = 4;
      g_TLTracks[t].timeSigDenominator = 4;
    }
  }
  static void SetMetre(uint16_t top, uint16_t bottom, uint8_t symbol) {
    g_TLTracks[0].timeSigNumerator = top;
    g_TLTracks[0].timeSigDenominator = bottom;
    g_TLTracks[0].timeSigType = symbol;
  }
};

TEST_F(TimeSigDialogTest, FromTheWaveformWindowOpensOnTheTracksMetre) {
  struct Case {
    uint16_t top, bottom;
    uint8_t symbol;
    std::string radio, sigTop, sigBottom;
  };
  const std::vector<Case> cases = {
      {4, 4, 1, "0", "2", "1"}, {2, 2, 1, "1", "0", "0"}, {2, 2, 0, "2", "0", "0"}, {2, 4, 0, "3", "0", "1"},
      {3, 4, 0, "4", "1", "1"}, {4, 4, 0, "5", "2", "1"}, {6, 8, 0, "6", "3", "2"}, {9, 8, 0, "7", "4", "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.top) + "/" + std::to_string(c.bottom));
    SetMetre(c.top, c.bottom, c.symbol);
    TimeSigForTracksFlag = 1;
    Answer({"cancel"});
    OpenTimeSigDialog();
    EXPECT_EQ(Shown("timeSig"), c.radio);
    EXPECT_EQ(Shown("sigTop"), c.sigTop);
    EXPECT_EQ(Shown("sigBottom"), c.sigBottom);
    EXPECT_EQ(Last().form.Find("sigTop")->enabled, c.radio == "7");
    EXPECT_FALSE(Last().form.Find("invisibleSig")->shown);
    EXPECT_EQ(TimeSigForTracksFlag, 0);  // cleared by Cancel
  }
}

TEST_F(TimeSigDialogTest, InTheScoreOkCreatesTheChosenMetre) {
  // The metre handed on: numerator, denominator code, symbol, hidden.
  struct Case {
    std::string answer;
    int numerator, code;
    bool symbol, hidden;
  };
  const std::vector<Case> cases = {
      {"timeSig=\"Common Time\" ok", 4, 5, true, false},
      {"timeSig=\"Cut Time\" ok", 2, 6, true, false},
      {"timeSig=2/2 ok", 2, 6, false, false},
      {"timeSig=2/4 ok", 2, 5, false, false},
      {"timeSig=3/4 invisibleSig=1 ok", 3, 5, false, true},
      {"timeSig=4/4 ok", 4, 5, false, false},
      {"timeSig=6/8 ok", 6, 4, false, false},
      {"timeSig=Custom sigTop=9 sigBottom=8 ok", 9, 4, false, false},
      {"timeSig=Custom sigTop=1 sigBottom=0 ok", 3, 6, false, false},  // rows "3" and "2"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    // The time signature the Create command writes over the caret's, in every staff...
    PutFixtureScore(kTimeItem);
    CreateTimeSignature(c.numerator, c.code, c.symbol, c.hidden);
    const auto expected = Staves();
    // ...is the one the sheet's OK writes.
    PutFixtureScore(kTimeItem);
    TimeSigInvisible = 0;
    Answer({c.answer});
    OpenTimeSigDialog();
    EXPECT_EQ(Staves(), expected);
    EXPECT_EQ(Staves()[0], Staves()[1]);
    EXPECT_EQ(g_TLTracks[0].timeSigNumerator, 4);  // the tracks are left alone
  }
  // The invisible box is remembered for the next sheet.
  Answer({"timeSig=3/4 invisibleSig=1 ok", "cancel"});
  OpenTimeSigDialog();
  OpenTimeSigDialog();
  EXPECT_EQ(Shown("invisibleSig"), "1");
}

TEST_F(TimeSigDialogTest, FromTheWaveformWindowEveryTrackGetsTheMetre) {
  PutFixtureScore(kTimeItem);
  const auto score = Staves();
  TimeSigForTracksFlag = 1;
  const int beeps = Beeps();
  Answer({"timeSig=6/8 ok"});
  OpenTimeSigDialog();
  for (uint32_t t = 0; t < 2; ++t) {
    EXPECT_EQ(g_TLTracks[t].timeSigNumerator, 6);
    EXPECT_EQ(g_TLTracks[t].timeSigDenominator, 8);
    EXPECT_EQ(g_TLTracks[t].timeSigType, 0);
  }
  EXPECT_EQ(Staves(), score);  // the score's caret time signature is left alone
  EXPECT_EQ(TimeSigForTracksFlag, 0);
  EXPECT_EQ(Beeps(), beeps);
  // The next sheet, opened from the score, acts on the score.
  Answer({"timeSig=\"Common Time\" ok"});
  OpenTimeSigDialog();
  EXPECT_EQ(g_TLTracks[0].timeSigNumerator, 6);
  const auto common = Staves();
  EXPECT_NE(common, score);
  PutFixtureScore(kTimeItem);
  CreateTimeSignature(4, 5, true, false);
  EXPECT_EQ(common, Staves());
}

}  // namespace
