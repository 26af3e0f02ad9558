// A track inserted by the user asks the dialogs first (through the engine hooks the shell
// installs): the new-recording dialog in an empty song, the instrument chooser beside tracks that
// do not share one instrument; a cancelled dialog inserts nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editing/track_insertion.h"
#include "host/dialog_forms.h"
#include "platform/hooks.h"
#include "platform/platform_globals.h"
#include "platform/text/text.h"
#include "shell/hooks_install.h"
#include "shell/start_up.h"
#include "song/song_globals.h"
#include "song/track_editing.h"
#include "song/track_fixture.h"

namespace {

// Queues scripted dialog answers, inserts one track per case, then reads back the track count, the
// new track's instrument name and the answers still queued, which together tell which dialogs were
// raised.
class TrackInsertionDialogsTest : public song_test::TrackStoreTest {
 protected:
  void SetUp() override {
    TrackStoreTest::SetUp();
    Shell_InstallHooks();
  }
  // The hooks go before the base fixture is torn down, the reverse of the order in SetUp.
  void TearDown() override {
    Hooks_ResetForTests();
    TrackStoreTest::TearDown();
  }
  // A text that does not parse fails the test but leaves only this helper: nothing is queued and
  // the caller goes on.
  static void Answer(const std::string& text) {
    host::ui::DialogAnswer answer;
    ASSERT_TRUE(host::ui::ParseDialogAnswer(text, &answer)) << text;
    host::ui::Headless_QueueDialogAnswer(answer);
  }
};

TEST_F(TrackInsertionDialogsTest, TheDialogsDecideWhetherAndHowTheTrackIsMade) {
  struct Case {
    const char* what;
    uint32_t tracksBefore;
    uint8_t sameInstrument;
    std::vector<std::string> answers;
    int32_t noDialog, kind;
    bool inserted;
    // Left empty where nothing is inserted, since it is then not compared.
    std::u16string instrument;  // of the new track
    size_t answersLeft;
  };
  const std::vector<Case> cases = {
      {"empty song, new recording cancelled", 0, 0, {"cancel"}, 0, 3, false, u"", 0},
      {"empty song: the new-recording dialog, no chooser",
       0,
       0,
       {"metre=3 ok", "name=Oboe ok"},
       0,
       3,
       true,
       u"Harp",
       1},
      {"beside a track: the chooser names it", 1, 0, {"name=Oboe ok"}, 0, 3, true, u"Oboe", 0},
      {"beside a track: the chooser cancelled", 1, 0, {"name=Oboe cancel"}, 0, 3, false, u"", 0},
      {"the same instrument for all tracks: no dialog", 1, 1, {"name=Oboe ok"}, 0, 3, true, u"Harp", 1},
      {"an opened file beside a track: the chooser names it", 1, 0, {"name=Oboe ok"}, 0, 4, true, u"Oboe", 0},
      {"an opened file without dialogs is a piano", 1, 0, {"name=Oboe ok"}, 1, 4, true, u"Piano", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The counts rely on a fresh queue: the second case leaves one answer over, and the third
    // expects none after queuing and using its own.
    melo_test::ResetEngine();
    Shell_InstallHooks();
    AddTracks(c.tracksBefore);
    g_TLSameInstrumentAllTracks = c.sameInstrument;
    // Differs from the queued Oboe, so the new track's name shows its source: Harp for the
    // default, Oboe for the chooser's answer.
    Str_CopyPadded(g_TLDefaultInstrument, u"Harp", kTLNameUnits);  // what an accepted chooser gives
    for (const std::string& answer : c.answers) Answer(answer);
    // The old count is the index just past the last track, so the new track is appended and found
    // there.
    const uint32_t position = c.tracksBefore;
    EXPECT_EQ(TLInsertNewTrack(position, 1, 1, c.noDialog, 0, c.kind), c.inserted);
    EXPECT_EQ(g_TLTrackCount, c.tracksBefore + (c.inserted ? 1 : 0));
    if (c.inserted) {
      EXPECT_EQ(std::u16string(g_TLTracks[position].instrumentName), c.instrument);
    }
    // An answer left over proves that its dialog never opened: with two queued in the empty song,
    // the first is used and the chooser's remains.
    EXPECT_EQ(host::ui::Headless_QueuedDialogAnswers(), c.answersLeft);
  }
}

}  // namespace
