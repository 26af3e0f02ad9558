// Playback and recording: playback control and the one MIDI player (Global records, declared in
// audio_globals.h: `g_TLPlayback`, `MidiPlayerUse`, the play buttons, `WavePlaybackLock`, the
// MIDI player slot; main task, but the wave player's listener reads and writes the pause position
// and flags), the playback note index, the live mode of the open task, stopping input and the
// MIDI input (the recording devices: recording_devices.h). The recording flags, the song's
// recording wave state and the playback output rate, which the song and the analysis read too,
// are in song/audio_records.h (included).
// The MIDI input and MIDI recording are in midi_input.h; the playback note index is the MIDI
// note tracker's (midi_note_tracker.cpp).
#pragma once

#include <cstdint>

#include "platform/tasks/mutex_handle.h"
#include "platform/text/tchar.h"
#include "song/audio_records.h"

// ---- Playback control (playback_control.cpp, track_midi_playback.cpp)
//
// The one owner of what plays in the wave window's two panes (the performance pane and the score
// preview pane): the wave engine for recorded tracks (audio flag, kTLTrackFlagSequence) and the
// MIDI engine ("Temp0001" in the shared folder played by the one MIDI player) for the others. All
// of it runs on the main task; the wave player's end notice is posted to it.

struct NoteSelection;
class CWavePlayback;

// `TLPlaybackState`: the one playback record (engine globals, `g_TLPlayback`). Times in seconds,
// positions in centiseconds (cs).
struct TLPlaybackState {
  float wavePausePosition = -1;         // -1 none
  float midiPausePosition = -1;         // seconds, or a bar position in bar mode; -1 none
  bool selectionPlay = false;           // a selection or one note plays: stopped, never paused
  bool barMode = false;                 // MIDI positions are bar positions
  bool previewPane = false;             // the score preview pane started it
  bool resumePending = false;           // a pause or suspend stopped the engine; keep its position
  bool stopping = false;                // TLStopWavePlayback is stopping the wave engine
  int32_t startClock = 0;               // Time_Centiseconds at the start
  int32_t startOffset = -1;             // cs at the start clock; -1 none
  int32_t shownPosition = 0;            // cs at the last follow redraw
  int32_t rangeStart = 0;               // cs
  int32_t rangeEnd = 0;                 // cs
  int32_t suspendedPosition = -1;       // cs; -1 none
  float barSeconds = 2;                 // the bar's duration of the running MIDI playback (bar mode)
  CWavePlayback* wavePlayer = nullptr;  // under WavePlaybackLock
};

// `MidiPlayerUse`: who holds the one MIDI player.
enum : uint8_t { kMidiPlayerIdle = 0, kMidiPlayerScore = 1, kMidiPlayerTracks = 3 };

// The wave window's play buttons' states, shown by the window through the engine hooks
// (`setWavePlayButton`): 0 stopped, 1 paused, 2 playing. Index 0 the performance pane, 1 the
// score preview pane. `TLSetPlayButtonState` sets one and tells the window.
enum : int32_t { kPlayButtonStopped = 0, kPlayButtonPaused = 1, kPlayButtonPlaying = 2 };
void TLSetPlayButtonState(int32_t pane, int32_t state);

// Sets the playback format the wave engine and the synthesiser read (`g_TLPlaybackFormat`,
// song_globals.h): rate 0 = 48000, channels 0 = 1, bits 0 = 16; tag 3 (float) above 31 bits, else 1.
void TLSetPlaybackFormat(int32_t rate, int32_t channels, int32_t bits);
// Who holds the one MIDI player (`MidiPlayerUse`): the score playback takes it and gives it back.
void TLSetMidiPlayerUse(uint8_t use);

// ---- Queries

// With countPaused: true at once when a wave pause position is kept. Else true while the wave
// player runs; `playingTrack` and `selection` (when given) get what it plays.
bool TLIsWavePlaying(bool countPaused, bool* playingTrack, NoteSelection** selection);
// True while the MIDI player plays tracks, or, with countPaused, a MIDI pause position is kept.
bool TLIsMidiPlaying(bool countPaused);
// MIDI playing, else `TLIsWavePlaying`; `selectionPlay` gets the selection-play flag when true.
bool TLIsPlaying(bool countPaused, bool* playingTrack = nullptr, bool* selectionPlay = nullptr,
                 NoteSelection** selection = nullptr);
bool TLIsPlayingSelection();
bool TLIsPlayingBars(bool countPaused);
bool TLIsPreviewPlaying(bool countPaused);
// True while a pause position (MIDI or wave) is kept.
bool TLIsPlaybackPaused();
// 0 the performance pane, 1 the score preview pane.
int32_t TLGetPlayingPane();
bool TLGetMidiPausePosition(float* position);
bool TLGetWavePausePosition(float* position);
// The MIDI pause position when kept, else the wave one; false when neither is.
bool TLGetPausePosition(float* position);
// The play position (cs) the waveform view shows: the shown position while tracks play or are
// paused, -1 otherwise; and the end of the played range (cs).
int32_t TLGetShownPlayPosition();
int32_t TLGetPlayRangeEnd();
// The start of the played range (cs).
int32_t TLGetPlayRangeStart();
// Called after a track's working wave changed: nothing to do. 0.
int32_t TLNotifyWaveChanged();
// The bar position of the insertion point: of the insertion time, or, at or past the current
// track's end, the time selection's start bar (0 when none).
float GetInsertionBarPosition();
// `TLGetPreviewStartBar`: where the score preview starts playing (a bar position).
float TLGetPreviewStartBar();

