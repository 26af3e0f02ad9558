// The preferences window's model (preferences_dialog.h): the controls from the engine's values,
// each change written back at once, and the engine's request for the window.
#include "dialogs/preferences_dialog.h"

#include "audio/audio_globals.h"
#include "audio/recording_devices.h"
#include "dialogs/dialog_texts.h"
#include "dialogs/dialogs_globals.h"
#include "platform/hooks.h"
#include "platform/messages/message_tables.h"
#include "platform/messages/messages.h"
#include "platform/platform_globals.h"
#include "song/app_settings.h"
#include "song/audio_records.h"
#include "song/song_globals.h"
#include "song/song_state.h"
#include "waveview/input_meter.h"
#include "waveview/waveview_state.h"

// Used by `RequestPreferencesDialog`, which sets `handling` before it opens the window and clears
// it afterwards. A request arriving in between is refused and cannot overwrite the recorded code
// and flag.
PreferencesRequest g_PreferencesRequest;

namespace {

// An audio recording, a file opening or a MIDI recording is in progress.
bool InputActive() { return g_TLRecording != 0 || g_TLOpeningWave != 0 || g_TLRecordingMidi != 0; }

void SetupChoices(PreferencesDialog* dialog) {
  dialog->inputLevelMeter = g_TLPreferences.displayMeterWindow;
  // Any non-zero drag mode shows as dragging with Ctrl, though `Prefs_SetDragging` writes just 0
  // or 1.
  dialog->cmdDragging = g_TLPreferences.outputDragMode != 0;
  dialog->autoSavePeriod = Dialog_NumberText(g_TLPreferences.autoSavePeriodMinutes);
}

void SetupSourcePopUp(PreferencesDialog* dialog) {
  dialog->sourceItems.clear();
  // While an input is busy the device table is left alone, and the pop-up is filled from the lists
  // it already holds.
  if (!TLIsInputBusy()) enumerateRecordingDevices();
  const TLRecordingDeviceTable& table = g_TLRecordingDevices;
  if (table.midiNames.empty() && table.audioNames.empty()) {
    dialog->sourceItems.push_back(Dialog_Text("MGS_norecdevices"));
    dialog->selectedSource = 0;
    // Disabling the pop-up also protects the placeholder item: `Prefs_ChooseSource` returns early,
    // so its index 0 is not passed on as a device.
    dialog->sourceEnabled = false;
    return;
  }
  const std::u16string midiType = Dialog_Text("MGS_TLmiditype");
  const std::u16string waveType = Dialog_Text("MGS_TLwavetype");
  // MIDI names must come before audio names, because the item's index in this joined list is what
  // `TLSelectRecordingSource` receives.
  for (const std::u16string& name : table.midiNames) dialog->sourceItems.push_back(midiType + name);
  for (const std::u16string& name : table.audioNames) dialog->sourceItems.push_back(waveType + name);
  const auto midiCount = static_cast<int>(table.midiNames.size());
  // The table counts the two kinds separately, so an audio index is shifted past the MIDI items:
  // with two MIDI inputs, audio index 1 is item 3.
  dialog->selectedSource = table.useMidi ? table.midiIndex : table.audioIndex + midiCount;
  dialog->sourceEnabled = g_TLRecording == 0;
}

}  // namespace

void Prefs_Show(PreferencesDialog* dialog) {
  dialog->tab = kPrefsTabDevices;
  dialog->shown = true;
  SetupChoices(dialog);
  SetupSourcePopUp(dialog);
}

void Prefs_SelectTab(PreferencesDialog* dialog, int tab) {
  if (tab >= kPrefsTabDevices && tab <= kPrefsTabAdvanced) dialog->tab = tab;
}

void Prefs_ChooseSource(PreferencesDialog* dialog, int item) {
  if (!dialog->sourceEnabled || item < 0 || item >= static_cast<int>(dialog->sourceItems.size())) return;
  dialog->selectedSource = item;
  TLSelectRecordingSource(item);
}

void Prefs_SetInputLevelMeter(PreferencesDialog* dialog, bool on) {
  dialog->inputLevelMeter = on;
  // Compared before `SetPreferences` runs, while the old setting can still be read.
  const bool changed = g_TLPreferences.displayMeterWindow != on;
  // The whole record is copied and one member changed, so the other preferences go back with their
  // present values.
  TLPreferenceSettings preferences = g_TLPreferences;
  preferences.displayMeterWindow = on;
  SetPreferences(preferences);
  // The setting is already stored here. The meter window itself is touched just when the setting
  // really changed and an input is active.
  if (!changed || !InputActive()) return;
  if (on) {
    ShowInputMeter();
  } else {
    HideInputMeter();
  }
}

void Prefs_SetDragging(PreferencesDialog* dialog, bool cmdDragging) {
  dialog->cmdDragging = cmdDragging;
  TLPreferenceSettings preferences = g_TLPreferences;
  preferences.outputDragMode = cmdDragging ? 1 : 0;
  SetPreferences(preferences);
}

void Prefs_SetAutoSaveText(PreferencesDialog* dialog, const std::u16string& text) {
  dialog->autoSavePeriod = text;
  // The test asks whether a number was read, not whether it is non-zero, so a typed 0 is stored as
  // well. The field keeps the text as typed in either case.
  if (const auto minutes = Dialog_FieldNumber(text)) {
    TLPreferenceSettings preferences = g_TLPreferences;
    preferences.autoSavePeriodMinutes = *minutes;
    SetPreferences(preferences);
  }
}

void Prefs_Close(PreferencesDialog* dialog) {
  // Takes the field's last text before the window is marked closed. Reading it twice does no harm,
  // since the same text gives the same period.
  Prefs_SetAutoSaveText(dialog, dialog->autoSavePeriod);
  dialog->shown = false;
  g_Hooks.saveGeneralSettings();
}
