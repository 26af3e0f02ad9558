// Opening audio files into tracks: `TLOpenWaveFile` checks a WAV file, makes a 16-bit copy in
// "RipWaves" when the file has another sample width, sets the current track's wave format and
// analysis parameters and starts the open task (`TLOpenWaveFileDataThread`, open_task.cpp),
// which reads the file block by block as the mean of its channels and hands each block to the
// analysis, then runs the finishing steps. Other audio formats arrive through conversion
// (`TLOpenConvertedAudioFile`) and MP3 decoding (mp3_decode.h); `TLOpenAudioFileOutcome`
// (open_audio_file.h) chooses the road by the file's kind.
//
// Global records (open_wave_file.cpp, declared in audio_globals.h), written on the main task before the open
// task starts and by the open task while it runs; flags read across threads are atomic.
// `TLResetOpenWaveForTests` puts them back (the open task must not be running).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "audio/audio_globals.h"
#include "audio/wave_format.h"
#include "platform/tasks/tasks.h"
#include "platform/text/tchar.h"

// Channels of a file that the reader of blocks accepts.
inline constexpr uint16_t kTLMaxFileChannels = 16;
// The highest sample rate opened (Hz).
inline constexpr uint32_t kTLMaxSampleRate = 768000;
// "RipWaves" copies tried per base name: "<base>.<n>.wav" for n = 0..255.
inline constexpr int kTLRipWaveCopyNames = 256;

// Opens `path` (null: `TLLastOpenedWavePath` again) into the current track and starts the open
// task. Returns 1 in every case; failures are reported (a file that does not open with the path
// and the system's reason, "ER_TLwaveunsupported", "ER_TLchannelerror", "ER_TLformaterror",
// "ER_TLnocopyname") and leave no task running. `TLOpenWaveFileOutcome` says how it went.
int TLOpenWaveFile(const TCHAR* path);

// How an open of an audio file went. Each failure but the last two showed one alert.
enum class TLOpenStatus {
  kStarted,          // the open task is on its way, reading `analysisPath`
  kRead,             // the open task has ended (`TLFinishOpen`) and read the file
  kReadFailed,       // the open task has ended without reading the file (it showed why)
  kBusy,             // another open is under way: "ER_TLopening"
  kUnopenable,       // the file does not open for reading: "ER_noopen_" (the path, the system's reason)
  kUnsupported,      // "ER_TLwaveunsupported"
  kTooManyChannels,  // "ER_TLchannelerror"
  kNotPcm,           // "ER_TLformaterror"
  kNoCopyName,       // "ER_TLnocopyname"
  kNotConverted,     // a file of another type did not become a WAV file: the converter's key
  kRefused,          // the preparation of the track refused the open (it said why, unless the
                     // user cancelled a question)
  kNoTrack,          // no current track to open into: no alert
  kNoTask,           // the open task could not be started: no alert
};

struct TLOpenOutcome {
  TLOpenStatus status = TLOpenStatus::kNoTrack;
  // The message key of the alert the open showed; null when it showed none, or when the alert
  // was a ready text (kReadFailed, and kRefused by a preparation that reported otherwise).
  const char* alertKey = nullptr;
  // kStarted, kRead: the file the open task reads (the 16-bit copy in "RipWaves", or the file).
  std::u16string analysisPath;
  // True when the open task was started (whether or not it has ended since) and, once it has
  // ended, read the file.
  bool Opened() const { return status == TLOpenStatus::kStarted || status == TLOpenStatus::kRead; }
};

// `TLOpenWaveFile`, with its outcome: kStarted, or the failure and the key of its alert.
TLOpenOutcome TLOpenWaveFileOutcome(const TCHAR* path);

// Waits (pumping the main loop when called on the main task) until the open task that `outcome`
// started has ended, then shows the reports the task posted; a started open becomes kRead, or
// kReadFailed when the task could not read the file. Other outcomes are left as they are.
void TLFinishOpen(TLOpenOutcome* outcome);

