// Wave recording: the record command and the capture start and finish, the recording formats,
// the input set-up of a recording (device, rate, buffer size, input unit, capture buffers), the
// capture path (input callback, capture task, one append pass) and the live analysis of the take
// (the open task's live mode). The session's other parts (stops, status texts, record button,
// the input timer) are in input_session.h.
//
// Global records: the recording section of audio_globals.h (format, input unit, capture ring and
// carry, live positions, latency, the capture session `g_TLCaptureSession`) and the session fields
// of `g_TLInputSession`, changed through the calls of song/audio_records.h. The commands run on
// the main task; `TLCaptureInputProc` on the input device's capture thread; the capture task and
// `TLRecordCapturedData` on the capture task; `TLReadRecordedWaveData` and `TLPostRecordedBlock`
// on the open task.
#pragma once

#include <atomic>
#include <cstdint>

#include "audio/capture_ring.h"
#include "audio/wave_format.h"
#include "platform/tasks/tasks.h"

// The positions of live mode, in samples of the working wave file unless said.
struct TLLiveRead {
  std::atomic<uint32_t> startPosition{0};    // where this take's analysis starts
  std::atomic<uint32_t> currentPosition{0};  // first sample of the next block to read
  std::atomic<uint32_t> total{0};            // sample count, known once the take is finishing
  std::atomic<uint32_t> readPosition{0};     // bytes of the file's data already read
  uint32_t lastReadBytes = 0;                // bytes read for the block just posted
  uint32_t fillBytes = 0;                    // block buffer contents, bytes
  uint32_t fillSamples = 0;                  // and samples
  uint32_t deliveredBytes = 0;               // running totals handed to the analysis
  uint32_t deliveredSamples = 0;
  uint32_t blockDelivered = 0;  // reset before each block
};

