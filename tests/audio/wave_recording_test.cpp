// Recording through the file input device: the bundled tune recorded in real time (on a test
// clock) gives the notes of opening it, which appear while the take still grows; a device that
// disappears and a disk that runs low each end the take with what was captured saved in the
// working wave file, analysed, and reported; an input that outruns the analysis warned of in the
// status bar; the refusals before a take starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "analysis/analysis_globals.h"
#include "audio/audio_globals.h"
#include "audio/audio_test_support.h"
#include "audio/input_session.h"
#include "audio/open_wave_file.h"
#include "audio/playback.h"
#include "audio/recording.h"
#include "common/wait_until.h"
#include "host/audio_input.h"
#include "host/clock.h"
#include "host/main_loop.h"
#include "host/recording_draw.h"
#include "platform/drawing/drawing.h"
#include "platform/hooks.h"
#include "platform/messages/messages.h"
#include "platform/platform_globals.h"
#include "song/instrument_models.h"
#include "song/instrument_store.h"
#include "song/song_globals.h"
#include "song/track_table.h"
#include "waveview/input_meter.h"
#include "waveview/status_bar.h"

namespace {

using namespace audio_test;
namespace in = host::audio;

const std::string kTune = MELO_SOURCE_DIR "/examples/little-tune.wav";
constexpr int64_t kStepMicros = 100000;  // the test clock moves 0.1 s at a time

// The tune that the tests open as a file: a copy in the run's folder, since an opened WAV is
// analysed in place and the source tree's example must never be at stake.
std::string OpenedTune() {
  const fs::path copy = Folder() / "little-tune.wav";
  fs::copy_file(kTune, copy, fs::copy_options::overwrite_existing);
  return copy.string();
}

// The working wave file's data bytes as its header states them.
uint32_t WorkingWaveDataBytes() {
  Mutex_Lock(&TLWaveFileLock, kWaitForever);
  TLUnscrambleWorkingWave();
  TLWaveReader reader{};
  uint32_t bytes = 0;
  if (TLOpenWaveReader(&reader, TLAnalysisWavePath) == kTLWaveOk) {
    bytes = reader.dataSize;
    TLCloseWaveReader(&reader);
  }
  TLScrambleWorkingWave();
  Mutex_Unlock(&TLWaveFileLock);
  return bytes;
}

uint32_t g_freeBytes = 0xFFFFFFFFu;
uint32_t g_lowAfterBytes = 0xFFFFFFFFu;
// The disk runs low once the take holds `g_lowAfterBytes`.
uint32_t FillingDisk() {
  return g_TLInputSession.recordedBytes.load() >= g_lowAfterBytes ? 1u << 20 : g_freeBytes;
}

// The texts that the status bar draws in red (its warnings), each with its x.
std::vector<std::string> StatusBarWarnings() {
  host::draw::RecordingContext drawn;
  Gdi_SetCurrentContext(&drawn);
  DrawWaveviewStatusBar(0, 0);
  Gdi_SetCurrentContext(nullptr);
  std::vector<std::string> warnings;
  for (const std::string& call : drawn.calls) {
    if (call.rfind("text \"", 0) != 0 || call.find(" 1,0,0,1") == std::string::npos) continue;
    const size_t x = call.find("\" ") + 2;
    warnings.push_back(call.substr(6, call.find('"', 6) - 6) + " @" + call.substr(x, call.find(',', x) - x));
  }
  return warnings;
}

class WaveRecordingTest : public AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    PrepareWaveRecording();
    g_TLMetronomeState = 0;  // takes start at once; the count-in has a test of its own
    g_lowAfterBytes = 0xFFFFFFFFu;
    TLSetCaptureFreeSpaceProbe(FillingDisk);
    g_Hooks.showInputMeter = ShowInputMeter;
    g_Hooks.hideInputMeter = HideInputMeter;
  }
  void TearDown() override {
    if (g_TLInputSession.recording.load() != 0 && g_TLInputSession.finishState.load() < 0)
      TLFinishRecording();
    TLWaitForOpenTask(60000);
    host::Clock_UseReal();
    in::Input_ResetForTests();
    AudioTest::TearDown();
  }
  std::string opened_;  // the copy that Open() opened
  std::vector<FoundNote> Open() {
    opened_ = OpenedTune();
    const std::u16string wide = Wide(opened_);
    EXPECT_TRUE(TLPrepareOpenTrack(wide.c_str(), false));
    EXPECT_EQ(TLOpenWaveFile(wide.c_str()), 1);
    EXPECT_TRUE(TLWaitForOpenTask(120000));
    return CurrentTrackNotes();
  }
  // Starts a take on the file device on a test clock.
  void StartTake(int64_t failAfterFrames = -1) {
    host::Clock_InstallManual(0);
    in::Input_SelectBackend(in::InputBackend::kFile, {kTune, in::InputPacing::kClock, failAfterFrames});
    ASSERT_EQ(TLToggleWaveRecording(true), 0);
    ASSERT_NE(g_TLInputSession.recording.load(), 0);
    ASSERT_NE(g_TLCaptureSession.capturing.load(), 0);
  }
  // Moves the test clock on by one step and lets the capture and the main queue catch up:
  // until the take holds the audio up to that time (less a device buffer) or it stopped.
  void Step(int64_t* micros) {
    *micros += kStepMicros;
    host::Clock_Advance(kStepMicros);
    const uint32_t due = static_cast<uint32_t>((*micros - 250000) * 44100 / 1000000 * 2);
    melo_test::WaitUntil(
        [&] {
          return g_TLCaptureSession.capturing.load() == 0 || *micros < 250000 ||
                 g_TLInputSession.recordedBytes.load() >= due;
        },
        5000);
    host::MainLoop_PumpPending();
  }
  // Waits until the take has ended by itself and been finished on the main task.
  bool EndedByItself() {
    return host::MainLoop_PumpUntil(
        [] { return g_TLInputSession.finishState.load() >= 0 || !TLIsInputBusy(); }, 10000);
  }
};

