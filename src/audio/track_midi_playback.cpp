// The MIDI engine of track playback: the tracks written as "Temp0001" in the shared folder
// (`ExportTracksMidi`, through the engine hooks) and played by the one MIDI player, with its pause,
// resume and stop, and the player slot itself over the platform's MIDI file player.
#include <algorithm>
#include <cstdint>
#include <string>

#include "audio/audio_globals.h"
#include "audio/input_session.h"
#include "audio/playback.h"
#include "audio/recording.h"
#include "audio/wave_playback.h"
#include "platform/files/files.h"
#include "platform/files/folders.h"
#include "platform/hooks.h"
#include "platform/media/midi_player.h"
#include "platform/messages/messages.h"
#include "platform/platform_globals.h"
#include "platform/tasks/null_events.h"
#include "platform/tasks/tasks.h"
#include "platform/tasks/timers.h"
#include "platform/text/text.h"
#include "platform/windows/window_table.h"
#include "platform/windows/windows.h"
#include "song/bar_fraction.h"
#include "song/song_globals.h"
#include "song/time_base.h"
#include "song/track_table.h"

// Plays the tracks by exporting them to a MIDI file and giving that file to one shared player.
// TLPlayTracksMidi serves as play, pause and resume: it chooses by whether MIDI is playing and by
// g_TLPlayback.midiPausePosition, which is negative when nothing is paused. The start clock and
// offset kept in g_TLPlayback give the position by the clock, without asking the player.
// MidiPlayerUse marks the player as taken by the tracks, and TLStopMidiPlayback releases it and
// deletes the files. A recording lead-in takes the same path with a timer beside it.
MidiPlayerSlot* g_MidiPlayerSlot = nullptr;

namespace {

std::string Utf8(const TCHAR* path) {
  std::u16string_view view(path);
  return Str_Utf16ToUtf8(view);
}

// Seconds of one bar of the current track's time signature at the song tempo.
float BarSeconds() {
  // 4/4 stands in when there is no current track or its denominator is 0, which also keeps the
  // division below valid.
  double numerator = 4;
  double denominator = 4;
  if (TLIsTrackIndex(g_TLCurrentTrack) && g_TLTracks[g_TLCurrentTrack].timeSigDenominator != 0) {
    numerator = g_TLTracks[g_TLCurrentTrack].timeSigNumerator;
    denominator = g_TLTracks[g_TLCurrentTrack].timeSigDenominator;
  }
  const double tempo = g_TLSongTempo > 0 ? g_TLSongTempo : 120;
  // The bar is counted in quarter notes: 6/8 at tempo 120 is 6 x 4 / 8 = 3 quarters, or 1.5
  // seconds.
  return static_cast<float>(numerator * 4.0 / denominator * 60.0 / tempo);
}

uint32_t LongestBarCount() {
  uint32_t bars = 0;
  for (uint32_t t = 0; t < g_TLTrackCount; ++t) bars = std::max(bars, g_TLTracks[t].barCount);
  return bars;
}

// TLStopMidiPlayback deregisters with the same four arguments; change both together.
void RegisterFollow() {
  Event_RegisterHandler(kNullEventKind, g_NullEventWildcardWindow, g_NullEventWildcardIcon, TLFollowPlayback);
}

}  // namespace

// Starts the tracks with the lead-in bars and sets a timer that calls back when those bars are
// over. Returns the timer's length in seconds, after rounding down to whole milliseconds.
float TLStartRecordingLeadIn(bool fromStart, uint32_t timerId, void (*callback)(void* timer, void* user)) {
  const float lead = TLLeadInBarCount();
  float start = 0;
  if (!fromStart && TLIsTrackIndex(g_TLCurrentTrack)) {
    // The bar position of the track's end: the bars that end before it, and the fraction reached.
    const TLTrack& track = g_TLTracks[g_TLCurrentTrack];
    const auto end = static_cast<float>(TLGetTrackDuration(-1));
    uint32_t bar = 0;
    while (bar < track.barCount && bar < kTLMaxBars && track.barTimes[bar] <= end) ++bar;
    // With bars ending at 2, 4 and 6 seconds and a track end of 5, the loop stops at bar 2; a
    // fraction of 0.5 makes the start 2.5. A track without bars starts at 0.
    if (track.barCount > 0) start = static_cast<float>(bar) + GetBarFraction(false, end);
  }
  TLPlayTracksMidi(true, false, nullptr, false, start, -1, lead);
  // Two lead-in bars of 2 seconds give 4000 ms.
  const auto ms = static_cast<uint32_t>(lead * 1000 * BarSeconds());
  MacTimer::SetTimer(0, timerId, ms, callback);
  TLSetRecordButtonState(1);
  return static_cast<float>(ms) / 1000.0f;
}

