// The preferences window (its model): a non-modal window with three tabs (Devices, Editing,
// Advanced) that sets the recording source (a MIDI input or an audio input device), whether the
// input level meter window is shown, how the score page is dragged with the mouse, and the
// autosave period. Every change takes effect at once; there is no OK or Cancel. Closing the window
// writes the audio engine's "General settings" (the recording device choices); the other values
// are written with the rest of the settings at shutdown.
//
// Engine records it reads and writes: the recording-device table (`g_TLRecordingDevices`,
// audio/recording_devices.h), the preference settings (`g_TLPreferences`, song/app_settings.h).
// Its own: `g_PreferencesDialog` (one window for the whole run) and the request state of
// `RequestPreferencesDialog` (dialogs_globals.h). Main task only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The tabs, in order.
inline constexpr int kPrefsTabDevices = 0;
inline constexpr int kPrefsTabEditing = 1;
inline constexpr int kPrefsTabAdvanced = 2;

// The window's controls as it shows them.
struct PreferencesDialog {
  int tab = kPrefsTabDevices;
  // The recording-source pop-up: the MIDI inputs, then the audio inputs; or one disabled item
  // saying that there is no device.
  std::vector<std::u16string> sourceItems;
  int selectedSource = -1;
  bool sourceEnabled = false;
  bool inputLevelMeter = false;
  bool cmdDragging = false;       // on: the page is dragged with Ctrl; off: by plain dragging
  std::u16string autoSavePeriod;  // minutes, as typed
  bool shown = false;
};

// Showing the window (every opening): the first tab, the controls from the engine's values, the
// device lists enumerated afresh unless an input is busy (`TLIsInputBusy`). The pop-up is
// disabled while audio is recorded.
void Prefs_Show(PreferencesDialog* dialog);
// A tab chosen (0, 1, 2; others ignored).
void Prefs_SelectTab(PreferencesDialog* dialog, int tab);
// A recording-source item chosen: `TLSelectRecordingSource` with its index. Ignored while the
// pop-up is disabled or for an index outside its items.
void Prefs_ChooseSource(PreferencesDialog* dialog, int item);
// The meter box: the setting takes its state; when it changed while audio is recorded, a file
// opened or MIDI recorded, the meter window is shown or hidden at once.
void Prefs_SetInputLevelMeter(PreferencesDialog* dialog, bool on);
// The drag radios: `cmdDragging` on gives drag mode 1, off 0.
void Prefs_SetDragging(PreferencesDialog* dialog, bool cmdDragging);
// The autosave field's text changed: a non-empty text sets the period to its decimal value (text
// that is no number gives 0); an empty one leaves it.
void Prefs_SetAutoSaveText(PreferencesDialog* dialog, const std::u16string& text);
// Closing: the autosave field is read once more, the main window becomes main again, and the
// audio engine's "General settings" are written (`g_Hooks.saveGeneralSettings`).
void Prefs_Close(PreferencesDialog* dialog);

// Shows the preferences window (created on the first call, then the same window every time).
void OpenPreferencesDialog();
// The window's model while the program runs (null before the first opening).
PreferencesDialog* Prefs_Window();
// Forgets the window (tests).
void Prefs_ResetWindowForTests();

// The engine's request for the preferences window: codes below 10 are refused (false) unless the
// "Quick Prefs" setting is on, and so is a request made while another is handled; otherwise the
// code and flag are recorded, the window is opened, the code cleared, and the result is whether
// the code was 0.
bool RequestPreferencesDialog(int32_t code, int32_t flag);
