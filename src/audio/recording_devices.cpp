// The recording sources (recording_devices.h), listed through the platform's device lists, and
// the input set-up of a recording (recording.h): the device, its buffer size, the capture ring.
#include "audio/recording_devices.h"

#include <algorithm>
#include <cstdio>

#include "audio/audio_globals.h"
#include "audio/input_session.h"
#include "audio/recording.h"
#include "platform/media/audio_input.h"
#include "platform/media/input_devices.h"
#include "platform/tasks/tasks.h"
#include "platform/text/text.h"
#include "song/audio_records.h"
#include "song/song_globals.h"
#include "song/time_base.h"

// Keeps the table of MIDI and audio inputs with the choice among them, and sets up the chosen
// audio device for a recording. Listing refills the table's names and ids, while selecting and
// clamping change only its indexes and the MIDI flag. The set-up turns the audio index into a
// device id, opens that device, fits its buffer to whole analysis frames, and publishes a capture
// ring under its lock. Each step uses what the one before it left, and a failure after the opening
// goes through `TLReleaseCaptureBuffers`. The latency helpers are plain arithmetic beside this
// path.
TLRecordingDeviceTable g_TLRecordingDevices;
int32_t g_TLRecordingDeviceCount = 0;
int32_t g_TLMidiSourceCount = 0;

namespace {

std::u16string DeviceName(const std::string& utf8) {
  return Str_Utf8ToUtf16(utf8).substr(0, kTLDeviceNameUnits);
}

}  // namespace

// Each name is pushed together with its id, so one index serves both lists. The stored choices are
// not adjusted and may point past the new lists until `ClampDeviceChoices` runs.
void enumerateRecordingDevices() {
  const host::InputDeviceLists lists = Sys_ListInputDevices();
  TLRecordingDeviceTable& table = g_TLRecordingDevices;
  table.audioNames.clear();
  table.audioIds.clear();
  table.midiNames.clear();
  table.midiIds.clear();
  for (const host::InputDevice& device : lists.audio) {
    table.audioNames.push_back(DeviceName(device.name));
    table.audioIds.push_back(device.id);
  }
  for (const host::InputDevice& device : lists.midi) {
    table.midiNames.push_back(DeviceName(device.name));
    table.midiIds.push_back(device.id);
  }
  g_TLRecordingDeviceCount = static_cast<int32_t>(table.audioNames.size());
  g_TLMidiSourceCount = static_cast<int32_t>(table.midiNames.size());
}

// With 2 MIDI inputs, index 1 picks MIDI input 1 and index 4 picks audio device 2. The audio index
// is stored without a range check; the readers in the set-up check it themselves. The choice of
// the other kind is kept.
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

// ---- Input set-up of a recording ------------------------------------------------------------------

const char* TLGetInputDeviceUid() {
  const TLRecordingDeviceTable& table = g_TLRecordingDevices;
  const int32_t index = table.audioIndex;
  // The pointer returned below belongs to the table's string, so it holds only until the devices
  // are listed again.
  if (index < 0 || static_cast<size_t>(index) >= table.audioIds.size()) return "";
  return table.audioIds[static_cast<size_t>(index)].c_str();
}

// Works in bytes: `r` is what the buffer holds beyond whole hops. For 16-bit mono, hop 441 and
// 4096 frames in force, 127 samples are left over, so `r` is 254, `b` is 7938 and the result is
// 3969 frames, 9 hops.
uint32_t TLMatchBufferFrames(uint32_t minFrames, uint32_t maxFrames, uint32_t inForce, uint32_t bytesPerFrame,
                             uint32_t hopSamples, uint32_t bits) {
  if (bytesPerFrame == 0 || hopSamples == 0 || bits == 0) return inForce;
  const uint64_t a = bytesPerFrame;
  const uint64_t e = inForce;
  const uint64_t r = bits * ((e * a * 8 / bits) % hopSamples) / 8;
  if (r == 0) return inForce;
  uint64_t b = e * a - r;
  uint64_t f = b / a;
  const uint64_t frameBytes = static_cast<uint64_t>(hopSamples) * bits / 8;
  // Rounding down can fall below the device's minimum, even to 0 when the buffer is shorter than
  // one hop, so whole hops are added back. A zero `frameBytes` would never end the loop.
  while (minFrames > f && frameBytes > 0) {
    b += frameBytes;
    f = b / a;
  }
  return f > maxFrames ? inForce : static_cast<uint32_t>(f);
}