void TLMidiPlaybackPath(TCHAR* out) { File_SharedPath(out, u"Temp0001"); }

void TLDeleteMidiPlaybackFiles() {
  TCHAR path[1024];
  for (const TCHAR* name : {u"Temp0001", u"Temp0002"}) {
    File_SharedPath(path, name);
    File_Delete(path);
  }
}

void TLPlayTracksMidi(bool barMode, bool pitchBends, NoteSelection* selection, bool currentTrackOnly,
                      float start, float end, float leadInBars) {
  // Outside bar mode there is nothing to play when the current track's first list is empty.
  if (!barMode && (!TLIsTrackIndex(g_TLCurrentTrack) || g_TLTracks[g_TLCurrentTrack].lists[0].count == 0))
    return;
  // A lead-in always begins a new play, so what is running is stopped first and the pause branch
  // below is not taken.
  if (leadInBars != 0 && TLIsPlaying(false)) {
    TLStopMidiPlayback();
    TLStopWavePlayback();
  }
  // While a wave is playing, the call just stops it and starts no MIDI, unless a stop is already
  // under way.
  if (!g_TLPlayback.stopping && TLIsWavePlaying(false, nullptr, nullptr)) {
    TLStopWavePlayback();
    return;
  }
  const int32_t pane = currentTrackOnly ? 0 : 1;
  const float barSeconds = BarSeconds();

  // Pause.
  if (g_TLPlayback.midiPausePosition < 0 && TLIsMidiPlaying(false) && !g_TLPlayback.selectionPlay) {
    // Time since the start plus the offset, in centiseconds. With start clock 1000, offset 300 and
    // a clock of 1499 this is 799, kept below as 8.00 seconds, or as bar 4 when a bar lasts 2
    // seconds.
    const int32_t position = Time_Centiseconds() - g_TLPlayback.startClock + g_TLPlayback.startOffset;
    float seconds = static_cast<float>(position + 1) / 100.0f;
    // In bar mode the file runs at one bar per `barSeconds`: the position is that bar position.
    if (barMode) seconds /= barSeconds;
    g_TLPlayback.midiPausePosition = seconds;
    TLSetPlayButtonState(barMode ? 1 : 0, kPlayButtonPaused);
  }
  if (TLIsMidiPlaying(false)) {
    // TLStopMidiPlayback resets the pause position to -1, so it is saved here and put back
    // afterwards.
    const float kept = g_TLPlayback.midiPausePosition;
    TLStopMidiPlayback();
    g_TLPlayback.midiPausePosition = kept;
    g_TLPlayback.barMode = barMode;
    g_TLPlayback.previewPane = !currentTrackOnly;
    TLSetPlayButtonState(pane, kept >= 0 ? kPlayButtonPaused : kPlayButtonStopped);
    // A selection play takes no pause position, so it carries on from here and starts anew.
    if (kept >= 0) return;
  }

  // Resume.
  if (g_TLPlayback.midiPausePosition >= 0 && leadInBars == 0) start = g_TLPlayback.midiPausePosition;
  // Cleared once taken over, because the pause branch requires a negative value at the next call.
  g_TLPlayback.midiPausePosition = -1;
  // During a lead-in the play button is left alone; TLStartRecordingLeadIn sets the record button
  // instead.
  if (leadInBars == 0 && !g_TLPlayback.selectionPlay) TLSetPlayButtonState(pane, kPlayButtonPlaying);

  g_TLPlayback.barMode = barMode;
  g_TLPlayback.previewPane = !currentTrackOnly;
  g_TLPlayback.startOffset = -1;
  // The player must let go of the old file before the export below writes to the same path.
  if (MidiPlayerUse == kMidiPlayerTracks) {
    MidiPlayerStop(g_MidiPlayerSlot);
    MidiPlayerUse = kMidiPlayerIdle;
  }
  TCHAR path[1024];
  TLMidiPlaybackPath(path);
  // When the export fails, the stop call takes back the playing state already shown on the button.
  if (!g_Hooks.exportTracksMidi(path, barMode, pitchBends, true, currentTrackOnly, selection, leadInBars,
                                start, end)) {
    TLStopMidiPlayback();
    return;
  }
  MidiPlayerSlot* player = TLSharedMidiPlayer();
  if (MidiPlayerLoad(player, path) == 0) MidiPlayerPlay(player);
  MidiPlayerUse = kMidiPlayerTracks;
  // Waits until the player reports that it is playing, at most 200 x 10 ms or about two seconds,
  // so that the clock read below matches the start of the sound. If it never does, the play goes
  // on by the clock.
  for (int poll = 0; poll < 200 && MidiPlayerIsFinished(g_MidiPlayerSlot); ++poll) Task_Sleep(10);

  g_TLPlayback.barSeconds = barSeconds;
  // Centiseconds from here on: bar 2.5 with 2-second bars becomes 500. A start of -1 means the
  // beginning.
  g_TLPlayback.rangeStart =
      start == -1 ? 0 : static_cast<int32_t>(barMode ? start * barSeconds * 100 : start * 100);
  g_TLPlayback.shownPosition = g_TLPlayback.rangeStart;
  if (barMode) {
    // In bar mode the longest track sets the end: 8 bars of 2 seconds give 1600.
    g_TLPlayback.rangeEnd = static_cast<int32_t>(static_cast<float>(LongestBarCount()) * barSeconds * 100);
  } else {
    g_TLPlayback.rangeEnd =
        end == -1 ? static_cast<int32_t>(TLGetSongDuration() * 100) : static_cast<int32_t>(end * 100);
  }
  g_TLPlayback.startClock = Time_Centiseconds();
  g_TLPlayback.startOffset =
      static_cast<int32_t>(static_cast<float>(g_TLPlayback.rangeStart) + barSeconds * leadInBars * 100);
  // A play with a lead-in does not register the follower here.
  if (leadInBars == 0) RegisterFollow();
}

