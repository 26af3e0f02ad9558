// The recording sources (recording_devices.h), listed through the platform's device lists.
#include "audio/recording_devices.h"

#include "audio/audio_globals.h"
#include "platform/input_devices.h"
#include "platform/text.h"

TLRecordingDeviceTable g_TLRecordingDevices;
int32_t g_TLRecordingDeviceCount = 0;
int32_t g_TLMidiSourceCount = 0;

namespace {

std::u16string DeviceName(const std::string& utf8) {
  return Str_Utf8ToUtf16(utf8).substr(0, kTLDeviceNameUnits);
}

}  // namespace

void enumerateRecordingDevices() {
  const host::InputDeviceLists lists = Sys_ListInputDevices();
  TLRecordingDeviceTable& table = g_TLRecordingDevices;
  table.audioNames.clear();
  table.audioIds.clear();
  table.midiNames.clear();
  for (const host::InputDevice& device : lists.audio) {
    table.audioNames.push_back(DeviceName(device.name));
    table.audioIds.push_back(device.id);
  }
  for (const host::InputDevice& device : lists.midi) table.midiNames.push_back(DeviceName(device.name));
  g_TLRecordingDeviceCount = static_cast<int32_t>(table.audioNames.size());
  g_TLMidiSourceCount = static_cast<int32_t>(table.midiNames.size());
}

void TLSelectRecordingSource(int32_t index) {
  TLRecordingDeviceTable& table = g_TLRecordingDevices;
  const auto midiCount = static_cast<int32_t>(table.midiNames.size());
  if (index >= 0 && index < midiCount) {
    table.midiIndex = index;
    table.useMidi = true;
  } else {
    table.audioIndex = index - midiCount;
    table.useMidi = false;
  }
}

void TLResetRecordingDevicesForTests() {
  g_TLRecordingDevices = TLRecordingDeviceTable{};
  g_TLRecordingDeviceCount = 0;
  g_TLMidiSourceCount = 0;
}