// ---- Commands (main task)

// Play, pause or resume in the performance pane (every caller passes performancePane true).
void TLPlayTrackAudio(bool selectionPlay, NoteSelection* selection, bool performancePane, bool forceWave,
                      float start, float end);
// Play, pause or resume in the score preview pane.
void TLPlayPauseScorePreview(bool selectionPlay, NoteSelection* selection, float start, float end);
// The MIDI engine: the tracks written as "Temp0001" and played.
void TLPlayTracksMidi(bool barMode, bool pitchBends, NoteSelection* selection, bool currentTrackOnly,
                      float start, float end, float leadInBars);
// The metronome lead-in of a recording: plays the tracks with the metronome (bar mode) for
// `TLLeadInBarCount` bars, from the start (`fromStart`) or from the bar position of the current
// track's end; arms the main-loop timer `timerId` to call `callback` once the count-in has played;
// shows the lead-in on the record button. The count-in's length, seconds.
float TLStartRecordingLeadIn(bool fromStart, uint32_t timerId, void (*callback)(void* timer, void* user));
// Plays note `noteIndex` of the current track (after an edit of its pitch).
void TLAuditionNote(int32_t noteIndex);
void TLStopWavePlayback(int32_t ignored = 0);
void TLStopMidiPlayback();
// With a selection play running or `force`, and something playing: stops both engines, true.
bool TLStopPlayback(bool force);
// With nothing playing: forgets every playback position (the pause positions, the start, the
// shown position, the range and a suspended playback's position), as Stop does when idle.
void TLResetPlaybackPositions();
void TLSuspendPlayback();
void TLResumeSuspendedPlayback();
// Plays the original audio when a source is registered: none ever is, so nothing happens.
void TLPlayOriginalAudio();
// Posted by the wave player when its queue stopped (or called directly).
void TLOnWavePlaybackEnded();
void TLDestroyWavePlayback();
// The follow display's null-event handler.
bool TLFollowPlayback(struct NullEventBlock* event, int64_t sequence);

// ---- The one MIDI player (midi_player_slot.cpp)
//
// `MidiPlayerSlot` holds the platform's MIDI file player (platform/media/midi_player.h). Without a
// sound device the first play of the run reports "ER_TLnosounddevice" (`TLFirstMissingDeviceNotice`)
// and every play goes on silently, its position running on the clock.
struct MidiPlayerSlot {
  bool loaded = false;
};
void MidiPlayerCreate(MidiPlayerSlot** slot);
// The one slot that track and score playback share (`g_MidiPlayerSlot`), made at its first use.
MidiPlayerSlot* TLSharedMidiPlayer();
// 0 loaded, 1 when the file could not be loaded.
int32_t MidiPlayerLoad(MidiPlayerSlot* slot, const TCHAR* path);
// 0 playing, 1 when the slot is empty or the player could not start.
int32_t MidiPlayerPlay(MidiPlayerSlot* slot);
void MidiPlayerStop(MidiPlayerSlot* slot);
// True when the slot is empty or the player is not playing.
bool MidiPlayerIsFinished(MidiPlayerSlot* slot);
// The temporary files of MIDI playback in the shared folder, deleted whenever it stops.
void TLDeleteMidiPlaybackFiles();
// The path of "Temp0001" in the shared folder.
void TLMidiPlaybackPath(TCHAR* out);

// Puts the playback records back to their start (tests; ResetAudioGlobals runs it).
void TLResetPlaybackForTests();

// True while the playback note index (the MIDI note tracker's events: notes being played in on
// the MIDI input, or read from a MIDI file) holds notes.
bool TLPlaybackNoteIndexExists();
// `UpdatePlaybackForNoteSwap` on the playback note index: note `note` and the next swapped.
void TLReportNoteSwapToPlayback(uint32_t note);
// Live mode of the open task (recording): reads each block of the take as the capture task
// appends it and posts it to the analysis; at the take's end reads the rest and finishes the
// analysis. True when the analysis was finished (normally or after a stop), false when the
// working file could not be opened or the block buffer not grown.
bool TLReadRecordedWaveData();

// ---- Recording and MIDI input

// The stop command: with `force` false (Escape, the stop items) stops an opening or gives the
// record command (cancel a lead-in, finish a take, or cut a finishing short); with `force` true
// (mode switches, shutdown) sets the stop request, wakes the tasks and waits for the open task at
// most 5 s, then 0.5 s more. True.
bool TLStopInput(bool force);
