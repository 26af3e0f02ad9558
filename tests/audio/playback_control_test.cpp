// Playback control of the wave window's panes: playing, pausing, resuming and stopping the
// performance pane through the wave engine (a recorded track, the file back end paced by a manual
// clock) and through the MIDI engine (the positions read on the clock), the end of the play range
// and of the music found by the follow display, a selection play, the score preview's bar mode, and the
// report of a missing sound device (once per play command, and nothing waits for the device).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "audio/audio_globals.h"
#include "audio/audio_test_support.h"
#include "audio/note_synthesis.h"
#include "audio/playback.h"
#include "audio/synth_fixture.h"
#include "common/test_support.h"
#include "common/wait_until.h"
#include "export/export_test_support.h"
#include "export/track_midi_export.h"
#include "host/audio_output.h"
#include "host/clock.h"
#include "host/ui.h"
#include "platform/files/folders.h"
#include "platform/hooks.h"
#include "platform/media/midi_player.h"
#include "platform/platform_globals.h"
#include "platform/tasks/main_queue.h"
#include "platform/tasks/tasks.h"
#include "platform/text/text.h"
#include "platform/windows/window_table.h"
#include "platform/windows/windows.h"
#include "song/song_globals.h"

namespace {

namespace fs = std::filesystem;
using export_test::MidiTest;

fs::path SharedFile(const char16_t* name) {
  TCHAR path[1024];
  File_SharedPath(path, name);
  return fs::path(Str_Utf16ToUtf8(path));
}

class TrackPlayback : public MidiTest {
 protected:
  void SetUp() override {
    MidiTest::SetUp();
    File_CreateSharedFolders(false);
    host::Clock_InstallManual(0);
    ::MidiPlayer_SetOutput(MidiOutput::kNull);
    g_Hooks.exportTracksMidi = ExportTracksMidi;
    track_ = AddTrack(u"Melody");
    for (int i = 0; i < 8; ++i) AddNote(track_, 0.5f * i, 0.5f * i + 0.4f, 60.0f + i);
  }
  void TearDown() override {
    MidiPlayer_Release();
    host::Clock_UseReal();
    ::MidiPlayer_SetOutput(MidiOutput::kNull);
    MidiTest::TearDown();
  }
  static void Advance(double seconds) { host::Clock_Advance(static_cast<int64_t>(seconds * 1e6)); }
  static void PlayTrack() { TLPlayTrackAudio(false, nullptr, true, false, -1, -1); }
  static float MidiPause() {
    float position = -1;
    TLGetMidiPausePosition(&position);
    return position;
  }
  int32_t track_ = -1;
};

// Play, play, play, stop: plays from the start, pauses at the clock's position (the button
// paused, the temporary file gone), resumes from there with a new file, and stops.
TEST_F(TrackPlayback, PlayPauseResumeAndStopMoveThePositionAsTheClockRuns) {
  PlayTrack();

  ASSERT_TRUE(TLIsMidiPlaying(false));
  EXPECT_EQ(MidiPlayerUse, kMidiPlayerTracks);
  EXPECT_EQ(g_TLWavePlayButtons[0], kPlayButtonPlaying);
  EXPECT_TRUE(fs::exists(SharedFile(u"Temp0001")));
  EXPECT_EQ(g_TLPlayback.rangeStart, 0);
  EXPECT_EQ(g_TLPlayback.rangeEnd, static_cast<int32_t>(TLGetSongDuration() * 100));

  Advance(1.5);
  PlayTrack();                          // pause
  EXPECT_FLOAT_EQ(MidiPause(), 1.51f);  // (150 cs + 1) / 100
  EXPECT_FALSE(TLIsMidiPlaying(false));
  EXPECT_TRUE(TLIsPlaying(true));
  EXPECT_TRUE(TLIsPlaybackPaused());
  EXPECT_EQ(g_TLWavePlayButtons[0], kPlayButtonPaused);
  EXPECT_FALSE(fs::exists(SharedFile(u"Temp0001")));

  Advance(10);  // a pause keeps its place however long it lasts
  PlayTrack();  // resume
  ASSERT_TRUE(TLIsMidiPlaying(false));
  EXPECT_FALSE(TLIsPlaybackPaused());
  EXPECT_EQ(g_TLPlayback.rangeStart, 151);
  EXPECT_EQ(g_TLPlayback.startOffset, 151);
  EXPECT_EQ(g_TLWavePlayButtons[0], kPlayButtonPlaying);
  Advance(0.5);
  PlayTrack();  // pause again: the position counts on from the resumed place
  EXPECT_FLOAT_EQ(MidiPause(), 2.02f);

  // Stop while paused clears the position and shows both buttons stopped.
  TLStopWavePlayback();
  TLStopMidiPlayback();
  EXPECT_FALSE(TLIsPlaying(true));
  EXPECT_FALSE(TLIsPlaybackPaused());
  EXPECT_EQ(g_TLWavePlayButtons[0], kPlayButtonStopped);
}

// The follow display: the shown position moves with the clock while the wave window exists, and
// the first tick after the music's end stops everything and deletes the temporary file.
TEST_F(TrackPlayback, TheFollowDisplayMovesAndStopsAtTheEndOfTheMusic) {
  g_WaveWindow = Window_Create(WindowSpec{});
  PlayTrack();
  ASSERT_TRUE(TLIsMidiPlaying(false));
  Advance(1.0);
  TLFollowPlayback(nullptr, 0);
  EXPECT_EQ(TLGetShownPlayPosition(), 100);
  Advance(0.02);  // less than 5 cs: not redrawn, the shown position stays
  TLFollowPlayback(nullptr, 0);
  EXPECT_EQ(TLGetShownPlayPosition(), 100);
  Advance(MidiPlayer_DurationSeconds());
  TLFollowPlayback(nullptr, 0);
  EXPECT_FALSE(TLIsPlaying(true));
  EXPECT_EQ(MidiPlayerUse, kMidiPlayerIdle);
  EXPECT_EQ(TLGetShownPlayPosition(), -1);
  EXPECT_FALSE(fs::exists(SharedFile(u"Temp0001")));
}

// A change of display mode suspends the performance pane's playback at the shown position; the
// next redraw resumes it from there. A preview playback is not suspended.
TEST_F(TrackPlayback, SuspendStopsAtTheShownPositionAndResumeRestartsThere) {
  g_WaveWindow = Window_Create(WindowSpec{});
  PlayTrack();
  Advance(1.2);
  TLFollowPlayback(nullptr, 0);
  ASSERT_EQ(TLGetShownPlayPosition(), 120);
  TLSuspendPlayback();
  EXPECT_FALSE(TLIsPlaying(true));
  EXPECT_EQ(g_TLPlayback.suspendedPosition, 120);
  TLResumeSuspendedPlayback();
  ASSERT_TRUE(TLIsMidiPlaying(false));
  EXPECT_EQ(g_TLPlayback.rangeStart, 120);
  EXPECT_EQ(g_TLPlayback.suspendedPosition, -1);
  TLStopMidiPlayback();

  TLPlayPauseScorePreview(false, nullptr, -1, -1);
  ASSERT_TRUE(TLIsPreviewPlaying(false));
  TLSuspendPlayback();
  EXPECT_TRUE(TLIsMidiPlaying(false));
  EXPECT_EQ(g_TLPlayback.suspendedPosition, -1);
}

// A selection play (one note auditioned) is stopped by a play, never paused, and an ordinary
// track's play command ends there.
TEST_F(TrackPlayback, APlayDuringASelectionPlayOnlyStopsIt) {
  TLAuditionNote(2);
  ASSERT_TRUE(TLIsPlayingSelection());
  EXPECT_EQ(g_TLPlayback.rangeStart, 50);  // the note's start 1.0 s less 0.5 s
  EXPECT_EQ(g_TLPlayback.rangeEnd, 140);   // its end
  Advance(0.3);
  PlayTrack();
  EXPECT_FALSE(TLIsPlaying(true));
  EXPECT_FALSE(TLIsPlaybackPaused());
  PlayTrack();  // a second command plays the track
  EXPECT_TRUE(TLIsMidiPlaying(false));
  EXPECT_FALSE(g_TLPlayback.selectionPlay);
}

// The score preview plays by bars; a preview play while the performance pane plays MIDI stops
// that playback and does not start.
TEST_F(TrackPlayback, ThePreviewPlaysByBarsAndStopsThePerformancePaneFirst) {
  PlayTrack();
  ASSERT_TRUE(TLIsMidiPlaying(false));
  TLPlayPauseScorePreview(false, nullptr, -1, -1);
  EXPECT_FALSE(TLIsPlaying(true));
  TLPlayPauseScorePreview(false, nullptr, -1, -1);
  ASSERT_TRUE(TLIsMidiPlaying(false));
  EXPECT_TRUE(TLIsPlayingBars(false));
  EXPECT_TRUE(TLIsPreviewPlaying(false));
  EXPECT_EQ(TLGetPlayingPane(), 1);
  EXPECT_EQ(g_TLWavePlayButtons[1], kPlayButtonPlaying);
  Advance(3.0);  // 4/4 at 120: one and a half bars
  TLPlayPauseScorePreview(false, nullptr, -1, -1);
  EXPECT_NEAR(MidiPause(), 1.505f, 1e-4);
  EXPECT_EQ(g_TLWavePlayButtons[1], kPlayButtonPaused);
}

// Without a sound device the first play of the run says so; every later play, of whatever kind
// (a play, the preview, a one-note audition as each drag in the waveform window gives one), runs
// on the clock without a word.
TEST_F(TrackPlayback, WithoutADeviceOnlyTheFirstPlayOfTheRunSaysSo) {
  const struct {
    const char* name;
    void (*command)();
  } commands[] = {
      {"play track", [] { TLPlayTrackAudio(false, nullptr, true, false, -1, -1); }},
      {"play preview", [] { TLPlayPauseScorePreview(false, nullptr, -1, -1); }},
      {"audition", [] { TLAuditionNote(1); }},
      {"audition again", [] { TLAuditionNote(1); }},
  };
  for (const auto& c : commands) {
    c.command();
    EXPECT_TRUE(TLIsMidiPlaying(false)) << c.name;
    EXPECT_EQ(audio_test::CountAlertsWith("ER_TLnosounddevice"), 1) << c.name;
    EXPECT_EQ(host::ui::Headless_Alerts().size(), 1u) << c.name;
    Advance(0.5);
    TLStopWavePlayback();
    TLStopMidiPlayback();
  }
}

// A recorded track plays through the wave engine on the file back end, paced by a manual clock.
class WavePanePlayback : public synth_test::SynthTest {
 protected:
  void SetUp() override {
    SynthTest::SetUp();
    host::Clock_InstallManual(0);
    synth_test::MakeTrack();
    for (int n = 0; n < 3; ++n) {
      synth_test::Tone tone;
      tone.start = 0.05 + 0.4 * n;
      tone.frames = 35;
      tone.frequency = 330.0;
      synth_test::AddNote(tone);
    }
    g_TLTracks[0].frameCount = 120;  // 1.2 s
    g_TLTracks[0].flags |= kTLTrackFlagSequence;
    wav_ = audio_test::Folder() / "pane.wav";
    host::audio::Output_SelectBackend(host::audio::OutputBackend::kFile, wav_.string());
  }
  void TearDown() override {
    TLStopWavePlayback();
    Settle();
    host::Clock_UseReal();
    SynthTest::TearDown();
  }
  static void PlayTrack() { TLPlayTrackAudio(false, nullptr, true, false, -1, -1); }
  static void Advance(double seconds) { host::Clock_Advance(static_cast<int64_t>(seconds * 1e6)); }
  // Runs the posted end notices until the stopped wave player is gone.
  static bool Settle() {
    return MainQueue_PumpUntil([] { return g_TLPlayback.wavePlayer == nullptr; }, 5000);
  }
  static float WavePause() {
    float position = -1;
    TLGetWavePausePosition(&position);
    return position;
  }
  fs::path wav_;
};

TEST_F(WavePanePlayback, PlayPauseResumeStopAndTheRangeEnd) {
  PlayTrack();
  ASSERT_TRUE(TLIsWavePlaying(false, nullptr, nullptr));
  EXPECT_FALSE(TLIsMidiPlaying(true));
  EXPECT_EQ(g_TLWavePlayButtons[0], kPlayButtonPlaying);
  EXPECT_EQ(g_TLPlayback.rangeStart, 0);
  EXPECT_EQ(g_TLPlayback.rangeEnd, static_cast<int32_t>(TLGetSongDuration() * 100));

  Advance(0.5);
  PlayTrack();  // pause
  EXPECT_FLOAT_EQ(WavePause(), 0.51f);
  EXPECT_FALSE(TLIsWavePlaying(false, nullptr, nullptr));
  ASSERT_TRUE(Settle());  // the end notice keeps the pause
  EXPECT_FLOAT_EQ(WavePause(), 0.51f);
  EXPECT_TRUE(TLIsPlaying(true));
  EXPECT_EQ(g_TLWavePlayButtons[0], kPlayButtonPaused);

  Advance(3.0);
  PlayTrack();  // resume from the pause with a new wave player
  ASSERT_TRUE(TLIsWavePlaying(false, nullptr, nullptr));
  EXPECT_EQ(g_TLPlayback.rangeStart, 51);
  EXPECT_EQ(g_TLPlayback.startOffset, 51);
  EXPECT_FALSE(TLIsPlaybackPaused());
  EXPECT_EQ(g_TLWavePlayButtons[0], kPlayButtonPlaying);

  Advance(0.2);
  PlayTrack();  // pause, and resume at once: the first player's end notice, still queued, is
  PlayTrack();  // not the new player's end
  MainQueue_PumpPending();
  EXPECT_TRUE(TLIsWavePlaying(false, nullptr, nullptr));
  EXPECT_EQ(g_TLPlayback.rangeStart, 72);
  EXPECT_EQ(g_TLWavePlayButtons[0], kPlayButtonPlaying);

  TLStopWavePlayback();  // stop
  ASSERT_TRUE(Settle());
  EXPECT_FALSE(TLIsPlaying(true));
  EXPECT_EQ(g_TLWavePlayButtons[0], kPlayButtonStopped);

  PlayTrack();  // the range's end stops the engine by itself
  ASSERT_TRUE(TLIsWavePlaying(false, nullptr, nullptr));
  for (int step = 0; step < 30 && g_TLPlayback.wavePlayer != nullptr; ++step) {
    Advance(0.1);
    MainQueue_PumpUntil([] { return g_TLPlayback.wavePlayer == nullptr; }, 50);
  }
  EXPECT_EQ(g_TLPlayback.wavePlayer, nullptr);
  EXPECT_FALSE(TLIsPlaying(true));
  EXPECT_EQ(g_TLWavePlayButtons[0], kPlayButtonStopped);
}

TEST(PlaybackFormat, ZeroArgumentsTakeTheDefaultsAndWideSamplesAreFloat) {
  const struct {
    int rate, channels, bits;
    uint32_t wantRate;
    uint16_t wantChannels, wantBits, wantAlign, wantTag;
  } cases[] = {
      {0, 0, 0, 48000, 1, 16, 2, 1},
      {44100, 1, 16, 44100, 1, 16, 2, 1},
      {22050, 2, 32, 22050, 2, 32, 8, 3},
  };
  for (const auto& c : cases) {
    TLSetPlaybackFormat(c.rate, c.channels, c.bits);
    EXPECT_EQ(g_TLPlaybackFormat.sampleRate, c.wantRate);
    EXPECT_EQ(g_TLPlaybackFormat.channels, c.wantChannels);
    EXPECT_EQ(g_TLPlaybackFormat.bitsPerSample, c.wantBits);
    EXPECT_EQ(g_TLPlaybackFormat.blockAlign, c.wantAlign);
    EXPECT_EQ(g_TLPlaybackFormat.bytesPerSecond, c.wantRate * c.wantAlign);
    EXPECT_EQ(g_TLPlaybackFormat.formatTag, c.wantTag);
  }
  melo_test::ResetEngine();
}

}  // namespace
