// The audio records that the layers below audio read (see audio_records.h), and the queries over
// them.
#include "song/audio_records.h"

#include "song/song_globals.h"

TLInputSession g_TLInputSession;
std::atomic<uint8_t> g_TLStopRequest{0};

std::atomic<uint8_t> TLOpeningFile{0};
std::atomic<uint32_t> TLOpenStage{0};
std::atomic<uint8_t> TLOpenStageProgress{0};
void* g_TLChannelBlockBuffers[kTLMaxAnalysisChannels] = {};
uint32_t g_TLChannelBlockBytes[kTLMaxAnalysisChannels] = {};

uint8_t g_TLRecording = 0;
uint8_t g_TLOpeningWave = 0;
uint8_t g_TLRecordingMidi = 0;
TLSongWaveState g_TLSongWaveState = {};

bool TLIsInputBusy() {
  return g_TLInputSession.recording.load() != 0 || TLOpeningFile.load() != 0 ||
         g_TLInputSession.finishState.load() != -1 || g_TLInputSession.leadIn.load() != 0 ||
         g_TLInputSession.tailPending.load() != 0 || g_TLRecordingMidi != 0;
}

void TLResetRecordedLength() {
  g_TLInputSession.recordedBytes = 0;
  g_TLInputSession.recordedSeconds = 0.0f;
}

TLWaveFormat g_TLPlaybackFormat = kTLDefaultPlaybackFormat;

uint32_t TLGetPlaybackSampleRate() { return g_TLPlaybackFormat.sampleRate; }

InputMeterHistory g_TLInputMeter;
char16_t g_TLInputSourceName[256] = {};

void TLPushMeterLevel(uint32_t level, int32_t nowCs) {
  const int32_t n = g_TLInputMeter.length.load();
  if (n <= 0) return;
  for (int32_t i = 0; i + 1 < n; ++i) g_TLInputMeter.values[i] = g_TLInputMeter.values[i + 1].load();
  g_TLInputMeter.values[n - 1] = level;
  if (level >= 255u * 3 / 8) g_TLInputMeter.loudClock = nowCs;
}

void TLClearMeterHistory(int32_t length) {
  const int32_t n = length < 0 ? 0 : (length > kTLMeterHistoryMax ? kTLMeterHistoryMax : length);
  for (auto& value : g_TLInputMeter.values) value = 0;
  g_TLInputMeter.length = n;
}
