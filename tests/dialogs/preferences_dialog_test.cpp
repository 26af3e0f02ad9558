// The preferences window's model: the recording-source pop-up from the device lists, the choices
// it writes at once, and the writing of the audio engine's settings when it closes.
#include "dialogs/preferences_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/audio_globals.h"
#include "audio/recording_devices.h"
#include "common/call_log.h"
#include "host/input_devices.h"
#include "platform/hooks.h"
#include "platform/platform_globals.h"
#include "platform/text/text.h"
#include "platform/windows/windows.h"
#include "song/app_settings.h"
#include "song/audio_records.h"
#include "song/song_globals.h"
#include "song/track_fixture.h"
#include "waveview/input_meter.h"

namespace {

// Counts the saves of the general settings. The hook's lambda captures nothing, so the count has
// to live outside the fixture, and SetUp puts it back to 0 for each test.
int g_savedSettings = 0;

class PreferencesDialogTest : public song_test::TrackStoreTest {
 protected:
  void SetUp() override {
    TrackStoreTest::SetUp();
    g_savedSettings = 0;
    g_Hooks.saveGeneralSettings = [] { ++g_savedSettings; };
  }
  // Makes numbered devices, counting from 0: UseDevices(2, 3) lists Keys 0 and Keys 1 as MIDI
  // inputs and Card 0 to Card 2 as audio inputs.
  static void UseDevices(int midi, int audio) {
    host::InputDeviceLists lists;
    for (int i = 0; i < midi; ++i)
      lists.midi.push_back({"20:" + std::to_string(i), "Keys " + std::to_string(i)});
    for (int i = 0; i < audio; ++i)
      lists.audio.push_back({"hw:" + std::to_string(i), "Card " + std::to_string(i)});
    host::InputDevices_SetForTests(&lists);
  }
};

TEST_F(PreferencesDialogTest, ListsTheMidiInputsThenTheAudioInputsWithTheSourceInUse) {
  UseDevices(2, 3);
  g_TLRecordingDevices.audioIndex = 2;
  PreferencesDialog dialog;
  Prefs_Show(&dialog);
  const std::vector<std::u16string> items = {u"MIDI: Keys 0", u"MIDI: Keys 1", u"Audio: Card 0",
                                             u"Audio: Card 1", u"Audio: Card 2"};
  EXPECT_EQ(dialog.sourceItems, items);
  // The rows are one run, MIDI first, so audio input 2 stands after the two MIDI inputs: 2 + 2 =
  // 4.
  EXPECT_EQ(dialog.selectedSource, 4);
  EXPECT_TRUE(dialog.sourceEnabled);

  struct Case {
    int item;
    bool useMidi;
    int32_t midiIndex, audioIndex;
  };
  // Item 3 is audio input 1 (3 - 2 MIDI inputs); item 1 the second MIDI input.
  const std::vector<Case> cases = {{3, false, 0, 1}, {1, true, 1, 1}, {9, true, 1, 1}, {2, false, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    Prefs_ChooseSource(&dialog, c.item);
    EXPECT_EQ(g_TLRecordingDevices.useMidi, c.useMidi);
    EXPECT_EQ(g_TLRecordingDevices.midiIndex, c.midiIndex);
    EXPECT_EQ(g_TLRecordingDevices.audioIndex, c.audioIndex);
  }
  // The MIDI index is still 1 from the second case, so switching back to MIDI selects row 1.
  g_TLRecordingDevices.useMidi = true;
  Prefs_Show(&dialog);
  EXPECT_EQ(dialog.selectedSource, 1);
}

TEST_F(PreferencesDialogTest, WithoutDevicesThePopUpSaysSoAndIsDisabled) {
  PreferencesDialog dialog;
  Prefs_Show(&dialog);
  EXPECT_EQ(dialog.sourceItems, std::vector<std::u16string>{u"No recording devices found"});
  EXPECT_FALSE(dialog.sourceEnabled);
  Prefs_ChooseSource(&dialog, 0);
  EXPECT_EQ(g_TLRecordingDevices.audioIndex, 0);
}

// The recording task reads the lists: while audio is recorded they are not listed afresh and the
// pop-up is disabled.
TEST_F(PreferencesDialogTest, WhileAudioIsRecordedTheListsStayAndThePopUpIsDisabled) {
  UseDevices(0, 2);
  enumerateRecordingDevices();
  // The host now offers five inputs, but the lists were taken when it had two. A fresh listing in
  // Prefs_Show would give five rows instead of the two expected below.
  UseDevices(1, 4);
  g_TLRecording = 1;
  g_TLInputSession.recording = 1;
  PreferencesDialog dialog;
  Prefs_Show(&dialog);
  EXPECT_EQ(dialog.sourceItems.size(), 2u);
  EXPECT_FALSE(dialog.sourceEnabled);
  // With no MIDI inputs row 1 would be audio input 1; the index staying 0 shows that the choice is
  // ignored while recording.
  Prefs_ChooseSource(&dialog, 1);
  EXPECT_EQ(g_TLRecordingDevices.audioIndex, 0);
  g_TLInputSession.recording = 0;
}

TEST_F(PreferencesDialogTest, TheAutosaveFieldSetsThePeriodWhenItHoldsText) {
  struct Case {
    const char16_t* text;
    int32_t minutes;
  };
  // The order matters: the empty text keeps the 12 stored by the case before it. Text that is no
  // number stores 0, and a negative number is stored as it is.
  const std::vector<Case> cases = {{u"12", 12}, {u"", 12}, {u"0", 0}, {u"soon", 0}, {u"-3", -3}};
  PreferencesDialog dialog;
  Prefs_Show(&dialog);
  EXPECT_EQ(dialog.autoSavePeriod, u"5");
  for (const Case& c : cases) {
    SCOPED_TRACE(Str_Utf16ToUtf8(c.text));
    Prefs_SetAutoSaveText(&dialog, c.text);
    EXPECT_EQ(g_TLPreferences.autoSavePeriodMinutes, c.minutes);
  }
}

TEST_F(PreferencesDialogTest, TheMeterBoxShowsOrHidesTheMeterOnlyWhileInputIsActive) {
  struct Case {
    const char* what;
    bool before, on;
    uint8_t recording, opening, midi;
    bool shownBefore, shownAfter;  // the meter window
  };
  const std::vector<Case> cases = {
      {"ticked while idle: only the setting", false, true, 0, 0, 0, false, false},
      {"ticked while a file opens", false, true, 0, 1, 0, false, true},
      {"cleared while audio is recorded", true, false, 1, 0, 0, true, false},
      {"cleared while MIDI is recorded", true, false, 0, 0, 1, true, false},
      {"unchanged while recording", true, true, 1, 0, 0, true, true},
  };
  // A zero handle means there is no meter window yet, so it is tested before the window is asked
  // whether it is visible.
  auto meterShown = [] { return g_MeterWindow != 0 && Window_IsVisible(g_MeterWindow); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A case may leave the meter on screen, as the one with a file opening does, so each starts by
    // hiding it.
    HideInputMeter();
    if (c.shownBefore) {
      g_TLPreferences.displayMeterWindow = true;
      ShowInputMeter();
      ASSERT_TRUE(meterShown());
    }
    g_TLPreferences.displayMeterWindow = c.before;
    PreferencesDialog dialog;
    Prefs_Show(&dialog);
    EXPECT_EQ(dialog.inputLevelMeter, c.before);
    // The flags are raised only after the dialog is shown, so any change in the meter window comes
    // from the box. One of the three is enough to count as active input.
    g_TLRecording = c.recording;
    g_TLOpeningWave = c.opening;
    g_TLRecordingMidi = c.midi;
    Prefs_SetInputLevelMeter(&dialog, c.on);
    EXPECT_EQ(g_TLPreferences.displayMeterWindow, c.on);
    EXPECT_EQ(meterShown(), c.shownAfter);
    // Cleared so that the next case opens its dialog with no input active.
    g_TLRecording = g_TLOpeningWave = g_TLRecordingMidi = 0;
  }
}

TEST_F(PreferencesDialogTest, DraggingAndClosing) {
  g_TLPreferences.outputDragMode = 0;
  PreferencesDialog dialog;
  Prefs_Show(&dialog);
  EXPECT_FALSE(dialog.cmdDragging);
  Prefs_SetDragging(&dialog, true);
  EXPECT_EQ(g_TLPreferences.outputDragMode, 1);
  Prefs_SetDragging(&dialog, false);
  EXPECT_EQ(g_TLPreferences.outputDragMode, 0);
  Prefs_SelectTab(&dialog, kPrefsTabAdvanced);
  // 7 is not a tab, so the selection stays on the one chosen before.
  Prefs_SelectTab(&dialog, 7);
  EXPECT_EQ(dialog.tab, kPrefsTabAdvanced);
  // Written straight into the field, past Prefs_SetAutoSaveText, so the 9 can reach the
  // preferences only through Prefs_Close.
  dialog.autoSavePeriod = u"9";
  Prefs_Close(&dialog);
  EXPECT_EQ(g_TLPreferences.autoSavePeriodMinutes, 9);
  // Exactly one save over the whole test: the drag choices and tab changes above did not save,
  // closing did.
  EXPECT_EQ(g_savedSettings, 1);
  // Showing the same dialog again starts on the devices tab, not on the tab it was closed on.
  Prefs_Show(&dialog);
  EXPECT_EQ(dialog.tab, kPrefsTabDevices);
}

}  // namespace
