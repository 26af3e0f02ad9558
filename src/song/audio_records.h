// The audio subsystem's records that subsystems which may not include audio read too (the song,
// analysis, rhythm and the waveform view): the input session and its one stop request, the stage
// of the opening of a file, the block buffers that the analysis reads, the recording flags and the
// song's recording wave state, and the calls over them that those subsystems make
// (`TLIsInputBusy`, `TLResetRecordedLength`, `TLGetPlaybackSampleRate`).
//
// Global records (audio_records.cpp). Written by the audio subsystem (recording, opening and the
// open task) and by the steps it runs: the instrument fingerprints and rhythm detection set the
// open stage and its progress, the project reader the song's wave state and the recorded length,
// the ripping worker the stop request. The audio subsystem's resets put them back
// (`TLResetInputSessionForTests`, `TLResetOpenWaveForTests`, `TLResetAudioStandInsForTests`).
// Flags read across threads are atomic.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/tasks.h"
#include "song/track_types.h"

// Analysis channels the block buffers have room for (the worker's build reads up to three).
inline constexpr int kTLMaxAnalysisChannels = 3;

// ---- Input session -------------------------------------------------------------------------------

struct TLInputSession {
  std::atomic<uint8_t> recording{0};     // a recording session runs
  std::atomic<int32_t> finishState{-1};  // 1 from capture stop until the session ends, else -1
  std::atomic<uint8_t> capturing{0};
  std::atomic<uint8_t> leadIn{0};
  std::atomic<uint8_t> tailPending{0};     // an inserted recording's tail waits on the clipboard
  std::atomic<uint32_t> recordedBytes{0};  // sample bytes in the current working wave
  float recordedSeconds = 0.0f;
  float sessionStartTime = 0.0f;  // seconds
  float behindSeconds = 0.0f;     // status bar: seconds not yet analysed
  TaskHandle captureTask{};
};
extern TLInputSession g_TLInputSession;

// The one stop signal of recording, opening, the open task and the analysis workers.
extern std::atomic<uint8_t> g_TLStopRequest;

// ---- Opening a file ---------------------------------------------------------------------------------

// 1 while a file is being opened (from the start of the open task until its end).
extern std::atomic<uint8_t> TLOpeningFile;
// 0 idle, 1 reading and analysing, 8 instrument fingerprints, 10 finishing; and its progress.
extern std::atomic<uint32_t> TLOpenStage;
extern std::atomic<uint8_t> TLOpenStageProgress;

// Per-channel block buffers of the current block (16-bit signed or 8-bit unsigned samples), each
// `g_TLChannelBlockBytes[i]` long; the analysis reads them when a block is posted.
extern void* g_TLChannelBlockBuffers[kTLMaxAnalysisChannels];
extern uint32_t g_TLChannelBlockBytes[kTLMaxAnalysisChannels];

// ---- Recording and playback ---------------------------------------------------------------------

// Non-zero while a wave recording, a wave file opening or a MIDI recording runs.
extern uint8_t g_TLRecording;
extern uint8_t g_TLOpeningWave;
extern uint8_t g_TLRecordingMidi;

// The song's recording wave state, stored in the project trailer as it is.
struct TLSongWaveState {
  TLWaveFormat* format;  // malloc'd 20-byte record, null when none
  int32_t counters[6];
  int32_t words[3];  // cleared by the project open
  float value;
  int32_t values[4];
};
extern TLSongWaveState g_TLSongWaveState;

// True while a recording runs or finishes, a file is being opened, the lead-in plays or an
// inserted recording's tail is pending.
bool TLIsInputBusy();

// Recorded bytes and seconds of the input session = 0.
void TLResetRecordedLength();

// Sample rate (Hz) of the playback output format.
uint32_t TLGetPlaybackSampleRate();
