// The audio subsystem's records that subsystems which may not include audio read too (the song,
// analysis, rhythm and the waveform view): the input session and its one stop request, the stage
// of the opening of a file, the block buffers that the analysis reads, the recording flags and the
// song's recording wave state, and the calls over them that those subsystems make
// (`TLIsInputBusy`, `TLResetRecordedLength`, `TLGetPlaybackSampleRate`).
//
// Global records (audio_records.cpp, declared in song_globals.h). Changed by the audio subsystem (recording,
// opening and the open task) and by the steps it runs: the instrument fingerprints and rhythm detection set
// the open stage and its progress, the project reader the song's wave state and the recorded length, the
// ripping worker the stop request. The layers above the song change them only through the calls below. The
// audio subsystem's resets put them back (`TLResetInputSessionForTests`, `TLResetOpenWaveForTests`,
// `TLResetAudioStandInsForTests`). Flags read across threads are atomic.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/tasks/tasks.h"
#include "song/track_types.h"

// ---- Input session -------------------------------------------------------------------------------

struct TLInputSession {
  std::atomic<uint8_t> recording{0};     // a recording session runs
  std::atomic<int32_t> finishState{-1};  // 1 from capture stop until the session ends, else -1
  std::atomic<uint8_t> leadIn{0};
  std::atomic<uint8_t> tailPending{0};     // an inserted recording's tail waits on the clipboard
  float tailSeconds = 0.0f;                // and its length
  std::atomic<uint32_t> recordedBytes{0};  // sample bytes in the current working wave
  float recordedSeconds = 0.0f;
  // Status bar: the input latency, seconds of the take that wait for the analysis beyond the
  // block and its overlaps that the analysis takes whole (main task).
  float inputLatency = 0.0f;
  // Status bar: the processor load of the recording path, 0..1: the share of the last measuring
  // window (a quarter second or more) that the live reader spent working rather than waiting for
  // audio (the open task writes it, the painter reads it).
  std::atomic<float> processorLoad{0.0f};
};

// The session's flags and figures, each set as it is (the audio subsystem's recording and opening
// change them only through these).
void SetInputRecording(bool recording);
void SetInputFinishState(int32_t state);
void SetInputLeadIn(bool leadIn);
// An inserted recording's tail of `seconds` waits on the note clipboard (true) or has been put
// back (its length then 0).
void TLSetRecordingTailPending(bool pending, float seconds = 0.0f);
// The take's recorded sample bytes and seconds.
void SetRecordedLength(uint32_t bytes, float seconds);
// Only the recorded sample bytes, the seconds left as they are (an undo step puts back its bytes).
void SetRecordedBytes(uint32_t bytes);
void SetInputLatency(float seconds);
void SetInputProcessorLoad(float load);
// Every field back to its start value.
void ResetInputSessionRecord();

// The one stop request (`g_TLStopRequest`): raised to stop recording, an opening, the open task
// or the analysis workers; lowered as a session starts and ends.
void RequestStop();
void ClearStopRequest();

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
// The input device's name (`g_TLInputSourceName`): the first 255 units of `name`, `length` units
// long.
void SetInputSourceName(const char16_t* name, size_t length);

// ---- Opening a file ---------------------------------------------------------------------------------

// Whether a file is being opened (`TLOpeningFile`), the stage of the opening (`TLOpenStage`) and
// its progress in percent (`TLOpenStageProgress`).
void SetOpeningFile(bool opening);
void SetOpenStage(uint32_t stage);
void SetOpenStageProgress(uint8_t percent);

// The block buffer of analysis channel `channel` (`g_TLChannelBlockBuffers`) reallocated to
// `bytes`, its size noted: false, the buffer left as it was, when memory is short.
bool TLResizeChannelBlockBuffer(int channel, uint32_t bytes);
// Frees the block buffer of `channel`: null and 0 bytes.
void TLFreeChannelBlockBuffer(int channel);

// ---- Recording and playback ---------------------------------------------------------------------

// The song's recording wave state, stored in the project trailer as it is.
struct TLSongWaveState {
  TLWaveFormat* format;  // malloc'd 20-byte record, null when none
  int32_t counters[6];
  int32_t words[3];  // cleared by the project open
  float value;
  int32_t values[4];
};

// The recording flags: a wave recording (`g_TLRecording`) and a MIDI recording
// (`g_TLRecordingMidi`) runs; all three (with `g_TLOpeningWave`) cleared.
void SetRecordingWave(bool recording);
void SetRecordingMidi(bool recording);
void ClearRecordingFlags();
// Frees the song's recording wave format and clears the whole wave state.
void ClearSongWaveState();

// True while a recording runs or finishes, a file is being opened, the lead-in plays or an
// inserted recording's tail is pending.
bool TLIsInputBusy();

// Recorded bytes and seconds of the input session = 0.
void TLResetRecordedLength();

// The playback format at start-up: PCM, one channel, 44,100 Hz, 16 bits.
inline constexpr TLWaveFormat kTLDefaultPlaybackFormat = {1, 1, 44100, 88200, 2, 16, 0, {0, 0}};

// Sample rate (Hz) of the playback output format (`g_TLPlaybackFormat`).
uint32_t TLGetPlaybackSampleRate();
// The playback output format (`g_TLPlaybackFormat`), as playback control works it out before a play.
void SetPlaybackFormat(const TLWaveFormat& format);