void TLStopMidiPlayback() {
  // Cleared even when nothing is playing, so a paused play is forgotten and the next one begins at
  // its own start.
  g_TLPlayback.midiPausePosition = -1;
  TLSetPlayButtonState(TLGetPlayingPane(), kPlayButtonStopped);
  if (TLIsMidiPlaying(false)) {
    // A player in use for something other than the tracks is left running.
    if (MidiPlayerUse == kMidiPlayerTracks) {
      MidiPlayerStop(g_MidiPlayerSlot);
      MidiPlayerUse = kMidiPlayerIdle;
    }
    // Deleted after the player has been stopped, as it was playing from one of these files.
    TLDeleteMidiPlaybackFiles();
    Event_DeregisterHandler(kNullEventKind, g_NullEventWildcardWindow, g_NullEventWildcardIcon,
                            TLFollowPlayback);
  }
  if (Window_IsReal(g_WaveWindow)) {
    g_Hooks.refreshWaveviewPointer();
    Window_Invalidate(g_WaveWindow);
  }
}

// ---- The MIDI player slot ----------------------------------------------------------------------

MidiPlayerSlot* TLSharedMidiPlayer() {
  // The slot is created on first use and then kept for later plays.
  if (g_MidiPlayerSlot == nullptr) MidiPlayerCreate(&g_MidiPlayerSlot);
  return g_MidiPlayerSlot;
}

void MidiPlayerCreate(MidiPlayerSlot** slot) {
  // An existing slot is kept, so a repeated call neither leaks nor replaces it.
  if (*slot == nullptr) *slot = new MidiPlayerSlot();
}

// Returns 0 on success and 1 on failure. The loaded flag set here decides whether MidiPlayerPlay
// may start and whether MidiPlayerIsFinished asks the platform at all.
int32_t MidiPlayerLoad(MidiPlayerSlot* slot, const TCHAR* path) {
  if (slot == nullptr) return 1;
  slot->loaded = MidiPlayer_Load(Utf8(path));
  return slot->loaded ? 0 : 1;
}

int32_t MidiPlayerPlay(MidiPlayerSlot* slot) {
  if (slot == nullptr || !slot->loaded) return 1;
  switch (MidiPlayer_Play()) {
    case MidiPlayResult::kPlaying:
      return 0;
    case MidiPlayResult::kNoDevice:
      // Nothing sounds, but the play goes on by the clock so that the display still follows.
      if (TLFirstMissingDeviceNotice()) Msg_Report(0, "ER_TLnosounddevice");
      return 0;
    case MidiPlayResult::kFailed:
      break;
  }
  return 1;
}

void MidiPlayerStop(MidiPlayerSlot* slot) {
  // The loaded flag stays set, so MidiPlayerPlay can be called again without another load.
  if (slot != nullptr) MidiPlayer_Stop();
}

bool MidiPlayerIsFinished(MidiPlayerSlot* slot) {
  // A missing slot or a failed load counts as finished, so callers need no check of their own.
  return slot == nullptr || !slot->loaded || !MidiPlayer_IsPlaying();
}
