// The recording sources the desktop offers: the stand-in for the platform's audio device list
// (devices with input streams) and its MIDI sources.
//
// Audio inputs are the ALSA PCM devices of the device hints (`snd_device_name_hint`) that can
// capture; a device's id is its ALSA PCM name (the device UID of the recording code), its name
// the hint's description (first line). MIDI inputs are the ALSA sequencer ports that other
// programs may read from (capabilities read and subscribe-read), other than the system's own
// client; a port's name is "client name: port name". ALSA's own error messages are kept off
// standard error while the lists are read. No sound card, no sequencer: empty lists.
//
// Global record: the lists fixed for tests (`InputDevices_SetForTests`), main task only.
#pragma once

#include <string>
#include <vector>

namespace host {

struct InputDevice {
  std::string id;    // ALSA PCM name, or "client:port" of a sequencer port
  std::string name;  // UTF-8, for the user
};

struct InputDeviceLists {
  std::vector<InputDevice> audio;
  std::vector<InputDevice> midi;
};

// Reads both lists afresh (or gives the lists fixed for tests, when they are).
InputDeviceLists InputDevices_List();

// Tests: `InputDevices_List` gives a copy of `lists` from now on (null: reads ALSA again).
void InputDevices_SetForTests(const InputDeviceLists* lists);

}  // namespace host
