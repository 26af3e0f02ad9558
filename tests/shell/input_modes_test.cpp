// The switches between the application mode and the MIDI-driver mode: what each leaves in the
// flags, the song and the running input, and when a switch is refused.
#include "shell/input_modes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/call_log.h"
#include "common/test_support.h"
#include "platform/files/folders.h"
#include "platform/hooks.h"
#include "platform/platform_globals.h"
#include "platform/tasks/timers.h"
#include "shell/shell_globals.h"
#include "song/song_globals.h"
#include "song/track_fixture.h"
#include "song/track_table.h"

namespace {

// Takes the place of the question about unsaved audio. Its false means the audio may not be
// discarded, so the switch must be refused.
bool KeepTheAudio() { return false; }

// The last entry runs one step by itself, not a whole switch: from a recording in the driver mode
// it turns the driver off and sets the mark, yet the application mode stays 0.
enum class Call { kToggle, kLeave, kEnterApplication, kEnterDriver, kStopForModeChange };

// The defaults are the idle application mode, so a case names just the fields that differ:
// {.recording = 1} still starts with applicationMode 1.
struct Start {
  uint8_t applicationMode = 1, driverActive = 0, driverDisabled = 0, pluginMode = 0;
  uint8_t recording = 0, opening = 0, recordingMidi = 0;
  bool audioKept = false;  // the waveform window exists and keeps its unsaved audio
};

// modeChangedMark is compared with g_TLClearSongPending. stopInputCalls is the value of the stop
// request, not a tally, so 1 means that a stop was forced.
struct Outcome {
  uint8_t applicationMode, driverActive, modeChangedMark;
  bool songKept;
  bool refused;  // LeaveApplicationMode's answer, false for the others
  int stopInputCalls;
};

struct Case {
  const char* what;
  Start start;
  Call call;
  Outcome expected;
};

class InputModesTest : public song_test::TrackStoreTest {
 protected:
  void TearDown() override {
    MacTimer::ResetForTests();  // the driver's timer
    TrackStoreTest::TearDown();
  }

  // Writes the flags directly instead of going through the switches, so a case can start from a
  // mix such as both modes on. It must return void for ASSERT_EQ, whose failure leaves this
  // function but not the calling test.
  static void Arrange(const Start& s) {
    ApplicationModeFlag = s.applicationMode;
    // Both copies start equal, so a switch that updates one and forgets the other shows up in the
    // checks.
    MidiDriverActiveFlag = g_TLMidiDriverMode = s.driverActive;
    MidiDriverDisabledFlag = s.driverDisabled;
    PluginModeFlag = s.pluginMode;
    g_TLRecording = s.recording;
    g_TLOpeningWave = s.opening;
    g_TLRecordingMidi = s.recordingMidi;
    if (s.audioKept) {
      g_WaveWindow = 11;
      g_Hooks.confirmDiscardUnsavedWave = KeepTheAudio;
    }
    // This single track is the whole song: afterwards a track count of 1 means kept and 0 means
    // cleared.
    ASSERT_EQ(TLAddTrack(0, 1, 1, 1, 0, 0, -1), 0u);
    g_TLCurrentTrack = 0;
    // Starts as unsaved, so a later 1 can only come from the switch.
    g_TLProjectSaved = 0;
    TestCallLogClear();
  }

  // Only LeaveApplicationMode reports a refusal, by returning false, hence the negation. A refused
  // toggle returns false here too and is seen in the unchanged flags and the kept song.
  static bool Run(Call call) {
    switch (call) {
      case Call::kToggle:
        ToggleApplicationMode();
        return false;
      case Call::kLeave:
        return !LeaveApplicationMode();
      case Call::kEnterApplication:
        EnterApplicationMode();
        return false;
      case Call::kEnterDriver:
        EnterMidiDriverMode();
        return false;
      case Call::kStopForModeChange:
        StopInputForModeChange();
        return false;
    }
    return false;
  }