int32_t CreateCaptureBuffer(const TLWaveFormat& format) {
  TLReleaseCaptureBuffers();
  const AudioIn::InputFormat wanted{format.sampleRate, format.channels, format.bitsPerSample};
  AudioIn::InputStream* unit = nullptr;
  const int opened = AudioIn::Input_Open(TLGetInputDeviceUid(), wanted, &unit);
  if (opened != AudioIn::kInputOk) {
    if (opened == AudioIn::kInputNoDevice) {
      std::fprintf(stderr, "SetSampleRate - failed to get current input device. %i\n", opened);
    } else if (opened == AudioIn::kInputUnsupportedFormat) {
      std::fprintf(stderr, "SetSampleRate - could not set sample rate - Unsupported format. %i\n", opened);
    } else {
      std::fprintf(stderr, "SetSampleRate - could not set sample rate. %i\n", opened);
    }
    std::fprintf(stderr, "CreateCaptureBuffer - failed to set sample rate %i\n", opened);
    return opened;
  }
  // Stored before the steps that can still fail, because their error paths call
  // `TLReleaseCaptureBuffers` without passing the unit.
  g_TLInputUnit = unit;
  const int32_t chosen = g_TLRecordingDevices.audioIndex;
  const std::u16string source =
      chosen >= 0 && static_cast<size_t>(chosen) < g_TLRecordingDevices.audioNames.size()
          ? g_TLRecordingDevices.audioNames[static_cast<size_t>(chosen)]
          : std::u16string();
  SetInputSourceName(source.data(), source.size());
  const uint32_t bits = format.bitsPerSample;
  const uint32_t bytesPerFrame = bits / 8 * format.channels;
  // Without a current track the hop is 0, which makes `TLMatchBufferFrames` keep the size in
  // force.
  const uint32_t hop = g_TLCurrentTrack >= 0 && static_cast<uint32_t>(g_TLCurrentTrack) < g_TLTrackCount
                           ? g_TLTracks[g_TLCurrentTrack].frameLength
                           : 0;
  TLResetFrameCarry(&g_TLFrameCarry, hop, bits);
  uint32_t lowest = 0, highest = 0;
  AudioIn::Input_BufferFrameRange(unit, &lowest, &highest);
  // The largest buffer is tried first; if the device refuses it, matching starts from the size it
  // reports instead.
  uint32_t inForce = highest;
  if (AudioIn::Input_SetBufferFrames(unit, highest) != AudioIn::kInputOk)
    inForce = AudioIn::Input_BufferFrames(unit);
  const uint32_t frames = TLMatchBufferFrames(lowest, highest, inForce, bytesPerFrame, hop, bits);
  if (frames != inForce) {
    const int set = AudioIn::Input_SetBufferFrames(unit, frames);
    if (set != AudioIn::kInputOk) {
      std::fprintf(stderr,
                   "MatchFrameRateToFreqBlock - failed to set kAudioDevicePropertyBufferFrameSize %i\n", set);
      std::fprintf(stderr, "CreateCaptureBuffer - failed to match frame rate to frequency block %i\n", set);
      TLReleaseCaptureBuffers();
      return set;
    }
  }
  g_TLCaptureBytesPerFrame = bytesPerFrame;
  g_TLFirstCallback = 0;
  // The ring is filled in while still private, so a failed allocation is deleted here and the lock
  // is held only for storing the pointer.
  auto* ring = new TLCaptureRing;
  if (!TLRingInit(ring, 32 * TLGetBlockBytes())) {
    delete ring;
    std::fprintf(stderr, "CreateCaptureBuffer - could not allocate audio buffer list %i\n", 0);
    TLReleaseCaptureBuffers();
    return 1;
  }
  Mutex_Lock(&TLCaptureRingLock, kWaitForever);
  g_TLCaptureRing = ring;
  Mutex_Unlock(&TLCaptureRingLock);
  TLResetCaptureCounters();
  return 0;
}

// Channels and bits come from the recording format, but the rate is the one the open unit reports.
// At 44100 Hz, 16-bit mono, this gives a block of 2 bytes and 88200 bytes per second.
void GetCurrentCaptureFormat(TLWaveFormat* out) {
  *out = TLWaveFormat{};
  out->formatTag = kTLWaveTagPcm;
  if (g_TLInputUnit == nullptr) return;
  out->channels = g_TLRecordingFormat.channels;
  out->bitsPerSample = g_TLRecordingFormat.bitsPerSample;
  out->sampleRate = AudioIn::Input_SampleRate(g_TLInputUnit);
  out->blockAlign = static_cast<uint16_t>(out->bitsPerSample / 8 * out->channels);
  out->bytesPerSecond = out->sampleRate * out->blockAlign;
}

float TLRoundToTenth(float x) {
  return static_cast<float>(static_cast<int32_t>(10 * x) + (static_cast<int32_t>(20 * x) & 1)) / 10.0f;
}
float TLLatencyMin() { return TLRoundToTenth(1.8f); }
float TLLatencyMax() { return TLRoundToTenth(5.0f); }
float TLClampLatency(float seconds) {
  return TLRoundToTenth(std::min(TLLatencyMax(), std::max(TLLatencyMin(), seconds)));
}
void TLSetLatency(float seconds) { g_TLLatency = seconds; }

void TLResetCaptureCounters() {
  g_TLCaptureSession.leadInSkip = 0;
  g_TLLive.currentPosition = 0;
  g_TLLive.startPosition = 0;
  g_TLCaptureSession.behindSeconds = 0.0f;
  SetInputLatency(0.0f);
  SetInputProcessorLoad(0.0f);
}

// Negative indexes also become 0. With no audio device the index is still 0, and
// `TLGetInputDeviceUid` then answers with the default.
void ClampDeviceChoices(int32_t recordingDevices, int32_t midiSources) {
  TLRecordingDeviceTable& s = g_TLRecordingDevices;
  if (s.audioIndex < 0 || s.audioIndex >= recordingDevices) s.audioIndex = 0;
  if (s.midiIndex < 0 || s.midiIndex >= midiSources) s.midiIndex = 0;
  if (midiSources <= 0) s.useMidi = false;
}