// Converts a file of another audio type into "AIFFTemp/<name>.wav" and opens it. The conversion
// status (0 success; a source that does not open is reported with the system's reason and gives
// `kTLConvertCannotOpen`; another failure is reported as "ER_TLOpeningErrOnMac"). With `outcome`,
// the outcome of the open (kUnopenable or kNotConverted when the conversion failed).
int TLOpenConvertedAudioFile(const TCHAR* path, TLOpenOutcome* outcome = nullptr);

// True when the WAV file can be ripped; else reports why and returns false.
bool TLCheckRipWaveFile(const TCHAR* path);

// Fills a format from a recording format code (rate = table[code / 4] of 48000, 44100, 22050,
// 11025, 8000; code % 4: 8-bit mono, 16-bit mono, 8-bit stereo, 16-bit stereo).
void TLSetWaveFormatFromCode(int32_t code, TLWaveFormat* format);

// Stores the current format into the current track as one 16-bit channel (block align 2,
// 16 bits, bytes per second = rate x 2; tag, channels, rate and extra size kept).
void TLCopyWaveFormatToTrack();

// `TLOpenWaveReader` retried every 10 ms for up to `seconds`; with 0 one failure is followed by
// one 10 ms pause. The last reader code.
int TLOpenWaveReaderRetry(TLWaveReader* reader, const TCHAR* path, int32_t seconds);

// The open task's body (started by `TLStartOpenTask`).
int TLOpenWaveFileDataThread(void* parameter);

// Starts the open task, counting it as running from this call on, so that a wait for it that
// comes before its thread is first scheduled still waits. 0 when it started.
int TLStartOpenTask();

// File mode of the open task: true when the analysis ran to its end or was stopped.
bool TLOpenFullWaveFileInConcurrentSections();

// Reads `byteCount` bytes' worth of one channel at the file's width (byteCount x 8 / bits frames)
// from the reader's current position and writes analysis channel `channel` into `destination`:
// 0 the mean of all channels, 1 the first channel, 2 the second (the first of a mono file).
// Frames the file does not hold read as 0. Files of 0 or more than 16 channels and widths other
// than 8 and 16 bits leave the destination untouched.
void TLReadWaveBlockSamples(TLWaveReader* reader, void* destination, uint32_t byteCount, int32_t channel);

// True from the start of the open task's body until its very end (after `TLOpeningFile` went
// back to 0 in the finishing steps, the task still ends its work and its handle).
bool TLOpenTaskRunning();

// Ends the reading of the file being opened after the block under way (`g_TLStopReading`): what
// was read is still analysed and the finishing steps run.
void TLStopReadingAfterBlock();
// Installs the open task's finishing-step hook (`g_TLOpenFinishingStep`; null: none).
void TLSetOpenFinishingStep(TLOpenFinishingStepHook hook);

// True when the last open task ended without reading its file and reported why (the file went
// missing or unreadable after the checks). Read by `TLFinishOpen` once the task has ended.
bool TLLastOpenTaskFailed();

// Called after each block: false when the task must stop.
bool TLContinueOpenTask(bool hadData, int32_t stepStartCentiseconds);

// Takes (on) or releases (off) the idle-sleep hold.
void TLSetOpenPowerAssertion(bool on);

// Waits (pumping the main loop when called on the main task) until no open task runs, at most
// `timeoutMs`. True when none runs.
bool TLWaitForOpenTask(int32_t timeoutMs);

// The range to analyse (`TLRipRangeStart`, `TLRipRangeEnd`, seconds): a start of 0 or less from
// the beginning, a negative end to the end.
void TLSetRipRange(float start, float end);

// Puts the opening's records (of open_wave_file.cpp, and the stop flag and the power hold of
// open_task.cpp) back to their start-up state and frees the buffers.
void TLResetOpenWaveForTests();
