// The audio subsystem's records that subsystems which may not include audio read too (the song,
// analysis, rhythm and the waveform view): the input session and its one stop request, the stage
// of the opening of a file, the block buffers that the analysis reads, the recording flags and the
// song's recording wave state, and the calls over them that those subsystems make
// (`TLIsInputBusy`, `TLResetRecordedLength`, `TLGetPlaybackSampleRate`).
//
// Global records (audio_records.cpp, declared in song_globals.h). Written by the audio subsystem (recording,
// opening and the open task) and by the steps it runs: the instrument fingerprints and rhythm detection set
// the open stage and its progress, the project reader the song's wave state and the recorded length, the
// ripping worker the stop request. The audio subsystem's resets put them back
// (`TLResetInputSessionForTests`, `TLResetOpenWaveForTests`, `TLResetAudioStandInsForTests`).
// Flags read across threads are atomic.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/tasks/tasks.h"
#include "song/track_types.h"

// ---- Input session -------------------------------------------------------------------------------

struct TLInputSession {
  std::atomic<uint8_t> recording{0};     // a recording session runs
  std::atomic<int32_t> finishState{-1};  // 1 from capture stop until the session ends, else -1
  std::atomic<uint8_t> capturing{0};
  std::atomic<uint8_t> leadIn{0};
  std::atomic<uint8_t> tailPending{0};     // an inserted recording's tail waits on the clipboard
  float tailSeconds = 0.0f;                // and its length
  std::atomic<uint32_t> recordedBytes{0};  // sample bytes in the current working wave
  float recordedSeconds = 0.0f;
  float sessionStartTime = 0.0f;  // seconds
  float behindSeconds = 0.0f;     // seconds of the take not yet analysed
  // Status bar: the input latency, seconds of the take that wait for the analysis beyond the
  // block and its overlaps that the analysis takes whole (main task).
  float inputLatency = 0.0f;
  // Status bar: the processor load of the recording path, 0..1: the share of the last measuring
  // window (a quarter second or more) that the live reader spent working rather than waiting for
  // audio (the open task writes it, the painter reads it).
  std::atomic<float> processorLoad{0.0f};
  TaskHandle captureTask{};
  SemaphoreHandle captureSemaphore = nullptr;
  std::atomic<uint32_t> leadInSkip{0};      // bytes still to be discarded at the start of the capture
  std::atomic<int32_t> skipCorrection{-1};  // -1 until the first chunk corrected the lead-in skip
  std::atomic<int32_t> leadInClock{0};      // centiseconds when the metronome lead-in started
  int32_t lastToggle = 0;                   // centiseconds of the last accepted record toggle
  bool toggledOnce = false;                 // the record command has run since start-up
  // The capture ended by itself (the device disappeared, the disk filled or a write failed): the
  // take is being finished and the reason waits to be told on the main task.
  std::atomic<uint8_t> captureFault{0};
};

// The input level meter's history (written by the capture task, drawn by the meter window):
// `length` entries in use (32 at start, set when the meter is shown), oldest first, each 0..255;
// `loudClock` the centiseconds of the last level of at least 3/8 of the range.
inline constexpr int32_t kTLMeterHistoryMax = 512;
struct InputMeterHistory {
  std::atomic<uint32_t> values[kTLMeterHistoryMax] = {};
  std::atomic<int32_t> length{32};
  std::atomic<int32_t> loudClock{0};
};

// Moves the history one place towards the oldest entry and writes `level` as the newest; moves
// the loud clock to `nowCs` when the level is at least 3/8 of the range.
void TLPushMeterLevel(uint32_t level, int32_t nowCs);
// Clears the history and sets its length (clamped to 0..kTLMeterHistoryMax).
void TLClearMeterHistory(int32_t length);

// ---- Opening a file ---------------------------------------------------------------------------------

// ---- Recording and playback ---------------------------------------------------------------------

// The song's recording wave state, stored in the project trailer as it is.
struct TLSongWaveState {
  TLWaveFormat* format;  // malloc'd 20-byte record, null when none
  int32_t counters[6];
  int32_t words[3];  // cleared by the project open
  float value;
  int32_t values[4];
};

// True while a recording runs or finishes, a file is being opened, the lead-in plays or an
// inserted recording's tail is pending.
bool TLIsInputBusy();

// Recorded bytes and seconds of the input session = 0.
void TLResetRecordedLength();

// The playback format at start-up: PCM, one channel, 44,100 Hz, 16 bits.
inline constexpr TLWaveFormat kTLDefaultPlaybackFormat = {1, 1, 44100, 88200, 2, 16, 0, {0, 0}};

// Sample rate (Hz) of the playback output format (`g_TLPlaybackFormat`).
uint32_t TLGetPlaybackSampleRate();
