// Playback control of the wave window's two panes: the playback record and its queries, playing,
// pausing and resuming the performance pane and the score preview, the wave engine's start, stop
// and end, suspending across a display change, one note while editing, and the follow display.
// The MIDI engine's own steps are in track_midi_playback.cpp.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

#include "audio/audio_globals.h"
#include "audio/playback.h"
#include "audio/wave_playback.h"
#include "platform/hooks.h"
#include "platform/platform_globals.h"
#include "platform/tasks/main_queue.h"
#include "platform/tasks/null_events.h"
#include "platform/tasks/tasks.h"
#include "platform/windows/window_table.h"
#include "platform/windows/windows.h"
#include "song/audio_records.h"
#include "song/note_selections.h"
#include "song/song_globals.h"
#include "song/time_base.h"
#include "song/track_table.h"

// Turns the play, pause and stop commands of both panes into calls to the wave engine or to
// TLPlayTracksMidi, and answers what plays and where. A play command settles the range, then
// pauses, stops or starts an engine. Once a wave player runs, TLFollowPlayback moves the display
// from the clock until the player's stop notice, posted to the main task, reaches
// TLOnWavePlaybackEnded, which deletes the player. All steps share g_TLPlayback. Stopping the wave
// engine clears its pause position, so code that pauses saves the position first and restores it
// after the stop.
TLPlaybackState g_TLPlayback;
uint8_t MidiPlayerUse = kMidiPlayerIdle;
int32_t g_TLWavePlayButtons[2] = {kPlayButtonStopped, kPlayButtonStopped};
// Guards the wavePlayer pointer and the object behind it. It must not be held while WaveFillLock
// is awaited, so TLDestroyWavePlayback releases it before taking that one.
MutexHandle WavePlaybackLock = nullptr;

void TLSetMidiPlayerUse(uint8_t use) { MidiPlayerUse = use; }

