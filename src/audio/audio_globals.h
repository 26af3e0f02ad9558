// The audio subsystem's global records, declared together: the input session and its stop
// request, the writer of working wave files and the lock around them, and the records of the
// opening of a file (its format, paths, stage, range, task, block buffers and power hold).
// Defined in input_session.cpp, open_wave_file.cpp and wave_scramble.cpp; the playback and
// recording records not built yet are in playback.h.
//
// `TLResetAudioGlobals` puts every one of them back (and forgets the scramble key and the MP3
// decoder's state); the open task must not be running.
#pragma once

#include <atomic>
#include <cstdint>

#include "audio/wave_format.h"
#include "platform/tasks.h"
#include "platform/tchar.h"

inline constexpr int kTLWavePathUnits = 1024;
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

// The writer of working wave files (replaced only under `TLWaveFileLock`).
extern TLWaveWriter g_TLWaveWriter;

// The lock around every unscramble, open, read or write, close and scramble sequence on a
// working wave file (taken with kWaitForever; the functions of this header do not take it).
extern MutexHandle TLWaveFileLock;

// ---- Opening a file ---------------------------------------------------------------------------------

// The format of the audio being opened or recorded: the default block (tag 1, all else 0)
// between uses, else an owned heap copy of the file's format of `TLCurrentWaveFormatBytes`.
extern TLWaveFormat* TLCurrentWaveFormat;
extern uint32_t TLCurrentWaveFormatBytes;

extern TCHAR TLAnalysisWavePath[kTLWavePathUnits];    // the file the open task reads
extern TCHAR TLSourceWavePath[kTLWavePathUnits];      // the file the user chose
extern TCHAR TLLastOpenedWavePath[kTLWavePathUnits];  // the last path given to TLOpenWaveFile

// 1 while a file is being opened (from the start of the open task until its end).
extern std::atomic<uint8_t> TLOpeningFile;
// 0 idle, 1 reading and analysing, 8 instrument fingerprints, 10 finishing; and its progress.
extern std::atomic<uint32_t> TLOpenStage;
extern std::atomic<uint8_t> TLOpenStageProgress;
// Seconds of audio in the file (sample count / rate).
extern float TLWaveDuration;
// Range to analyse (seconds): start <= 0 from the beginning, a negative end to the end.
extern float TLRipRangeStart;
extern float TLRipRangeEnd;

// The open task and its semaphore slot; task 0 when none runs.
extern TaskHandle TLOpenTaskHandle;
extern SemaphoreHandle TLOpenTaskSemaphore;

// Per-channel block buffers of the current block (16-bit signed or 8-bit unsigned samples), each
// `g_TLChannelBlockBytes[i]` long; the analysis reads them when a block is posted.
extern void* g_TLChannelBlockBuffers[kTLMaxAnalysisChannels];
extern uint32_t g_TLChannelBlockBytes[kTLMaxAnalysisChannels];
// Analysis channels read per block: 1 (the mean of all channels) in this program.
extern uint32_t g_TLAnalysisChannelCount;

// The power assertion (idle-sleep hold) of the open task.
extern uint32_t TLOpenPowerHoldId;
extern std::atomic<bool> TLOpenPowerHeld;

// Puts every record above back to its start, forgets the scramble key read and the MP3 decoder's
// state. For tests and program start.
void TLResetAudioGlobals();

// The audio subsystem's one reset for tests (audio_reset.cpp): `TLResetAudioGlobals` and the
// records of the audio stand-ins (recording flags, the song's wave state).
void ResetAudioGlobals();
