// The three dialogs run as the user runs them (headless, answered as the
// scripted user answers): accepting writes the engine, cancelling leaves it as
// it was, an invalid answer is refused and the dialog stays for the next one;
// the preferences window is one window for the whole run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/dialogs_globals.h"
#include "dialogs/instrument_chooser.h"
#include "dialogs/new_song_dialog.h"
#include "dialogs/preferences_dialog.h"
#include "host/dialog_forms.h"
#include "platform/hooks.h"
#include "platform/platform_globals.h"
#include "platform/text/text.h"
#include "platform/windows/dialog_windows.h"
#include "song/app_settings.h"
#include "song/song_globals.h"
#include "song/track_fixture.h"

namespace {

// Queues one scripted answer; a dialog takes it when it next asks, so it must be queued before the
// dialog is opened. ASSERT_TRUE leaves only this helper: a line that does not parse fails the
// test, but the test's body goes on with nothing queued.
void Answer(const std::string& text) {
  host::ui::DialogAnswer answer;
  ASSERT_TRUE(host::ui::ParseDialogAnswer(text, &answer)) << text;
  host::ui::Headless_QueueDialogAnswer(answer);
}

class DialogRunsTest : public song_test::TrackStoreTest {};

TEST_F(DialogRunsTest, TheInstrumentChooserWritesOnlyWhenAccepted) {
  AddTracks(1);
  g_TLCurrentTrack = 0;
  Str_CopyPadded(g_TLTracks[0].instrumentName, u"Flute", kTLNameUnits);
  struct Case {
    const char* answer;
    bool accepted;
    std::u16string instrument;
  };
  // The rows share one track and run in order, so the cancelled rows come first, while the name is
  // still Flute. In the last row the typed name is stored, not the name of the chosen table row.
  const std::vector<Case> cases = {
      {"name=Oboe cancel", false, u"Flute"},
      {"name=Oboe close", false, u"Flute"},
      {"sectionTableView=Brass instrumentTableView=Tuba ok", true, u"Tuba"},
      {"language=German sectionTableView=1 instrumentTableView=0 ok", true, u"Horn"},
      {"instrumentTableView=1 name=\"Bass Tuba\" ok", true, u"Bass Tuba"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    Answer(c.answer);
    // Set again for each row, because an accepted run leaves the mode at kInstModeStaff while a
    // cancelled one leaves it alone.
    InstDialogMode = kInstModeCurrentTrack;
    EXPECT_EQ(OpenInstDialog(), c.accepted);
    EXPECT_EQ(std::u16string(g_TLTracks[0].instrumentName), c.instrument);
    EXPECT_EQ(InstDialogMode, c.accepted ? kInstModeStaff : kInstModeCurrentTrack);
  }
}

TEST_F(DialogRunsTest, TheNewRecordingDialogRefusesABadTempoAndTakesTheNextAnswer) {
  g_TLMetronomeTempo = 100;
  g_TLMetronomeState = 2;
  // Both answers serve one opening: 29 is refused and the dialog stays open, then 90 is taken from
  // the second line.
  Answer("tempo=Custom customTempoText=29 ok");
  Answer("metre=6 tempo=Custom customTempoText=90 ok");
  InstDialogMode = kInstModeRecordTrack;
  EXPECT_EQ(OpenNewSongDialog(), 2);
  // The one alert comes from the refused tempo; the corrected answer adds none.
  EXPECT_EQ(AlertMessages().size(), 1u);
  EXPECT_EQ(g_TLTracks[0].timeSigNumerator, 2);
  EXPECT_EQ(g_TLTracks[0].timeSigDenominator, 2);
  EXPECT_EQ(g_TLTracks[0].timeSigType, 1);
  EXPECT_EQ(g_TLMetronomeTempo, 90);
}

// Cancelling leaves the metronome as it was; a signature corrected at opening
// stays corrected.
TEST_F(DialogRunsTest, CancellingTheNewRecordingDialogKeepsTheMetronome) {
  // Opening turns 5/4 into 2/4. The signature expected below is that correction, not the answer's
  // metre=3, which is dropped with the cancel.
  g_TLTracks[0].timeSigNumerator = 5;
  g_TLTracks[0].timeSigDenominator = 4;
  g_TLMetronomeTempo = 100;
  g_TLMetronomeState = 2;
  Answer("tempo=Allegro metre=3 cancel");
  EXPECT_EQ(OpenNewSongDialog(), 0);
  EXPECT_EQ(g_TLTracks[0].timeSigNumerator, 2);
  EXPECT_EQ(g_TLTracks[0].timeSigDenominator, 4);
  EXPECT_EQ(g_TLMetronomeTempo, 100);
  EXPECT_EQ(g_TLMetronomeState, 2);
}

// At file scope, so that the hook lambdas can count without capturing; each test that uses it sets
// it to 0 first.
int g_saves = 0;

TEST_F(DialogRunsTest, ThePreferencesWindowIsOneWindowThatAppliesEachChangeAndSavesWhenClosed) {
  g_saves = 0;
  g_Hooks.saveGeneralSettings = [] { ++g_saves; };
  // No ok is needed: each field is applied as it is taken, and close only ends the run. Three
  // changes still give one save, made at the closing.
  Answer("autoSavePeriod=12 dragPaper=0 inputLevelMeter=off close");
  OpenPreferencesDialog();
  EXPECT_EQ(g_TLPreferences.autoSavePeriodMinutes, 12);
  EXPECT_EQ(g_TLPreferences.outputDragMode, 0);
  EXPECT_FALSE(g_TLPreferences.displayMeterWindow);
  EXPECT_EQ(g_saves, 1);
  // The window object outlives its closing, so the second opening must return the same pointer,
  // with its text still at 12.
  PreferencesDialog* first = Prefs_Window();
  ASSERT_NE(first, nullptr);
  OpenPreferencesDialog();
  EXPECT_EQ(Prefs_Window(), first);
  EXPECT_EQ(first->autoSavePeriod, u"12");
}

// Its one button, Close, ends it as the close box does: the changes kept and saved, the window
// gone.
TEST_F(DialogRunsTest, ThePreferencesWindowsCloseButtonEndsItAsTheCloseBoxDoes) {
  g_Hooks.saveGeneralSettings = [] { ++g_saves; };
  for (const char* ending : {"close", "done"}) {
    SCOPED_TRACE(ending);
    g_saves = 0;
    // The count is not reset between the two passes, so it is compared with its value before the
    // run. A button name the form lacks would raise it.
    const std::size_t refusals = host::ui::Headless_DialogRefusals(nullptr);
    Answer(std::string("autoSavePeriod=9 ") + ending);
    OpenPreferencesDialog();
    EXPECT_EQ(host::ui::Headless_DialogRefusals(nullptr), refusals);
    EXPECT_EQ(g_TLPreferences.autoSavePeriodMinutes, 9);
    EXPECT_EQ(g_saves, 1);
    EXPECT_FALSE(Dialog_IsShown("TLPreferencesDialog"));
    // Records pile up over the passes, so the last one belongs to this run.
    const std::vector<host::ui::DialogRecord> records = host::ui::Headless_Dialogs();
    ASSERT_FALSE(records.empty());
    const std::vector<host::ui::DialogButton>& buttons = records.back().form.buttons;
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0].name, "done");
    EXPECT_EQ(buttons[0].title, "Close");
  }
}

TEST_F(DialogRunsTest, TheEngineMayAskForThePreferencesWindowFromCode10) {
  struct Case {
    int32_t code;
    bool quick;
    bool result, shown;
  };
  // The result and the showing are separate: codes 10 and 20 open the window yet return false,
  // code 5 does neither, and code 0 with quickPrefs set does both.
  const std::vector<Case> cases = {
      {5, false, false, false}, {10, false, false, true}, {0, true, true, true}, {20, false, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // A window left by an earlier row would satisfy the shown check by itself, so each row starts
    // from a reset engine.
    melo_test::ResetEngine();
    g_TLPreferences.quickPrefs = c.quick;
    EXPECT_EQ(RequestPreferencesDialog(c.code, 1), c.result);
    EXPECT_EQ(Prefs_Window() != nullptr, c.shown);
    // The flag must be down again after each request, including the one that opens no window.
    EXPECT_FALSE(g_PreferencesRequest.handling);
  }
}

}  // namespace