namespace {

int32_t NowCs() { return Time_Centiseconds(); }

// The index is checked first, so a track number outside the table gives false instead of reading
// past g_TLTracks.
bool IsRecordedTrack(int32_t track) {
  return TLIsTrackIndex(track) && (g_TLTracks[track].flags & kTLTrackFlagSequence) != 0;
}

// The current play position in centiseconds.
int32_t PlayPositionCs() { return NowCs() - g_TLPlayback.startClock + g_TLPlayback.startOffset; }

void RedrawWaveWindow() {
  if (!Window_IsReal(g_WaveWindow)) return;
  g_Hooks.refreshWaveviewPointer();
  Window_Invalidate(g_WaveWindow);
}

// The lock is held across the IsRunning call because TLDestroyWavePlayback deletes the player
// under the same lock; a pointer copied out and used later could be stale.
bool WaveEngineRuns() {
  bool running = false;
  Mutex_Lock(&WavePlaybackLock, kWaitForever);
  running = g_TLPlayback.wavePlayer != nullptr && g_TLPlayback.wavePlayer->IsRunning();
  Mutex_Unlock(&WavePlaybackLock);
  return running;
}

// TLOnWavePlaybackEnded and TLResetPlaybackForTests deregister with the same kind, window, icon
// and handler; a change to one of these calls must be made in all.
void RegisterFollow() {
  Event_RegisterHandler(kNullEventKind, g_NullEventWildcardWindow, g_NullEventWildcardIcon, TLFollowPlayback);
}

// The performance pane's range defaults (step 7 of the play command). False when nothing is to
// be played.
bool ChoosePerformanceRange(NoteSelection*& selection, float& start, float& end, int32_t track) {
  // One frame is the margin added around a range taken from the time selection or the notes. With
  // a frame of 0.01 s, a shown selection of 2.0 to 3.0 s plays from 1.99 to 3.01 s.
  const float frame = static_cast<float>(g_TLTracks[track].framePeriod);
  // A selection with a nonzero id overrides the caller's start and end with its own time span,
  // without the frame margin. A span that ends at or before 0, or is empty once its start is
  // raised to 0, plays nothing.
  if (selection != nullptr && selection->id != 0) {
    float earliest = -1;
    float latest = -1;
    g_Hooks.noteSelectionTimeSpan(&earliest, &latest, true, selection);
    if (latest <= 0) return false;
    end = latest;
    start = std::max(earliest, 0.0f);
    return start < end;
  }
  float shownStart = -1;
  float shownEnd = -1;
  const bool shown = g_Hooks.timeSelectionSpan(&shownStart, &shownEnd);
  float notesStart = -1;
  float notesEnd = -1;
  const bool hasNotes = g_Hooks.noteSelectionTimeSpan(&notesStart, &notesEnd, true, g_NoteSelectionList) >= 0;
  // Only a start or end of -1 is filled in; a value the caller gave stays. The shown time
  // selection goes before the selected notes, and with neither the value stays -1, which later
  // means the song's start or end.
  if (start == -1) {
    const float found = shown && shownStart >= 0 ? shownStart : (hasNotes ? notesStart : -1.0f);
    if (found >= 0) start = std::max(0.0f, found - frame);
  }
  if (end == -1) {
    if (shown && shownEnd >= 0 && shownEnd > start) {
      end = shownEnd + frame;
      // An end taken from a selection makes this a selection play, even if the caller asked for an
      // ordinary one. A second press then stops it instead of pausing it.
      g_TLPlayback.selectionPlay = true;
      selection = g_NoteSelectionList;
    } else if (hasNotes && notesEnd + frame >= 0) {
      end = notesEnd + frame;
      g_TLPlayback.selectionPlay = true;
      selection = g_NoteSelectionList;
    }
  }
  return true;
}

// Counts the wave players made; a stop notice of an earlier player is ignored, so that a notice
// still queued when a new play started cannot end the new one.
std::atomic<uint32_t> g_wavePlayerGeneration{0};

// The wave player's queue stopped (its pull thread): everything else runs on the main task, where
// a kept pause position survives the end notice and shows the pane paused.
void OnWaveQueueStopped(CWavePlayback*) {
  const uint32_t generation = g_wavePlayerGeneration.load();
  MainQueue_Post([generation] {
    // The number was read when the queue stopped. If TLPlayTrackAudio has raised it since, the
    // notice belongs to a replaced player, and acting on it would destroy the new one.
    if (generation != g_wavePlayerGeneration.load()) return;
    TLOnWavePlaybackEnded();
    // TLOnWavePlaybackEnded clears the pause position unless resumePending was set, so a position
    // still kept here means the stop was a pause.
    if (g_TLPlayback.wavePausePosition < 0) return;
    TLSetPlayButtonState(TLGetPlayingPane(), kPlayButtonPaused);
    if (Window_IsReal(g_WaveWindow)) Window_Invalidate(g_WaveWindow);
  });
}

}  // namespace

void TLSetPlayButtonState(int32_t pane, int32_t state) {
  // Every pane other than 0 shares the second entry, which keeps the index in range; the hook gets
  // the pane number unchanged.
  g_TLWavePlayButtons[pane == 0 ? 0 : 1] = state;
  g_Hooks.setWavePlayButton(pane, state);
}

void TLSetPlaybackFormat(int32_t rate, int32_t channels, int32_t bits) {
  TLWaveFormat f = g_TLPlaybackFormat;
  f.extraSize = 0;
  f.sampleRate = rate != 0 ? static_cast<uint32_t>(rate) : 48000;
  f.bitsPerSample = static_cast<uint16_t>(bits != 0 ? bits : 16);
  f.channels = static_cast<uint16_t>(channels != 0 ? channels : 1);
  // The derived sizes come from the values after the defaults are applied. All zeros give 48000
  // Hz, one channel and 16 bits, so 2 bytes a frame and 96000 bytes a second; 44100 Hz mono at 32
  // bits gives 4 and 176400, with tag 3.
  f.blockAlign = static_cast<uint16_t>(f.channels * (f.bitsPerSample / 8));
  f.bytesPerSecond = f.sampleRate * f.blockAlign;
  f.formatTag = f.bitsPerSample > 31 ? 3 : 1;
  SetPlaybackFormat(f);
}

// ---- Queries ----------------------------------------------------------------------------------