// The audio subsystem's own part of the input session (`g_TLCaptureSession`; the part that the
// layers below audio read is `g_TLInputSession`, song/audio_records.h).
struct TLCaptureSession {
  std::atomic<uint8_t> capturing{0};
  float sessionStartTime = 0.0f;  // seconds
  float behindSeconds = 0.0f;     // seconds of the take not yet analysed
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

// The track flag bit that keeps audio out of a track: the record command refuses a take into it.
inline constexpr uint8_t kTLTrackFlagWaveDisabled = 0x04;

// ---- Formats ----------------------------------------------------------------------------------

inline constexpr int32_t kTLRecordingFormatCount = 20;
// Index 5: 44100 Hz 16-bit mono; index 9: 22050 Hz 16-bit mono (MIDI driver mode).
inline constexpr int32_t kTLRecordingFormatCd = 5;
inline constexpr int32_t kTLRecordingFormatDriver = 9;

// The format of index 0..19: rate 48000, 44100, 22050, 11025, 8000 Hz for index / 4; index mod 4:
// 8-bit mono, 16-bit mono, 8-bit stereo, 16-bit stereo; PCM.
TLWaveFormat TLRecordingFormatForIndex(int32_t index);
// Marks each index present when it is mono and not 48000 Hz (start-up).
void TLInitRecordingFormats();
// Installs the recording format: the track's rate and bits (mono) when it holds frames, else index
// 5 (9 in MIDI driver mode); `TLCurrentWaveFormat` becomes a copy of it and the track takes it.
// 0, or 1 when no track is current or the copy cannot be made.
int32_t TLChooseRecordingFormat(bool forWaveRecording);

// The main-loop timers of a session: the lead-in's end and the one-second input timer.
inline constexpr uint32_t kTLLeadInTimerId = 4663;
inline constexpr uint32_t kTLInputTimerId = 4664;

// ---- The record command ---------------------------------------------------------------------------

// The record command: cancels a lead-in, starts a recording, finishes a running one, or forces
// the stop of a finishing one. 0, or 1 when refused or failed. `newTrack`: into a new track.
int32_t TLToggleWaveRecording(bool newTrack);
// The length of a recording's lead-in, bars: 1 + the fraction of its bar reached at the current
// track's end.
float TLLeadInBarCount();
// The second half of a session start: capture runs, the open task starts reading the take.
void TLStartCapture(bool fromLeadInTimer);
// Stops the capture and lets the analysis drain the take. 0.
int32_t TLFinishRecording();
// Starts or stops the input unit: 0, or the device's status (printed to standard error).
int32_t TLRunInputUnit(bool start);

// ---- Input set-up (recording_devices.cpp) --------------------------------------------------------

// The UID of the device to record from: the chosen device's, or "" (the default) when none is
// listed.
const char* TLGetInputDeviceUid();
// The input unit's buffer size in force after matching it to whole analysis frames: with the
// device's range, the size in force `inForce` (frames), `bytesPerFrame`, the hop (samples per
// analysis frame) and the bits per sample. Returns the frames to set (`inForce` when it already
// holds whole frames or no whole-frame size fits the range).
uint32_t TLMatchBufferFrames(uint32_t minFrames, uint32_t maxFrames, uint32_t inForce, uint32_t bytesPerFrame,
                             uint32_t hopSamples, uint32_t bits);
// The whole input set-up of a recording for `format`: the device opened at the format's rate,
// its buffer matched to whole analysis frames, the capture ring (32 analysis blocks) and carry
// made. 0, or a device status (each failure printed to standard error).
int32_t CreateCaptureBuffer(const TLWaveFormat& format);
// The format the input unit delivers (zeroed but the tag when none is set up).
void GetCurrentCaptureFormat(TLWaveFormat* out);
// MIDI driver mode's latency: clamped to 1.8 .. 5.0 s and rounded to a tenth.
float TLClampLatency(float seconds);
float TLLatencyMin();
float TLLatencyMax();
float TLRoundToTenth(float x);
// Sets the MIDI driver mode's latency (seconds) as the settings give it; a recording clamps it.
void TLSetLatency(float seconds);
// Zeroes the lead-in skip, the live positions and the status values.
void TLResetCaptureCounters();

// ---- Capture path (capture_task.cpp) --------------------------------------------------------------

// The input callback: appends the device buffer to the capture ring (an overrun is counted and
// printed) and resumes the capture task.
void TLCaptureInputProc(void* user, const void* bytes, uint32_t frames);
// The input device disappeared: the capture ends and the take is finished with what it holds.
void TLCaptureDeviceLost(void* user);
// The capture task's entry.
int TLRecordCapturedDataThread(void* parameter);
// One pass: takes the ring's bytes, keeps whole analysis frames, updates the meter, checks the
// disk and appends to the working wave file. 0, or 1 when the take had to end or recording had
// stopped.
int32_t TLRecordCapturedData();

// Why a take ended by itself (`g_TLCaptureSession.captureFault`).
enum TLCaptureFault : uint8_t {
  kTLCaptureFaultNone = 0,
  kTLCaptureFaultDeviceLost = 1,
  kTLCaptureFaultLowDisk = 2,
  kTLCaptureFaultWriteFailed = 3,
  kTLCaptureFaultNoFile = 4,  // the working wave file could not be opened for an append
};
// True while the capture task runs.
bool TLCaptureTaskRunning();

// Free bytes on the shared folder's volume as the capture task sees them (tests replace it; null
// puts back `File_GetFreeSpace`).
using TLFreeSpaceProbe = uint32_t (*)();
void TLSetCaptureFreeSpaceProbe(TLFreeSpaceProbe probe);

// ---- Live analysis (live_analysis.cpp) ---------------------------------------------------------

// Posts the block in the buffer and advances the position: true when the take is complete or the
// analysis refused the block.
bool TLPostRecordedBlock();

// ---- MIDI driver mode's echo task (midi_echo.cpp) ----------------------------------------------

// The echo task's entry: waits on its semaphore, then every 10 ms looks under the echo lock for
// queued notes (none is ever queued) until its stop flag is set; then empties its count, deletes
// its semaphore and clears its handle.
int TLMidiEchoTask(void* parameter);
// Creates the echo task when none exists: `suspended` (a recording: the open task resumes it once
// the first data has arrived) or running (an opening).
void TLCreateMidiEchoTask(bool suspended);
void TLResumeMidiEchoTask();
// Sets the echo task's stop flag under the echo lock and wakes it; nothing when none exists.
void TLStopMidiEchoTask();
// True from the echo task's creation until it has ended.
bool TLMidiEchoTaskExists();

// Puts the recording records back to their start (tests; `TLResetAudioGlobals` runs it).
void TLResetRecordingForTests();
