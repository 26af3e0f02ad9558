// The recording sources (`RecordingDeviceTable`): the MIDI inputs and the audio input devices
// with their names, the MIDI input and the audio device in use, and whether MIDI is recorded.
// Listed at engine start and by the preferences window; the choices are the settings
// "TL Recording Device", "TL MIDI Recording Device" and "TL Use MIDI Recording Device".
//
// Global record: `g_TLRecordingDevices` (recording_devices.cpp, declared in audio_globals.h), with
// the counts `g_TLRecordingDeviceCount` and `g_TLMidiSourceCount` kept equal to its lists' sizes.
// Main task only: the recording and opening tasks read it, so it is listed afresh only while no
// input is busy.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Longest device name kept, in units (the table's 256-unit names with their terminator).
inline constexpr size_t kTLDeviceNameUnits = 255;

struct TLRecordingDeviceTable {
  std::vector<std::u16string> midiNames;
  std::vector<std::string> midiIds;  // the sequencer ports' addresses ("client:port"), in that order
  std::vector<std::u16string> audioNames;
  std::vector<std::string> audioIds;  // the device UIDs (ALSA PCM names), in the order of the names
  int32_t midiIndex = 0;              // the MIDI input in use
  int32_t audioIndex = 0;             // the audio device in use
  bool useMidi = false;               // MIDI is recorded, not audio
};

// Clamps the stored device choices to the devices found: a recording-device index at or beyond
// `recordingDevices` becomes 0, a MIDI recording-device index at or beyond `midiSources` becomes
// 0, and with no MIDI source "TL Use MIDI Recording Device" is switched off.
void ClampDeviceChoices(int32_t recordingDevices, int32_t midiSources);

// Lists the audio devices that have inputs and the MIDI inputs afresh (names cut to
// kTLDeviceNameUnits); the choices are left as they are.
void enumerateRecordingDevices();

// Chooses from the combined list (the MIDI inputs, then the audio inputs): an index below the
// MIDI input count selects that MIDI input and sets the use-MIDI flag; any other clears the flag
// and selects audio device index - MIDI input count.
void TLSelectRecordingSource(int32_t index);

// Empty lists and the choices at their start (0, 0, audio).
void TLResetRecordingDevicesForTests();