bool TLIsWavePlaying(bool countPaused, bool* playingTrack, NoteSelection** selection) {
  // This early return leaves playingTrack and selection unwritten, while the path below resets
  // both even when nothing plays. Callers that count pauses should initialise them.
  if (countPaused && g_TLPlayback.wavePausePosition >= 0) return true;
  Mutex_Lock(&WavePlaybackLock, kWaitForever);
  if (playingTrack != nullptr) *playingTrack = false;
  if (selection != nullptr) *selection = nullptr;
  CWavePlayback* player = g_TLPlayback.wavePlayer;
  const bool playing = player != nullptr && player->IsRunning();
  if (playing) {
    if (playingTrack != nullptr) *playingTrack = player->IsPlayingTrack();
    if (selection != nullptr) *selection = player->GetSelection();
  }
  Mutex_Unlock(&WavePlaybackLock);
  return playing;
}

bool TLIsMidiPlaying(bool countPaused) {
  if (countPaused && g_TLPlayback.midiPausePosition >= 0) return true;
  // The player itself is not asked whether it has finished, so this stays true after the last note
  // until TLFollowPlayback notices the end and frees the player.
  return g_MidiPlayerSlot != nullptr && MidiPlayerUse == kMidiPlayerTracks;
}

bool TLIsPlaying(bool countPaused, bool* playingTrack, bool* selectionPlay, NoteSelection** selection) {
  // MIDI is asked first, and when it plays TLIsWavePlaying is not called, so playingTrack and
  // selection keep what the caller put in them.
  const bool playing = TLIsMidiPlaying(countPaused) || TLIsWavePlaying(countPaused, playingTrack, selection);
  if (playing && selectionPlay != nullptr) *selectionPlay = g_TLPlayback.selectionPlay;
  return playing;
}

bool TLIsPlayingSelection() { return g_TLPlayback.selectionPlay && TLIsPlaying(false); }

bool TLIsPlayingBars(bool countPaused) { return TLIsPlaying(countPaused) && g_TLPlayback.barMode; }

bool TLIsPreviewPlaying(bool countPaused) {
  // A song whose one track is recorded does not count as a bar-based preview, matching the test by
  // which TLPlayPauseScorePreview plays such a song in seconds.
  return TLIsPlaying(countPaused) && g_TLPlayback.previewPane && !(g_TLTrackCount == 1 && IsRecordedTrack(0));
}

bool TLIsPlaybackPaused() {
  return g_TLPlayback.midiPausePosition >= 0 || g_TLPlayback.wavePausePosition >= 0;
}

int32_t TLGetPlayingPane() { return g_TLPlayback.previewPane ? 1 : 0; }

bool TLGetMidiPausePosition(float* position) {
  *position = g_TLPlayback.midiPausePosition;
  return *position >= 0;
}

bool TLGetWavePausePosition(float* position) {
  *position = g_TLPlayback.wavePausePosition;
  return *position >= 0;
}

bool TLGetPausePosition(float* position) {
  // The MIDI position wins when both are kept. On false, position holds the negative wave value,
  // not what the caller had there.
  return TLGetMidiPausePosition(position) || TLGetWavePausePosition(position);
}

int32_t TLGetShownPlayPosition() { return TLIsPlaying(true) ? g_TLPlayback.shownPosition : -1; }

int32_t TLGetPlayRangeEnd() { return g_TLPlayback.rangeEnd; }

int32_t TLGetPlayRangeStart() { return g_TLPlayback.rangeStart; }

int32_t TLNotifyWaveChanged() { return 0; }

float TLGetPreviewStartBar() {
  const float t = g_Hooks.insertionTime();
  // An insertion point within a millisecond of the track's end counts as being at the end. With a
  // 10 s track, 9.9995 s falls through to the marked bar, or to bar 0 when none is marked.
  if (TLIsTrackIndex(g_TLCurrentTrack) && t < TLGetTrackDuration(g_TLCurrentTrack) - 0.001)
    return g_Hooks.viewTimeToBarPosition(t);
  const float marked = g_Hooks.markedPreviewBar();
  return marked >= 0 ? marked : 0.0f;
}

float GetInsertionBarPosition() {
  const float t = g_Hooks.insertionTime();
  if (TLIsTrackIndex(g_TLCurrentTrack) && t < TLGetTrackDuration(g_TLCurrentTrack))
    return g_Hooks.viewTimeToBarPosition(t);
  float start = -1;
  float end = -1;
  if (!g_Hooks.timeSelectionSpan(&start, &end) || start < 0) return 0;
  return g_Hooks.viewTimeToBarPosition(start);
}

