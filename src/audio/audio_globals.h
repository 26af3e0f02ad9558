// The audio subsystem's own global records, declared together: the writer of working wave files
// and the lock around them, and the records of the opening of a file (its format, paths, length,
// range, task, channel count and power hold). Defined in input_session.cpp, open_wave_file.cpp,
// open_task.cpp and wave_scramble.cpp. The records that the layers below audio read too (the input
// session, the stop request, the open stage, the block buffers, the recording flags) are in
// song/audio_records.h, included here.
//
// `TLResetAudioGlobals` (audio_reset.h) puts every one of them back.
#pragma once

#include <atomic>
#include <cstdint>

#include "audio/wave_format.h"
#include "platform/tasks.h"
#include "platform/tchar.h"
#include "song/audio_records.h"

inline constexpr int kTLWavePathUnits = 1024;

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

// Seconds of audio in the file (sample count / rate).
extern float TLWaveDuration;
// Range to analyse (seconds): start <= 0 from the beginning, a negative end to the end.
extern float TLRipRangeStart;
extern float TLRipRangeEnd;

// The open task and its semaphore slot; task 0 when none runs.
extern TaskHandle TLOpenTaskHandle;
extern SemaphoreHandle TLOpenTaskSemaphore;
// True from the start of the open task's body until its very end (`TLOpenTaskRunning`).
extern std::atomic<bool> g_TLOpenTaskRunning;

// Analysis channels read per block: 1 (the mean of all channels) in this program.
extern uint32_t g_TLAnalysisChannelCount;

// The power assertion (idle-sleep hold) of the open task.
extern uint32_t TLOpenPowerHoldId;
extern std::atomic<bool> TLOpenPowerHeld;

// The audio subsystem's one reset for tests (audio_reset.cpp): `TLResetAudioGlobals` and the
// records of the audio stand-ins (recording flags, the song's wave state).
void ResetAudioGlobals();
