// The audio subsystem's own global records, declared together (each defined in the file named in
// its section, its type in that file's header): the writer of working wave files and the lock
// around them, the records of the opening of a file (its format, paths, length, range, task,
// channel count, power hold, stop flag and finishing-step hook), the record button, the recording
// devices, playback control and the MIDI player, port control, wave playback and the MIDI
// recorder. The records that the layers below audio read too (the input session, the stop
// request, the open stage, the block buffers, the recording flags) are in song/audio_records.h,
// included here.
//
// `TLResetAudioGlobals` (audio_reset.h) puts every one of them back but the finishing-step hook,
// which the ripping worker installs once at start-up.
#pragma once

#include <atomic>
#include <cstdint>

#include "audio/open_finishing_step.h"
#include "platform/media/audio_input.h"
#include "platform/tasks/tasks.h"
#include "platform/text/tchar.h"
#include "song/audio_records.h"

class CWavePlayback;    // wave_playback.h
class PortCntrl;        // port_control.h
struct MidiPlayerSlot;  // playback.h
struct TLCaptureRing;
struct TLCaptureSession;
struct TLFrameCarry;
struct TLLiveRead;
struct TLMidiRecorder;
struct TLPlaybackState;         // playback.h
struct TLRecordingDeviceTable;  // recording_devices.h
struct TLSynthComponent;
struct TLWaveFormat;
struct TLWaveWriter;

inline constexpr int kTLWavePathUnits = 1024;

// ---- The input session (input_session.cpp)

// The writer of working wave files (replaced only under `TLWaveFileLock`).
extern TLWaveWriter g_TLWaveWriter;

// The format of the audio being opened or recorded: the default block (tag 1, all else 0)
// between uses, else an owned heap copy of the file's format of `TLCurrentWaveFormatBytes`.
extern TLWaveFormat* TLCurrentWaveFormat;
extern uint32_t TLCurrentWaveFormatBytes;

// The record status text (`TLSetRecordButtonState`, input_session.h) and the state it shows.
inline constexpr int kTLRecordStatusUnits = 64;
extern TCHAR g_TLRecordStatusText[kTLRecordStatusUnits];
extern int32_t g_TLRecordButtonState;

// ---- Working wave files (wave_scramble.cpp)

// The lock around every unscramble, open, read or write, close and scramble sequence on a
// working wave file (taken with kWaitForever; the functions of wave_format.h do not take it).
extern MutexHandle TLWaveFileLock;

// ---- Recording devices (recording_devices.cpp; the table itself: recording_devices.h)

// The recording sources: the MIDI inputs and audio input devices, and the choices among them.
extern TLRecordingDeviceTable g_TLRecordingDevices;
// Input devices listed by `enumerateRecordingDevices` and the MIDI sources found.
extern int32_t g_TLRecordingDeviceCount;
extern int32_t g_TLMidiSourceCount;

// ---- Recording (wave_recording.cpp, capture_task.cpp, live_analysis.cpp; types: recording.h)

// The recording format (`TLChooseRecordingFormat`) and the 20 "present" flags of the format
// indexes (`TLInitRecordingFormats`).
extern TLWaveFormat g_TLRecordingFormat;
extern uint8_t g_TLRecordingFormatPresent[20];
// The input unit (null until a recording sets it up; closed by `TLReleaseCaptureBuffers`), the
// bytes per frame it delivers, and whether its first buffer arrived.
extern AudioIn::InputStream* g_TLInputUnit;
extern uint32_t g_TLCaptureBytesPerFrame;
extern std::atomic<uint8_t> g_TLFirstCallback;
// The audio subsystem's own part of the input session: the capture and its task, the lead-in,
// the record command's last toggle (input_session.cpp).
extern TLCaptureSession g_TLCaptureSession;
// The capture ring (null when none) and its lock; the frame carry of the capture task.
extern TLCaptureRing* g_TLCaptureRing;
extern MutexHandle TLCaptureRingLock;
extern TLFrameCarry g_TLFrameCarry;
// Held by the open task around each block it reads in live mode; taken and released by a stop to
// wait until the open task is between two blocks.
extern MutexHandle TLLiveReadLock;
// The positions of live mode (TLLiveRead, recording.h).
extern TLLiveRead g_TLLive;
// MIDI driver mode's latency (seconds).
extern float g_TLLatency;