// ---- Commands ---------------------------------------------------------------------------------

void TLPlayTrackAudio(bool selectionPlay, NoteSelection* selection, bool performancePane, bool forceWave,
                      float start, float end) {
  // The track of a given selection wins over the current track, so a selection plays its own track
  // even when another is current.
  const int32_t track = selection != nullptr ? GetNoteSelectionTrack(selection) : g_TLCurrentTrack;
  if (!TLIsTrackIndex(track)) return;
  if (g_Hooks.isScorePlaying(true)) {
    g_Hooks.stopScorePlayback();
    return;
  }
  const bool useWave = forceWave || IsRecordedTrack(track);
  // Only one engine may play. MIDI is also stopped when the preview started it, even if this play
  // uses MIDI again; MIDI of the performance pane is left for TLPlayTracksMidi to handle.
  if ((g_TLPlayback.previewPane || useWave) && TLIsMidiPlaying(true)) TLStopMidiPlayback();
  if (!selectionPlay && TLIsPlayingSelection()) {
    // The selection play stops, whichever engine plays it.
    if (WaveEngineRuns()) TLStopWavePlayback();
    if (TLIsMidiPlaying(false)) TLStopMidiPlayback();
    // On a MIDI track the press has done its work by stopping the selection; on a wave track the
    // command carries on.
    if (!useWave) return;
  }
  // Stored before the range is chosen, because ChoosePerformanceRange may raise it to true and a
  // later store would undo that.
  g_TLPlayback.selectionPlay = selectionPlay;
  const TLTrack& t = g_TLTracks[track];
  TLSetPlaybackFormat(static_cast<int32_t>(t.waveFormat.sampleRate), 1, t.waveFormat.bitsPerSample);
  if (performancePane && !ChoosePerformanceRange(selection, start, end, track)) return;
  g_TLPlayback.barMode = false;
  g_TLPlayback.previewPane = !performancePane;
  const int32_t pane = TLGetPlayingPane();

  // The playback mode is always 1: MIDI for ordinary tracks.
  if (!useWave) {
    TLPlayTracksMidi(false, g_WaveviewNoteMode == 8, selection, true, start, end, 0);
    return;
  }

  // Pause.
  const bool running = WaveEngineRuns();
  if (g_TLPlayback.wavePausePosition < 0 && running && !g_TLPlayback.selectionPlay) {
    // The pause position is the clock's running position plus one centisecond, in seconds. Started
    // at clock 1000 with offset 200 and paused at clock 1350, the position is 550, so 5.51 s is
    // kept.
    g_TLPlayback.wavePausePosition = static_cast<float>(PlayPositionCs() + 1) / 100.0f;
    TLSetPlayButtonState(pane, kPlayButtonPaused);
  }
  if (running) {
    // TLStopWavePlayback clears the pause position and resumePending, so the values are saved
    // before it and put back after. With resumePending set, the end notice that arrives later
    // leaves the position alone. A selection play arrives with -1 and so shows stopped.
    const float kept = g_TLPlayback.wavePausePosition;
    const bool barMode = g_TLPlayback.barMode;
    const bool preview = g_TLPlayback.previewPane;
    TLStopWavePlayback();
    g_TLPlayback.resumePending = true;
    g_TLPlayback.wavePausePosition = kept;
    g_TLPlayback.barMode = barMode;
    g_TLPlayback.previewPane = preview;
    TLSetPlayButtonState(pane, kept >= 0 ? kPlayButtonPaused : kPlayButtonStopped);
    return;
  }

  // Resume.
  if (g_TLPlayback.wavePausePosition >= 0) {
    // The kept position replaces the start chosen above, but the end is the one just worked out,
    // so a resume follows the selection as it is now.
    start = g_TLPlayback.wavePausePosition;
    g_TLPlayback.wavePausePosition = -1;
  }
  if (!g_TLPlayback.selectionPlay) TLSetPlayButtonState(pane, kPlayButtonPlaying);
  if (end >= 0 && start >= end) return;

  // The old player goes and the generation rises before the new player exists, so no notice from
  // the old one can carry the new number.
  TLDestroyWavePlayback();
  g_TLWavePlaybackStopped = OnWaveQueueStopped;
  ++g_wavePlayerGeneration;
  Mutex_Lock(&WavePlaybackLock, kWaitForever);
  CWavePlayback* player = new CWavePlayback();
  g_TLPlayback.wavePlayer = player;
  Mutex_Unlock(&WavePlaybackLock);
  if (!player->Open(nullptr, &g_TLPlaybackFormat, selection, performancePane, start, end) ||
      !player->PrimeBuffers()) {
    // Disposed of outside the player lock (never held while the fill lock is awaited); the
    // button that showed playing shows stopped again.
    TLDestroyWavePlayback();
    TLSetPlayButtonState(pane, kPlayButtonStopped);
    return;
  }
  player->Start(true);

  // A start of -1 becomes 0 and an end of -1 the song's length, both in centiseconds; a start of
  // 2.5 s gives 250.
  g_TLPlayback.rangeStart = start == -1 ? 0 : static_cast<int32_t>(start * 100);
  g_TLPlayback.shownPosition = g_TLPlayback.rangeStart;
  g_TLPlayback.rangeEnd =
      end == -1 ? static_cast<int32_t>(TLGetSongDuration() * 100) : static_cast<int32_t>(end * 100);
  // Clock and offset are set as a pair: PlayPositionCs gives rangeStart at this moment and grows
  // with the clock from there.
  g_TLPlayback.startClock = NowCs();
  g_TLPlayback.startOffset = g_TLPlayback.rangeStart;
  RegisterFollow();
}

