// The input session shared by recording and the opening of files: the preparation of a track
// before a file is opened into it, the start and end of an opening session, the current wave
// format and the block buffers, and the creation and deletion of the tracks' working wave files.
// (Recording adds its own parts of the session.) The session's flags, its stop request and
// `TLIsInputBusy`, which the layers below audio read too, are in song/audio_records.h.
//
// Global records: `g_TLInputSession` and `g_TLStopRequest` (song/audio_records.h, changed through
// its calls), the capture session `g_TLCaptureSession`, the one `TLWaveWriter` and
// `TLCurrentWaveFormat` (input_session.cpp, declared in audio_globals.h).
// `TLResetInputSessionForTests` puts back all but the current format (`TLReleaseWaveBuffers`).
#pragma once

#include <atomic>
#include <cstdint>

#include "audio/audio_globals.h"
#include "audio/wave_format.h"
#include "platform/tasks/tasks.h"
#include "platform/text/tchar.h"

// The record status text (`TLSetRecordButtonState`) and the state it shows: audio_globals.h.

// Free bytes an opening needs on the shared folder's volume: more than this.
inline constexpr uint32_t kTLOpenMinFreeBytes = 104857599u;

// Checks and prepares the track that a file is opened into: refuses while recording
// ("ER_TLcapturing") or opening ("ER_TLopening"), with 104,857,599 free bytes or fewer
// ("ER_TLdiscsp1min"), when the rip options are cancelled, a new song is refused or the track
// cannot be inserted. Marks the track as holding audio (flag bit 7), names it "MGS_TLTrack" and
// makes the file's base name the current project rip. True when the open may go on.
bool TLPrepareOpenTrack(const TCHAR* path, bool newTrack);

// The current track made ready for audio coming in (opened or recorded): flag bit 7, the name
// "MGS_TLTrack", pitch-bend notes on a log-frequency scale, selected. False when no track is current.
bool TLMarkInputTrack();

// The user-interface start of an opening session.
void TLBeginOpeningSession();

// Ends a recording or opening session: stop request set, open task resumed, working wave
// scrambled again, flags cleared; in MIDI driver mode the song cleared and
// `InputSessionEndedHook` called; stop request cleared. 0.
int TLEndInputSession();

// After a session: puts an inserted recording's tail back behind the new audio (not in MIDI
// driver mode), refreshes the views and marks the project changed.
void TLFinaliseInput();

// Asks a running opening to stop (not in MIDI driver mode).
void TLStopOpeningInput();

// Creates the track's working wave file empty (60-byte header) from the current format: 0, or 1
// when the file cannot be created. Recorded bytes = 0.
int TLCreateWorkingWave(int32_t track);

// Frees the current format copy, destroys the writer and deletes the working wave files of every
// track (`all`) or the current one, unless a keep flag is set.
void TLDeleteWorkingWaves(bool all, bool keepA, bool keepB);

// Points `TLCurrentWaveFormat` back at the default block (tag 1, all else 0), freeing the file's
// format copy.
void UseDefaultFormat();

// `UseDefaultFormat`, and frees the block buffers. Not while the open task runs.
void TLReleaseWaveBuffers();

// Under `TLWaveFileLock`: scrambles the current track's working wave file.
void TLRescrambleCurrentWave();

// Record button state 0 waiting, 1 lead-in, 2 capturing, 3 finishing: the record item's label
// (through `setRecordItemLabel`) and the status text `g_TLRecordStatusText`.
void TLSetRecordButtonState(int32_t state);
// Seconds recorded but not analysed yet.
float TLBehindSeconds();
// The status bar's texts of a session (title, analysed position or percentage, recorded length),
// shown through `setInputStatus`.
void TLUpdateInputStatus();
// Opens the waveform view, keeps the end of the take in sight while recording, updates the texts.
void TLRefreshInputView();
// The one-second timer of a session: redraws the view and the meter, updates the texts.
void TLInputTimerTick();
// Closes the input unit and frees the capture ring when no capture task holds it.
void TLReleaseCaptureBuffers();

void TLResetInputSessionForTests();