TEST_F(WaveRecordingTest, TheTuneRecordedInRealTimeGivesTheNotesOfOpeningItAsTheTakeGrows) {
  auto bytesOf = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
  };
  // The tune opened before the take is analysed in place: the take's capture must never append
  // to it (it once could, while the take's own working wave was not yet named).
  const std::vector<FoundNote> opened = Open();
  const std::vector<char> tuneBytes = bytesOf(opened_);
  ASSERT_EQ(opened.size(), 4u) << Describe(opened);
  const uint32_t openedTrack = static_cast<uint32_t>(g_TLCurrentTrack);

  StartTake();
  const int32_t track = g_TLCurrentTrack;
  EXPECT_EQ(static_cast<uint32_t>(track), openedTrack + 1) << "a take never overwrites the audio of a track";
  EXPECT_NE(g_MeterWindow, 0);
  std::vector<size_t> counts;
  int64_t micros = 0;
  // The first block is analysed once it and the overlaps on both sides have arrived (about
  // 4.5 s at 44100 Hz): the take runs on with the silence after the tune.
  while (micros < 6200000) {
    Step(&micros);
    // Gives the analysis of what has arrived a moment (it runs on its own threads).
    melo_test::WaitUntil([] { return false; }, 20);
    counts.push_back(CurrentTrackNotes().size());
  }
  // Under load the analysis of what has arrived may lag the test clock: the take goes on (its
  // clock stands still) until the notes of the blocks analysed so far show.
  melo_test::WaitUntil(
      [] {
        host::MainLoop_PumpPending();
        return !CurrentTrackNotes().empty();
      },
      60000);
  counts.push_back(CurrentTrackNotes().size());
  ASSERT_NE(g_TLInputSession.recording.load(), 0) << "the take is still running";
  EXPECT_GT(counts.back(), 0u) << "notes are found before the take ends";
  EXPECT_LT(counts.front(), counts.back()) << "the note count grows during the take";
  EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));
  const uint32_t levels = g_TLInputMeter.values[g_TLInputMeter.length.load() - 1].load();
  EXPECT_EQ(levels, 0u) << "the newest meter level is the silence after the tune";
  uint32_t loudest = 0;
  for (int32_t i = 0; i < g_TLInputMeter.length.load(); ++i)
    loudest = std::max(loudest, g_TLInputMeter.values[i].load());
  EXPECT_GE(loudest, kTLMeterLoudLevel) << "the tune reached the meter";

  ASSERT_EQ(TLToggleWaveRecording(true), 0);  // finishes the take
  EXPECT_EQ(g_TLInputSession.finishState.load(), 1);
  ASSERT_TRUE(TLWaitForOpenTask(60000));
  EXPECT_FALSE(TLIsInputBusy());
  EXPECT_EQ(g_TLRecording, 0);
  ASSERT_EQ(g_TLCurrentTrack, track);
  const std::vector<FoundNote> recorded = CurrentTrackNotes();
  SCOPED_TRACE("opened: " + Describe(opened) + " recorded: " + Describe(recorded));
  ASSERT_EQ(recorded.size(), opened.size());
  const double framePeriod = g_TLTracks[track].framePeriod;
  for (size_t i = 0; i < recorded.size(); ++i) {
    EXPECT_EQ(recorded[i].pitch, opened[i].pitch) << i;
    EXPECT_NEAR(recorded[i].onset, opened[i].onset, framePeriod + 1e-6) << i;
  }
  EXPECT_GE(WorkingWaveDataBytes(), 88200u * 2 - 2 * g_TLTracks[track].frameLength * 2);
  EXPECT_EQ(AlertTexts().size(), 0u);
  EXPECT_TRUE(bytesOf(opened_) == tuneBytes) << "the opened tune is unchanged";
}