void TLPlayPauseScorePreview(bool selectionPlay, NoteSelection* selection, float start, float end) {
  const bool anything = g_Hooks.isScorePlaying(true) || TLIsPlaying(true);
  // Busy input only blocks a new start; whatever already plays or is paused can still be stopped
  // or resumed.
  if (!anything && TLIsInputBusy()) return;
  if (!TLIsTrackIndex(g_TLCurrentTrack)) return;
  if (g_Hooks.isScorePlaying(true)) {
    g_Hooks.stopScorePlayback();
    return;
  }
  if (!g_TLPlayback.previewPane && TLIsPlaying(true)) {
    // A wave play of the performance pane is stopped and the preview then starts in the same
    // press; a running MIDI play is only stopped, and a second press starts the preview.
    if (WaveEngineRuns()) TLStopWavePlayback();
    if (TLIsMidiPlaying(false)) {
      TLStopMidiPlayback();
      return;
    }
  }
  g_TLPlayback.selectionPlay = selectionPlay;
  NoteSelection* current = g_NoteSelectionList;
  const bool currentHasSpan = current != nullptr && current->spanEnd > current->spanStart;
  if (g_Hooks.rangeSelectionShown() && currentHasSpan) selection = current;
  // This path passes bar positions with bar mode on; the path below, for a song with a single
  // recorded track, passes seconds with bar mode off.
  if (!(g_TLTrackCount == 1 && IsRecordedTrack(0))) {
    // Note mode 4: the notes as they will be written, by bars.
    if (start == -1) start = TLGetPreviewStartBar();
    if (end == -1) end = currentHasSpan ? g_Hooks.selectionEndBarPosition() : -1.0f;
    TLPlayTracksMidi(true, false, selection, false, start, end, 0);
    return;
  }
  float shownStart = -1;
  float shownEnd = -1;
  if (start == -1 && end == -1 && g_Hooks.timeSelectionSpan(&shownStart, &shownEnd) && shownEnd >= 0 &&
      shownEnd > shownStart) {
    g_TLPlayback.selectionPlay = true;
  } else if (current != nullptr && current->count > 0) {
    selection = current;
  }
  if (start == -1) start = g_Hooks.insertionTime();
  if (end == -1) end = currentHasSpan ? g_Hooks.selectionEndTime() : -1.0f;
  TLPlayTracksMidi(false, true, selection, false, start, end, 0);
}