// ---- Opening a file (open_wave_file.cpp)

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

// Analysis channels read per block: 1 (the mean of all channels) in this program.
extern uint32_t g_TLAnalysisChannelCount;

// ---- The open task (open_task.cpp)

// True from the start of the open task's body until its very end (`TLOpenTaskRunning`).
extern std::atomic<bool> g_TLOpenTaskRunning;

// The power assertion (idle-sleep hold) of the open task.
extern uint32_t TLOpenPowerHoldId;
extern std::atomic<bool> TLOpenPowerHeld;

// Set to end the reading of the file being opened after the block under way: unlike a stop
// request, the blocks read so far are still analysed and the finishing steps run (the ripping
// worker's finish-now). Cleared by `TLOpenWaveFile`.
extern std::atomic<bool> g_TLStopReading;

// Called by the open task's finishing steps (open_finishing_step.h); null in the application.
extern std::atomic<TLOpenFinishingStepHook> g_TLOpenFinishingStep;

// ---- The MIDI note tracker (midi_note_tracker.cpp)

// The recorder of the process, null before `TLCreateMidiRecorder` and after `TLDeleteMidiRecorder`.
extern TLMidiRecorder* g_TLMidiRecorder;
// The MIDI inputs that the recording-device choice lists: always none.
extern int32_t g_TLMidiInputCount;

// ---- Playback control (playback_control.cpp; types: playback.h)

// The one playback record (`TLPlaybackState`).
extern TLPlaybackState g_TLPlayback;
// Guards the wave player pointer, its creation and deletion; never held while waiting for
// `WaveFillLock`.
extern MutexHandle WavePlaybackLock;
// Who holds the one MIDI player (kMidiPlayerIdle, kMidiPlayerScore or kMidiPlayerTracks).
extern uint8_t MidiPlayerUse;
// The wave window's play buttons' states (kPlayButtonStopped, ...): index 0 the performance
// pane, 1 the score preview pane. `TLSetPlayButtonState` sets one and tells the window.
extern int32_t g_TLWavePlayButtons[2];

// ---- MIDI playback of the tracks (track_midi_playback.cpp)

// The slot of the platform's one MIDI file player (playback.h).
extern MidiPlayerSlot* g_MidiPlayerSlot;

// ---- MIDI port control (port_control.cpp)

// The MIDI output port control of the process: null while none exists, which is always once
// `TLCreateMidiPortControl` has run (no port can be activated).
extern PortCntrl* g_TLPortControl;

// ---- Wave playback (wave_playback.cpp) and note synthesis (note_synthesis.cpp)

// Frames in a playback block: 512.
extern uint32_t g_TLPlaybackBlockFrames;
// Playback control's part of the stop notification: called by `WavePlaybackRunningChanged` on the
// pull thread when the queue has stopped (keep the pause position, post `TLOnWavePlaybackEnded`
// to the main queue, set the pane's play button). Null (nothing) until playback control installs
// it. It runs while `CWavePlayback::Stop` or `Dispose` may hold `WaveFillLock` and wait for the
// pull thread, so it must not take that lock.
using TLWavePlaybackStoppedHandler = void (*)(CWavePlayback* playback);
extern std::atomic<TLWavePlaybackStoppedHandler> g_TLWavePlaybackStopped;

// Held by the wave playback's fill for a whole fill and by its start, stop and dispose; playback
// control takes and releases it once after a dispose.
extern MutexHandle WaveFillLock;
// Held around each render of the synthesiser; the fill only tries it.
extern MutexHandle SynthRenderLock;
// Set by the wave playback's fill before each render, read by the synthesiser: the chunk begins
// at the play range's start block / ends at its end block.
extern std::atomic<uint8_t> g_TLChunkAtRangeStart;
extern std::atomic<uint8_t> g_TLChunkAtRangeEnd;
// The synthesiser's component table (`TLSynthComponent`, note_synthesis.h): null until the
// first render makes its 18,432 entries, then kept.
extern TLSynthComponent* g_TLSynthComponents;

// The audio subsystem's one reset for tests (audio_reset.cpp): `TLResetAudioGlobals` and the
// records of the audio stand-ins (recording flags, the song's wave state).
void ResetAudioGlobals();