  // A forced stop of the input leaves its stop request set (no open task runs here to clear it).
  static int StopInputCalls() { return g_TLStopRequest.load(); }
};

TEST_F(InputModesTest, EachSwitchLeavesTheFlagsTheSongAndTheInputAsExpected) {
  const Start idle{};
  const Start driver{.applicationMode = 0, .driverActive = 1};
  // Read {0, 1, 0, false, false, 0} as: application mode off, driver on, no mark, song cleared,
  // not refused, no stop requested.
  const Case cases[] = {
      {"toggle from the application mode enters the driver mode and clears the song",
       idle,
       Call::kToggle,
       {0, 1, 0, false, false, 0}},
      {"a disabled driver leaves the application mode without a driver",
       {.driverDisabled = 1},
       Call::kToggle,
       {0, 0, 0, false, false, 0}},
      {"the plug-in flag overrides the disabling",
       {.driverDisabled = 1, .pluginMode = 1},
       Call::kEnterDriver,
       {0, 1, 0, true, false, 0}},
      {"a MIDI recording is stopped and the switch refused",
       {.recordingMidi = 1},
       Call::kLeave,
       {1, 0, 0, true, true, 0}},
      {"a wave recording is stopped and the switch goes on",
       {.recording = 1},
       Call::kLeave,
       {0, 0, 0, false, false, 1}},
      {"an opening that stops lets the switch go on",
       {.opening = 1},
       Call::kLeave,
       {0, 0, 0, false, false, 1}},
      {"kept audio refuses the switch", {.audioKept = true}, Call::kToggle, {1, 0, 0, true, false, 0}},
      {"toggle from the driver mode clears the song and marks the change",
       driver,
       Call::kToggle,
       {1, 0, 1, false, false, 0}},
      {"a recording in the driver mode is stopped instead of clearing the song",
       {.applicationMode = 0, .driverActive = 1, .recording = 1},
       Call::kStopForModeChange,
       {0, 0, 1, true, false, 1}},
      {"leaving when already left changes nothing", driver, Call::kLeave, {0, 1, 0, true, false, 0}},
      {"entering when already in changes nothing",
       {.driverActive = 1},
       Call::kEnterApplication,
       {1, 1, 0, true, false, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All cases share one test body, so the fixture's set-up does not run between them. The resets
    // must come before Arrange, which would otherwise lose its flags and track.
    MacTimer::ResetForTests();
    melo_test::ResetEngine();
    File_InitFolderPaths();
    Arrange(c.start);
    const bool refused = Run(c.call);
    const Outcome& e = c.expected;
    EXPECT_EQ(ApplicationModeFlag, e.applicationMode);
    EXPECT_EQ(MidiDriverActiveFlag, e.driverActive);
    EXPECT_EQ(g_TLMidiDriverMode, e.driverActive);  // the engine's copy follows
    EXPECT_EQ(g_TLClearSongPending, e.modeChangedMark);
    EXPECT_EQ(g_TLTrackCount, e.songKept ? 1u : 0u);
    EXPECT_EQ(refused, e.refused);
    EXPECT_EQ(StopInputCalls(), e.stopInputCalls);
    // Holds for every case: even the refused leave has to end the MIDI recording it started with.
    EXPECT_EQ(g_TLRecordingMidi, 0);
  }
}

TEST_F(InputModesTest, TheDriverModeCountsTheProjectAsSavedAndRunsItsTimer) {
  Arrange({});
  EnterMidiDriverMode();
  EXPECT_EQ(g_TLProjectSaved, 1);
  // KillTimer serves as the probe, and it also removes the timer, so the second half starts with
  // none running.
  EXPECT_EQ(MacTimer::KillTimer(0, 4660), 1);  // the 10 ms driver timer was running

  melo_test::ResetEngine();
  Arrange({.driverDisabled = 1});
  EnterMidiDriverMode();
  EXPECT_EQ(MacTimer::KillTimer(0, 4660), 0);  // no driver, no timer
}

}  // namespace