void TLStopWavePlayback(int32_t) {
  g_TLPlayback.resumePending = false;
  g_TLPlayback.wavePausePosition = -1;
  Mutex_Lock(&WavePlaybackLock, kWaitForever);
  CWavePlayback* player = g_TLPlayback.wavePlayer;
  if (player != nullptr) {
    g_TLPlayback.stopping = true;
    // With a player, this only asks it to stop; the end notice later deletes it. Without one no
    // notice would come, so the branch below runs the end step directly, after releasing the lock
    // that step takes again.
    player->Stop();
    Mutex_Unlock(&WavePlaybackLock);
  } else {
    Mutex_Unlock(&WavePlaybackLock);
    TLOnWavePlaybackEnded();
  }
  RedrawWaveWindow();
}

void TLOnWavePlaybackEnded() {
  // resumePending is good for one end notice: it protects the pause position and the button here,
  // then is cleared below.
  if (!g_TLPlayback.resumePending) {
    g_TLPlayback.wavePausePosition = -1;
    TLSetPlayButtonState(0, kPlayButtonStopped);
  }
  g_TLPlayback.resumePending = false;
  // The engine stopped by itself (its range ended) or was stopped: either way it is finished.
  TLDestroyWavePlayback();
  Event_DeregisterHandler(kNullEventKind, g_NullEventWildcardWindow, g_NullEventWildcardIcon,
                          TLFollowPlayback);
  RedrawWaveWindow();
}

void TLDestroyWavePlayback() {
  Mutex_Lock(&WavePlaybackLock, kWaitForever);
  CWavePlayback* player = g_TLPlayback.wavePlayer;
  if (player != nullptr) {
    // The lock is released while the player is disposed of and the fill lock awaited. The local
    // pointer stays valid because only the main task creates and deletes players.
    Mutex_Unlock(&WavePlaybackLock);
    player->Dispose();
    // No fill may still be running when the object goes.
    Mutex_Lock(&WaveFillLock, kWaitForever);
    Mutex_Unlock(&WaveFillLock);
    Mutex_Lock(&WavePlaybackLock, kWaitForever);
    delete player;
    g_TLPlayback.wavePlayer = nullptr;
  }
  Mutex_Unlock(&WavePlaybackLock);
  g_TLPlayback.startOffset = -1;
  g_TLPlayback.stopping = false;
}

bool TLStopPlayback(bool force) {
  if ((TLIsPlayingSelection() || force) && TLIsPlaying(true)) {
    TLStopWavePlayback();
    TLStopMidiPlayback();
    return true;
  }
  return false;
}

void TLResetPlaybackPositions() {
  // A kept pause counts as playing, so a paused play is not forgotten here.
  if (TLIsPlaying(true)) return;
  TLPlaybackState& p = g_TLPlayback;
  p.wavePausePosition = p.midiPausePosition = -1.0f;
  p.startOffset = -1;
  p.shownPosition = 0;
  p.rangeStart = p.rangeEnd = 0;
  p.suspendedPosition = -1;
}

void TLSuspendPlayback() {
  if (!TLIsPlaying(true) || g_TLPlayback.previewPane || g_TLPlayback.selectionPlay ||
      g_TLPlayback.shownPosition >= g_TLPlayback.rangeEnd)
    return;
  // This is the position of the last follow redraw, so the resumed play may repeat the few
  // centiseconds since then.
  g_TLPlayback.suspendedPosition = g_TLPlayback.shownPosition;
  const float kept = TLIsWavePlaying(true, nullptr, nullptr) ? g_TLPlayback.wavePausePosition
                                                             : g_TLPlayback.midiPausePosition;
  const bool barMode = g_TLPlayback.barMode;
  const bool preview = g_TLPlayback.previewPane;
  const bool selection = g_TLPlayback.selectionPlay;
  TLStopWavePlayback();
  TLStopMidiPlayback();
  g_TLPlayback.resumePending = true;
  g_TLPlayback.midiPausePosition = kept;
  g_TLPlayback.barMode = barMode;
  g_TLPlayback.previewPane = preview;
  g_TLPlayback.selectionPlay = selection;
}

void TLResumeSuspendedPlayback() {
  float paused = -1;
  // A play that was paused when suspended stays paused; only one that was running starts again.
  if (g_TLPlayback.suspendedPosition < 0 || TLGetPausePosition(&paused)) return;
  const float at = static_cast<float>(g_TLPlayback.suspendedPosition) / 100.0f;
  // Cleared before the play starts, so a second call does nothing. A position of 1234 restarts at
  // 12.34 s, with the end chosen anew.
  g_TLPlayback.suspendedPosition = -1;
  TLPlayTrackAudio(false, nullptr, true, false, at, -1);
}