// A take in real time leaves the analysis no more behind than the block it needs whole, and
// the status bar warns of nothing; a microphone that delivers as fast as the processor allows (on
// the real clock: the tune, then silence, until it disappears after 30 s of audio) outruns the
// analysis and keeps its reader working: the status bar shows the input latency and the
// processor load in red while the take is finished, and nothing once it is over.
TEST_F(WaveRecordingTest, AnInputThatOutrunsTheAnalysisIsWarnedOfInTheStatusBar) {
  g_Hooks.setInputStatus = ReportInputStatus;  // the status bar's texts, as the program installs them
  StartTake();
  int64_t micros = 0;
  // In real time: each step of the test clock follows the same time on the real one, so the
  // reader has had its turn (and waits for audio again) before the clock moves on; stepped as fast
  // as the capture allows, the test clock would outrun an idle reader and read as a busy one.
  while (micros < 3000000) {
    Step(&micros);
    melo_test::WaitUntil([] { return false; }, static_cast<int>(kStepMicros / 1000));
  }
  TLUpdateInputStatus();
  EXPECT_LT(g_TLInputSession.inputLatency, 1.0f);
  EXPECT_LT(g_TLInputSession.processorLoad.load(), 0.9f);
  EXPECT_TRUE(StatusBarWarnings().empty());
  ASSERT_EQ(TLToggleWaveRecording(true), 0);
  ASSERT_TRUE(TLWaitForOpenTask(60000));
  host::Clock_UseReal();
  ASSERT_TRUE(host::MainLoop_PumpUntil([] { return !TLIsInputBusy(); }, 60000));

  in::Input_SelectBackend(in::InputBackend::kFile, {kTune, in::InputPacing::kAsFastAsPossible, 44100 * 30});
  ASSERT_EQ(TLToggleWaveRecording(true), 0);
  ASSERT_NE(g_TLRecording, 0);
  const bool lagging = host::MainLoop_PumpUntil(
      [] {
        TLUpdateInputStatus();
        return g_TLInputSession.inputLatency >= 1.0f && g_TLInputSession.processorLoad.load() >= 0.9f;
      },
      30000);
  ASSERT_TRUE(lagging) << "latency " << g_TLInputSession.inputLatency << " s, load "
                       << g_TLInputSession.processorLoad.load();
  ASSERT_NE(g_TLRecording, 0);
  const std::vector<std::string> warnings = StatusBarWarnings();
  ASSERT_EQ(warnings.size(), 1u);
  char expected[96];
  std::snprintf(expected, sizeof expected, "Input latency %.1fs  Processor load %.0f%% @662",
                static_cast<double>(g_TLInputSession.inputLatency),
                static_cast<double>(g_TLInputSession.processorLoad.load()) * 100);
  EXPECT_EQ(warnings[0], expected);
  ASSERT_TRUE(EndedByItself());
  TLToggleWaveRecording(true);  // a second stop cuts the finishing short
  ASSERT_TRUE(TLWaitForOpenTask(120000));
  ASSERT_TRUE(host::MainLoop_PumpUntil([] { return !TLIsInputBusy(); }, 60000));
  EXPECT_EQ(g_TLRecording, 0);
  EXPECT_TRUE(StatusBarWarnings().empty()) << "no warning once the recording is over";
}

