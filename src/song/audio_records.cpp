// The audio records that the layers below audio read (see audio_records.h), and the queries over
// them.
#include "song/audio_records.h"

#include <cstdlib>

#include "song/song_globals.h"

TLInputSession g_TLInputSession;
std::atomic<uint8_t> g_TLStopRequest{0};

std::atomic<uint8_t> TLOpeningFile{0};
std::atomic<uint32_t> TLOpenStage{0};
std::atomic<uint8_t> TLOpenStageProgress{0};
// Each pointer and its byte count change together, only in the resize and free functions below.
// The channel index is not checked there, so callers must keep it below kTLMaxAnalysisChannels.
void* g_TLChannelBlockBuffers[kTLMaxAnalysisChannels] = {};
uint32_t g_TLChannelBlockBytes[kTLMaxAnalysisChannels] = {};

uint8_t g_TLRecording = 0;
uint8_t g_TLOpeningWave = 0;
uint8_t g_TLRecordingMidi = 0;
TLSongWaveState g_TLSongWaveState = {};

void RequestStop() { g_TLStopRequest = 1; }

void ClearStopRequest() { g_TLStopRequest = 0; }

void SetOpeningFile(bool opening) { TLOpeningFile = opening ? 1 : 0; }

void SetOpenStage(uint32_t stage) { TLOpenStage = stage; }

void SetOpenStageProgress(uint8_t percent) { TLOpenStageProgress = percent; }

bool TLResizeChannelBlockBuffer(int channel, uint32_t bytes) {
  // The result goes to a local first because a failed realloc leaves the old block allocated;
  // storing null directly would lose it. After success, pointers taken from the old block are no
  // longer valid.
  void* grown = std::realloc(g_TLChannelBlockBuffers[channel], bytes);
  if (grown == nullptr) return false;
  g_TLChannelBlockBuffers[channel] = grown;
  g_TLChannelBlockBytes[channel] = bytes;
  return true;
}

void TLFreeChannelBlockBuffer(int channel) {
  std::free(g_TLChannelBlockBuffers[channel]);
  // Nulling the pointer makes a second free harmless and lets a later resize start afresh, as
  // realloc of null allocates.
  g_TLChannelBlockBuffers[channel] = nullptr;
  g_TLChannelBlockBytes[channel] = 0;
}

void SetRecordingWave(bool recording) { g_TLRecording = recording ? 1 : 0; }

void SetRecordingMidi(bool recording) { g_TLRecordingMidi = recording ? 1 : 0; }

void ClearRecordingFlags() { g_TLRecording = g_TLOpeningWave = g_TLRecordingMidi = 0; }

void ClearSongWaveState() {
  // The state owns its format record, so it is freed before the assignment overwrites the pointer.
  std::free(g_TLSongWaveState.format);
  g_TLSongWaveState = TLSongWaveState{};
}

// The finish state rests at -1, not 0, hence its different test. The flags g_TLRecording and
// g_TLOpeningWave are not consulted.
bool TLIsInputBusy() {
  return g_TLInputSession.recording.load() != 0 || TLOpeningFile.load() != 0 ||
         g_TLInputSession.finishState.load() != -1 || g_TLInputSession.leadIn.load() != 0 ||
         g_TLInputSession.tailPending.load() != 0 || g_TLRecordingMidi != 0;
}

void TLResetRecordedLength() {
  g_TLInputSession.recordedBytes = 0;
  g_TLInputSession.recordedSeconds = 0.0f;
}

void SetInputRecording(bool recording) { g_TLInputSession.recording = recording ? 1 : 0; }

void SetInputFinishState(int32_t state) { g_TLInputSession.finishState = state; }

void SetInputLeadIn(bool leadIn) { g_TLInputSession.leadIn = leadIn ? 1 : 0; }

void TLSetRecordingTailPending(bool pending, float seconds) {
  // The length is stored before the flag, so a thread that sees the flag raised also finds the
  // length in place.
  g_TLInputSession.tailSeconds = pending ? seconds : 0.0f;
  g_TLInputSession.tailPending = pending ? 1 : 0;
}

void SetRecordedLength(uint32_t bytes, float seconds) {
  g_TLInputSession.recordedBytes = bytes;
  g_TLInputSession.recordedSeconds = seconds;
}

void SetRecordedBytes(uint32_t bytes) { g_TLInputSession.recordedBytes = bytes; }

void SetInputLatency(float seconds) { g_TLInputSession.inputLatency = seconds; }

void SetInputProcessorLoad(float load) { g_TLInputSession.processorLoad = load; }

// The atomic members rule out assigning a fresh TLInputSession, so the fields are reset one by
// one; a new field needs its own line here.
void ResetInputSessionRecord() {
  g_TLInputSession.recording = 0;
  g_TLInputSession.finishState = -1;
  g_TLInputSession.leadIn = 0;
  g_TLInputSession.tailPending = 0;
  g_TLInputSession.tailSeconds = 0.0f;
  g_TLInputSession.recordedBytes = 0;
  g_TLInputSession.recordedSeconds = 0.0f;
  g_TLInputSession.inputLatency = 0.0f;
  g_TLInputSession.processorLoad = 0.0f;
}

TLWaveFormat g_TLPlaybackFormat = kTLDefaultPlaybackFormat;

uint32_t TLGetPlaybackSampleRate() { return g_TLPlaybackFormat.sampleRate; }

void SetPlaybackFormat(const TLWaveFormat& format) { g_TLPlaybackFormat = format; }

InputMeterHistory g_TLInputMeter;
char16_t g_TLInputSourceName[256] = {};

void SetInputSourceName(const char16_t* name, size_t length) {
  // Leaves room for the terminator in the 256-unit array: a name of 300 units keeps 255, with the
  // 0 at index 255.
  const size_t kept = length < 255 ? length : 255;
  for (size_t i = 0; i < kept; ++i) g_TLInputSourceName[i] = name[i];
  g_TLInputSourceName[kept] = 0;
}

void TLPushMeterLevel(uint32_t level, int32_t nowCs) {
  const int32_t n = g_TLInputMeter.length.load();
  if (n <= 0) return;
  // Shifts only the part in use: with length 4, the entries 1, 2, 3, 4 become 2, 3, 4, 4 before
  // the newest overwrites the last. Entries are atomic singly, so a reader may catch the shift
  // halfway.
  for (int32_t i = 0; i + 1 < n; ++i) g_TLInputMeter.values[i] = g_TLInputMeter.values[i + 1].load();
  g_TLInputMeter.values[n - 1] = level;
  // Integer division makes the threshold 95.
  if (level >= 255u * 3 / 8) g_TLInputMeter.loudClock = nowCs;
}

void TLClearMeterHistory(int32_t length) {
  const int32_t n = length < 0 ? 0 : (length > kTLMeterHistoryMax ? kTLMeterHistoryMax : length);
  // The whole array is cleared, not just the part in use, so a longer history shows no old levels.
  // The loud clock keeps its value.
  for (auto& value : g_TLInputMeter.values) value = 0;
  g_TLInputMeter.length = n;
}