void TLPlayOriginalAudio() {}

void TLAuditionNote(int32_t noteIndex) {
  if (g_TLOpeningWave != 0 || g_TLRecording != 0 || g_TLRecordingMidi != 0) return;
  if (!TLIsTrackIndex(g_TLCurrentTrack) || noteIndex < 0 ||
      static_cast<uint32_t>(noteIndex) >= g_TLTracks[g_TLCurrentTrack].lists[0].count)
    return;
  if (WaveEngineRuns()) TLStopWavePlayback();
  if (TLIsMidiPlaying(false)) TLStopMidiPlayback();
  const TLNote& note = g_TLTracks[g_TLCurrentTrack].lists[0].notes[noteIndex];
  // The start passed on is half a second before the note, but not before 0 or before the lowest
  // selected note. A note at 3.0 s gives 2.5, or 2.8 if the lowest selected note starts there.
  // When g_NoteSelectionList has a nonzero id, ChoosePerformanceRange replaces both times with
  // that selection's span.
  float start = std::max(0.0f, note.start - 0.5f);
  int32_t lowest = -1;
  int32_t highest = -1;
  g_Hooks.selectedNoteIndexRange(&lowest, &highest);
  if (lowest >= 0 && static_cast<uint32_t>(lowest) < g_TLTracks[g_TLCurrentTrack].lists[0].count)
    start = std::max(start, g_TLTracks[g_TLCurrentTrack].lists[0].notes[lowest].start);
  TLPlayTrackAudio(true, g_NoteSelectionList, true, false, start, note.end);
}

bool TLFollowPlayback(NullEventBlock*, int64_t) {
  // The MIDI player's end is found by polling here, unlike the wave player's, which is posted.
  if (MidiPlayerUse == kMidiPlayerTracks && MidiPlayerIsFinished(g_MidiPlayerSlot)) {
    TLStopMidiPlayback();
    TLStopWavePlayback();
    MidiPlayerUse = kMidiPlayerIdle;
    return true;
  }
  if (!TLIsPlaying(false) || !Window_IsReal(g_WaveWindow)) return true;
  const int32_t position = PlayPositionCs();
  double t = static_cast<double>(position + 1) / 100.0;
  // In bar mode, elapsed seconds are divided by the bar's length and mapped to view time. At
  // position 499 with 2 s bars, t is 5.0, which is bar position 2.5.
  if (g_TLPlayback.barMode)
    t = g_Hooks.barPositionToViewTime(static_cast<float>(t / g_TLPlayback.barSeconds));
  const bool inputBusy = TLIsInputBusy();
  if (!g_TLPlayback.selectionPlay && !inputBusy)
    g_Hooks.scrollWaveviewToTime(true, static_cast<float>(t),
                                 static_cast<float>(g_TLPlayback.rangeEnd + 1) / 100.0f);
  // Redraws wait until the position has moved at least 5 centiseconds, or 21 while input is busy,
  // to keep drawing light. During a recording the position still advances, but no redraw is asked
  // for.
  if (position - g_TLPlayback.shownPosition > (inputBusy ? 20 : 4)) {
    g_TLPlayback.shownPosition = position;
    if (g_TLRecording == 0) Window_Invalidate(g_WaveWindow);
  }
  return true;
}

void TLResetPlaybackForTests() {
  Event_DeregisterHandler(kNullEventKind, g_NullEventWildcardWindow, g_NullEventWildcardIcon,
                          TLFollowPlayback);
  // The player must go before the record is reset, since the reset would drop the only pointer to
  // it.
  if (g_TLPlayback.wavePlayer != nullptr) TLDestroyWavePlayback();
  if (g_MidiPlayerSlot != nullptr) MidiPlayerStop(g_MidiPlayerSlot);
  g_TLPlayback = TLPlaybackState{};
  MidiPlayerUse = kMidiPlayerIdle;
  g_TLWavePlayButtons[0] = g_TLWavePlayButtons[1] = kPlayButtonStopped;
}