TEST_F(WaveRecordingTest, ATakeEndsByItselfKeepingAndAnalysingWhatWasCaptured) {
  struct Case {
    const char* what;
    int64_t failAfterFrames;  // the device disappears after this many frames (-1 never)
    uint32_t lowDiskAfterBytes;
    const char* reportKey;
    uint32_t keptBytesAtMost;
  };
  const Case cases[] = {
      {"the device is unplugged after 1.2 s", 52920, 0xFFFFFFFFu, "ER_TLinputlost", 52920 * 2},
      // The pass that finds the disk low writes nothing; the one before it may have taken several
      // device buffers at once when the capture task ran late.
      {"the disk runs low after 1.2 s", -1, 52920 * 2, "ER_TLdiscsplow", 52920 * 2 + 4 * 16384},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_lowAfterBytes = c.lowDiskAfterBytes;
    const size_t alertsBefore = AlertTexts().size();
    const int reportsBefore = CountAlertsWith(c.reportKey);
    StartTake(c.failAfterFrames);
    const int32_t track = g_TLCurrentTrack;
    int64_t micros = 0;
    while (micros < 3000000 && g_TLInputSession.finishState.load() < 0) Step(&micros);
    ASSERT_TRUE(EndedByItself());
    ASSERT_TRUE(TLWaitForOpenTask(60000));
    host::MainLoop_PumpPending();
    EXPECT_FALSE(TLIsInputBusy());
    EXPECT_EQ(CountAlertsWith(c.reportKey) - reportsBefore, 1);
    EXPECT_EQ(AlertTexts().size() - alertsBefore, 1u);
    const uint32_t kept = WorkingWaveDataBytes();
    EXPECT_GT(kept, 88200u) << "more than a second was kept";
    EXPECT_LE(kept, c.keptBytesAtMost);
    EXPECT_EQ(kept, g_TLInputSession.recordedBytes.load());
    // The notes of the first second and a bit: C4 and E4 at least, nothing after the end.
    const std::vector<FoundNote> notes = CurrentTrackNotes();
    EXPECT_GE(notes.size(), 2u) << Describe(notes);
    for (const FoundNote& n : notes) EXPECT_LT(n.onset, kept / 88200.0) << Describe(notes);
    EXPECT_GT(g_TLTracks[track].frameCount, 0u);
    host::Clock_UseReal();
  }
}

TEST_F(WaveRecordingTest, EscapeFinishesATakeAndASecondStopCutsTheFinishingShort) {
  StartTake();
  int64_t micros = 0;
  while (micros < 1000000) Step(&micros);
  EXPECT_TRUE(TLStopInput(false));
  EXPECT_EQ(g_TLInputSession.finishState.load(), 1);
  EXPECT_EQ(g_TLCaptureSession.capturing.load(), 0);
  EXPECT_EQ(g_TLRecordButtonState, 3);
  // Within a tenth of a second of the first stop the second is not taken as a force.
  EXPECT_TRUE(TLStopInput(false));
  EXPECT_EQ(g_TLStopRequest.load(), 0);
  host::Clock_Advance(kStepMicros);
  EXPECT_TRUE(TLStopInput(false));
  ASSERT_TRUE(TLWaitForOpenTask(60000));
  host::MainLoop_PumpPending();
  EXPECT_FALSE(TLIsInputBusy());
  EXPECT_EQ(g_TLStopRequest.load(), 0) << "the session's end clears the stop request";
  EXPECT_EQ(g_TLRecordButtonState, 0);
  EXPECT_GT(WorkingWaveDataBytes(), 0u) << "what was recorded stays";
}

