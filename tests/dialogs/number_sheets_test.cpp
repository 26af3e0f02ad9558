// The number-and-field sheets: the bar rest sheet (1..1023 with a beep outside, the count used
// last offered), the add bars sheet (1..1023 silently, the track scope and filling) and
// the key signature sheet (0..7, the score's key index, or every track's key with one undo step).
#include <cmath>

#include "dialogs/add_bars_dialog.h"
#include "dialogs/bar_rest_dialog.h"
#include "dialogs/key_sig_dialog.h"
#include "score/commands/score_create_commands.h"
#include "score_dialog_fixture.h"
#include "song/song_globals.h"
#include "song/track_fixture.h"
#include "song/track_table.h"
#include "song/undo_store.h"

namespace {

using namespace dialogs_test;  // NOLINT(google-build-using-namespace)
// The caret items of the fixture score: its first quarter and its key signature.
constexpr int kCaret = 3;
constexpr int kKeyItem = 1;

// The fixture staff with its word `item` replaced.
std::string ReplacedWord(int item, const std::string& word) {
  std::vector<std::string> words = score_test::Words(kScoreStaff);
  words[static_cast<std::size_t>(item)] = word;
  return score_test::Join(words);
}

using NumberSheetsTest = ScoreEditorDialogTest;

TEST_F(NumberSheetsTest, BarRestAcceptsOneTo1023AndBeepsOutside) {
  struct Case {
    std::string number;
    bool accepted;
  };
  const std::vector<Case> cases = {{"1", true},     {"1023", true}, {"12", true},   {"0", false},
                                   {"1024", false}, {"-3", false},  {"abc", false}, {"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    Restart(kCaret);
    const auto before = Staves();
    const int beeps = Beeps();
    Answer({"number=\"" + c.number + "\" ok", "cancel"});
    OpenBarRestDialog();
    EXPECT_EQ(Beeps() - beeps, c.accepted ? 0 : 1);
    EXPECT_EQ(Last().response, c.accepted ? 1 : 0);
    EXPECT_EQ(BarRestLastCount, c.accepted ? std::stoi(c.number) : 2);
    // An accepted count builds the bar rest at the caret, as the Create command does; a refused
    // one leaves the score alone.
    const auto after = Staves();
    if (c.accepted) {
      EXPECT_NE(after, before);
      EXPECT_EQ(after, MadeBy(kCaret, [&] { CreateBarRest(std::stoi(c.number)); }));
    } else {
      EXPECT_EQ(after, before);
    }
  }
  // The count used last is offered next.
  Answer({"number=7 ok", "cancel"});
  OpenBarRestDialog();
  OpenBarRestDialog();
  EXPECT_EQ(Shown("number"), "7");
}

// The number and its stepper move together: a step rewrites the field, typing moves the stepper
// (kept within the sheet's range), and OK reads the field a step wrote.
TEST_F(NumberSheetsTest, TheNumberAndItsStepperMoveTogether) {
  struct Case {
    const char* what;
    void (*open)();
    std::string answer;
    const char* number;
    const char* stepper;
  };
  const std::vector<Case> cases = {
      {"bar rest as opened", OpenBarRestDialog, "cancel", "2", "2"},
      {"bar rest stepped", OpenBarRestDialog, "stepper=3 cancel", "3", "3"},
      {"bar rest typed", OpenBarRestDialog, "number=40 cancel", "40", "40"},
      {"bar rest typed past the range", OpenBarRestDialog, "number=5000 cancel", "5000", "1023"},
      {"bar rest typed no number", OpenBarRestDialog, "number=abc cancel", "abc", "1"},
      {"typed, then stepped", OpenBarRestDialog, "number=40 stepper=41 cancel", "41", "41"},
      {"key signature stepped", OpenKeySigDialog, "stepper=4 cancel", "4", "4"},
      {"key signature typed past the range", OpenKeySigDialog, "number=9 cancel", "9", "7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restart(kCaret);
    Answer({c.answer});
    c.open();
    EXPECT_EQ(Last().refusal, "");
    EXPECT_EQ(Shown("number"), c.number);
    EXPECT_EQ(Shown("stepper"), c.stepper);
  }
  // A step outside the range is refused.
  Restart(kCaret);
  Answer({"stepper=1024 ok", "cancel"});
  OpenBarRestDialog();
  EXPECT_NE(Last().refusal, "");
  // OK after steps: the bar rest of the stepped count.
  Restart(kCaret);
  Answer({"stepper=3 stepper=4 ok"});
  OpenBarRestDialog();
  EXPECT_EQ(Last().response, kDialogAccepted);
  EXPECT_EQ(BarRestLastCount, 4);
  const auto stepped = Staves();
  EXPECT_EQ(stepped, MadeBy(kCaret, [] { CreateBarRest(4); }));
}

class AddBarsSheetTest : public song_test::TrackStoreTest {
 protected:
  // Three 10-second tracks in 4/4 with barlines at 2 and 4 s (bars of 2 s), in the notes view;
  // no rhythm transcription runs after the insertion.
  static void ThreeTracks() {
    while (g_TLTrackCount > 0) TLRemoveTrack(static_cast<int32_t>(g_TLTrackCount) - 1, 1);
    AddTracks(3);
    for (uint32_t t = 0; t < 3; ++t) {
      TLTrack& track = g_TLTracks[t];
      track.framePeriod = 0.01;
      track.frameLength = 256;
      track.frameCount = 1000;
      track.timeSigNumerator = 4;
      track.timeSigDenominator = 4;
      track.gridOrigin = 0.0f;
      track.barCount = 0;
      for (float time : {2.0f, 4.0f}) {
        track.barValues[track.barCount] = -1.0;
        track.barTimes[track.barCount++] = time;
      }
    }
    g_TLCurrentTrack = 0;
  }
  // Each track's added length in whole bars of 2 s.
  static std::vector<int> AddedBars() {
    std::vector<int> bars;
    for (uint32_t t = 0; t < g_TLTrackCount; ++t) {
      bars.push_back(static_cast<int>(std::lround((g_TLTracks[t].frameCount - 1000.0) * 0.01 / 2.0)));
    }
    return bars;
  }
};

TEST_F(AddBarsSheetTest, HandsCountScopeAndFillingToTheTrackEditor) {
  g_WaveviewNoteMode = 4;  // the notes view, where bars are inserted
  PluginModeFlag = 1;
  struct Case {
    std::vector<uint8_t> marks;
    std::string answer;
    std::vector<int> addedBars;  // per track
    bool selectedOffered;
  };
  const std::vector<Case> cases = {
      {{0, 0, 0}, "ok", {2, 0, 0}, false},
      {{0, 0, 0}, "number=4 track=2 fillWithNotes=0 ok", {4, 4, 4}, false},
      {{0, 1, 1}, "track=1 ok", {0, 2, 2}, true},
      {{0, 0, 0}, "number=0 ok", {0, 0, 0}, false},  // stays open, then closed
      {{0, 0, 0}, "number=1024 ok", {0, 0, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    ThreeTracks();
    for (std::size_t t = 0; t < c.marks.size(); ++t) g_TLTrackMarks[t] = c.marks[t];
    AddBarsCount = 2;
    Answer({c.answer, "cancel"});
    const int beeps = Beeps();
    OpenAddBarsDialog();
    EXPECT_EQ(AddedBars(), c.addedBars);
    EXPECT_EQ(Beeps(), beeps);  // never a sound
    EXPECT_EQ(Last().form.Find("track")->rows[1] == "Selected tracks", c.selectedOffered);
    host::ui::Headless_ResetDialogAnswers();
  }
  // Choosing the selected tracks while none is selected keeps the current track.
  ThreeTracks();
  std::fill(g_TLTrackMarks, g_TLTrackMarks + 3, 0);
  Answer({"track=1 ok"});
  OpenAddBarsDialog();
  EXPECT_EQ(AddedBars(), (std::vector<int>{2, 0, 0}));
  PluginModeFlag = 0;
}

TEST_F(NumberSheetsTest, KeySignatureInTheScoreByKeyIndex) {
  struct Case {
    std::string answer;
    int index;  // the key index handed on (-1: none)
    const char* key;
  };
  const std::vector<Case> cases = {
      {"ok", 6, "key:-1"},  // one flat, as at start
      {"type=Flats number=3 ok", 4, "key:-3"},
      {"type=Sharps number=7 ok", 14, "key:+7"},
      {"type=Flats number=7 ok", 0, "key:-7"},
      {"type=Sharps number=0 ok", 7, "key:0"},
      {"type=Flats number=0 ok", 7, "key:0"},
      {"number=8 ok", -1, ""},  // stays open without a sound, then cancelled
      {"number=-1 ok", -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    Restart(kKeyItem);
    const auto before = Staves();
    const int beeps = Beeps();
    Answer({c.answer, "cancel"});
    OpenKeySigDialog();
    EXPECT_EQ(Beeps(), beeps);
    // The caret key becomes the key of the index; a refused count changes nothing.
    const auto after = Staves();
    if (c.index < 0) {
      EXPECT_EQ(after, before);
    } else {
      EXPECT_EQ(after, MadeBy(kKeyItem, [&] { CreateKeySignature(c.index); }));
      EXPECT_EQ(after[0], score_test::StreamOf(ReplacedWord(kKeyItem, c.key), g_ScoreStreamVersion));
    }
  }
  // The count and the sharps are remembered.
  Answer({"type=Sharps number=2 ok", "cancel"});
  OpenKeySigDialog();
  OpenKeySigDialog();
  EXPECT_EQ(Shown("type"), "1");
  EXPECT_EQ(Shown("number"), "2");
}

class KeySigTracksTest : public song_test::TrackStoreTest {};

TEST_F(KeySigTracksTest, ForTheTracksEveryTrackGetsTheKeyAndTheModeGoesBack) {
  AddTracks(2);
  KeySigMode = 1;
  Answer({"type=Flats number=3 ok"});
  OpenKeySigDialog();
  EXPECT_EQ(g_TLTracks[0].keySignature, -3);
  EXPECT_EQ(g_TLTracks[1].keySignature, -3);
  EXPECT_EQ(KeySigMode, 0);
  EXPECT_TRUE(Calls().empty());  // nothing asked of the score editor
  // Cancel from the tracks puts the mode back too.
  KeySigMode = 1;
  Answer({"cancel"});
  OpenKeySigDialog();
  EXPECT_EQ(KeySigMode, 0);
  EXPECT_EQ(g_TLTracks[0].keySignature, -3);
}

}  // namespace