// The "TL Metronome state" setting: at 1 a take into the first track starts at once and one into a
// later track first plays a count-in of one bar (capture runs, and the count-in and 10 ms more are
// dropped from the take: 2.01 s of 16-bit audio at 44100 Hz, cut to whole 4-byte groups); at 2
// every take has one, at 0 none. The record command given during the count-in cancels it and
// deletes the empty track made for it. A take that starts names the song "Recorded audio".
TEST_F(WaveRecordingTest, TheMetronomeSettingGivesACountInThatTheRecordCommandCancels) {
  struct Case {
    const char* what;
    uint8_t metronome;
    bool laterTrack;
    bool countIn;
  };
  const Case cases[] = {
      {"setting 1, the first track", 1, false, false},
      {"setting 1, a later track", 1, true, true},
      {"setting 2, the first track", 2, false, true},
      {"setting 0, a later track", 0, true, false},
  };
  TCHAR recordedAudio[kFolderPathUnits];
  Msg_LookupKey("MGS_recordedaudio", recordedAudio, kFolderPathUnits);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    g_TLMetronomeState = c.metronome;
    if (c.laterTrack) {
      ASSERT_EQ(TLAddTrack(0, 1, 1, 1, 0, 0, -1), 0u);
      g_TLCurrentTrack = 0;
    }
    const uint32_t tracksBefore = g_TLTrackCount;
    StartTake();
    EXPECT_EQ(g_TLInputSession.leadIn.load() != 0, c.countIn);
    EXPECT_EQ(g_TLRecordButtonState, c.countIn ? 1 : 2);
    if (!c.countIn) {
      EXPECT_EQ(std::u16string(g_TLProjectName), std::u16string(recordedAudio));
      TLFinishRecording();
      ASSERT_TRUE(TLWaitForOpenTask(60000));
      // The session ends on the main queue after the open task (slowly on a loaded machine).
      EXPECT_TRUE(melo_test::WaitUntil(
          [] {
            host::MainLoop_PumpPending();
            return !TLIsInputBusy();
          },
          30000));
      continue;
    }
    EXPECT_EQ(g_TLCaptureSession.leadInSkip.load(), 177280u);
    EXPECT_FALSE(g_TLOpenTaskRunning.load()) << "the take is read once the count-in has played";
    EXPECT_NE(std::u16string(g_TLProjectName), std::u16string(recordedAudio)) << "named when capture starts";

    ASSERT_EQ(TLToggleWaveRecording(true), 0);
    host::MainLoop_PumpPending();
    EXPECT_EQ(g_TLInputSession.leadIn.load(), 0);
    EXPECT_FALSE(TLIsInputBusy());
    EXPECT_EQ(g_TLRecordButtonState, 0);
    // The track made for the take goes; the only track of the song stays (it cannot be deleted).
    EXPECT_EQ(g_TLTrackCount, c.laterTrack ? tracksBefore : 1u);
  }
}

// In MIDI driver mode an opening runs the echo task from its start; the session's end stops it.
TEST_F(WaveRecordingTest, InMidiDriverModeTheEchoTaskRunsWhileTheSessionRuns) {
  g_TLMidiDriverMode = 1;
  EXPECT_FALSE(TLMidiEchoTaskExists());
  const std::u16string wide = Wide(OpenedTune());
  ASSERT_TRUE(TLPrepareOpenTrack(wide.c_str(), false));
  ASSERT_EQ(TLOpenWaveFile(wide.c_str()), 1);
  EXPECT_TRUE(TLMidiEchoTaskExists());
  ASSERT_TRUE(TLWaitForOpenTask(120000));
  EXPECT_TRUE(melo_test::WaitUntil([] { return !TLMidiEchoTaskExists(); }, 5000));
  g_TLMidiDriverMode = 0;
}

TEST_F(WaveRecordingTest, ATakeIsRefusedWithoutADeviceOrWhileAFileOpens) {
  in::Input_SelectBackend(in::InputBackend::kNull);
  EXPECT_EQ(TLToggleWaveRecording(true), 1);
  EXPECT_EQ(g_TLInputSession.recording.load(), 0);
  EXPECT_FALSE(TLIsInputBusy());

  TLOpeningFile = 1;
  EXPECT_EQ(TLToggleWaveRecording(true), 1);
  EXPECT_EQ(CountAlertsWith("ER_TLopening"), 1);
  TLOpeningFile = 0;

  // A track that may hold no audio refuses a take into it, not one into a new track.
  in::Input_SelectBackend(in::InputBackend::kFile, {kTune, in::InputPacing::kClock, -1});
  ASSERT_EQ(TLAddTrack(0, 1, 1, 1, 0, 0, -1), 0u);
  g_TLCurrentTrack = 0;
  g_TLTracks[0].flags |= kTLTrackFlagWaveDisabled;
  EXPECT_EQ(TLToggleWaveRecording(false), 1);
  EXPECT_EQ(CountAlertsWith("MGS_TLwavedisabled"), 1);
  EXPECT_EQ(g_TLInputSession.recording.load(), 0);
  EXPECT_EQ(g_TLTrackCount, 1u);
  ASSERT_EQ(TLToggleWaveRecording(true), 0);
  EXPECT_EQ(g_TLTrackCount, 2u);
}

}  // namespace
