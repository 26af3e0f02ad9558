// Opening WAV files into tracks: the track's format and frame count, the blocks handed to the
// analysis (the rounded mean of the channels, zero-padded at both ends), the 16-bit copies in
// "RipWaves", the refusals with their exact messages, the idle-sleep hold, the finishing steps
// and reports raised on the open task reaching the user through the main queue.
#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <thread>

#include "analysis/analysis_run.h"
#include "analysis/analysis_workers.h"
#include "analysis/notes/note_measures.h"
#include "audio/audio_globals.h"
#include "audio/convert_audio.h"
#include "audio_test_support.h"
#include "common/call_log.h"
#include "platform/hooks.h"
#include "platform/platform_globals.h"
#include "rhythm/rhythm_transcription.h"
#include "shell/app_settings.h"
#include "shell/document.h"
#include "shell/shell_globals.h"
#include "song/app_settings.h"
#include "song/project_file.h"
#include "song/song_globals.h"
#include "waveview/waveview_state.h"

namespace {

using namespace audio_test;

// The blocks posted to the analysis, by block number (a lead-in block of a later section is
// posted twice with the same samples).
std::mutex g_blocksLock;
std::map<int32_t, std::vector<int16_t>> g_postedBlocks;

void RecordBlock(int32_t, int32_t block, const float* samples, size_t count) {
  std::lock_guard<std::mutex> lock(g_blocksLock);
  std::vector<int16_t>& kept = g_postedBlocks[block];
  kept.assign(count, 0);
  for (size_t i = 0; i < count; ++i) kept[i] = static_cast<int16_t>(samples[i]);
}

class OpenWaveFileTest : public AudioTest {
 protected:
  // The shell's autosave and the view's calls, as start-up installs them: the finishing steps
  // are seen in their log.
  void SetUp() override {
    AudioTest::SetUp();
    g_Hooks.autoSaveProject = AutoSaveProject;
    g_Hooks.hideInputMeter = [] { TestCallLogAdd("HideInputMeter"); };
    // The open's last step sets the waveform window's scroll bars: logged so the order shows.
    g_Hooks.updateWaveviewScrollbars = [](int32_t, int32_t, int32_t) {
      TestCallLogAdd("UpdateWaveviewScrollbars");
    };
  }
  void TearDown() override {
    Hooks_ResetForTests();
    AudioTest::TearDown();
  }
  // Prepares the track, opens the file and waits for the open task to end.
  void Open(const fs::path& path) {
    {
      std::lock_guard<std::mutex> lock(g_blocksLock);
      g_postedBlocks.clear();
    }
    TLSetPostedBlockObserver(RecordBlock);
    ASSERT_TRUE(TLPrepareOpenTrack(Wide(path).c_str(), false));
    EXPECT_EQ(TLOpenWaveFile(Wide(path).c_str()), 1);
    ASSERT_TRUE(TLWaitForOpenTask(20000));
  }
  const TLTrack& Track() { return g_TLTracks[g_TLCurrentTrack]; }
};

struct FormatCase {
  uint16_t channels;
  uint32_t rate;
  uint16_t bits;
};

// The sample of a format case's file: a 440 Hz tone at a third of full scale, a little apart in each
// channel. One clear tone keeps each open's analysis short (a sawtooth's hundred harmonics cost
// seconds a case) while the format checks read the same.
int32_t Tone(uint32_t frame, uint16_t channel, uint32_t rate) {
  const double t = static_cast<double>(frame) / rate;
  return static_cast<int32_t>(std::lround(10000 * std::sin(2 * M_PI * 440 * t + channel * 0.5)));
}

TEST_F(OpenWaveFileTest, CreatesTheTrackWithItsFormatAndFrameCount) {
  const std::vector<FormatCase> cases = {
      {2, 44100, 16}, {1, 44100, 16}, {2, 48000, 16}, {1, 48000, 24}, {2, 44100, 24}};
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.channels << "ch " << c.rate << " Hz " << c.bits << " bit");
    ResetAll();
    File_InitFolderPaths();
    File_CreateSharedFolders(false);
    const uint32_t frames = c.rate * 3 / 2;  // 1.5 s
    const std::string name = "open_" + std::to_string(c.channels) + "_" + std::to_string(c.rate) + "_" +
                             std::to_string(c.bits) + ".wav";
    const auto path = WriteFile(name, PcmWave(c.channels, c.rate, c.bits, frames,
                                              [&](uint32_t f, uint16_t ch) { return Tone(f, ch, c.rate); }));
    Open(path);
    EXPECT_TRUE(AlertTexts().empty());

    const TLWaveFormat& format = Track().waveFormat;
    EXPECT_EQ(format.formatTag, 1);
    EXPECT_EQ(format.channels, c.channels);
    EXPECT_EQ(format.sampleRate, c.rate);
    EXPECT_EQ(format.blockAlign, 2);
    EXPECT_EQ(format.bitsPerSample, 16);
    EXPECT_EQ(format.bytesPerSecond, c.rate * 2);
    EXPECT_EQ(Track().frameLength, 512u);  // 1/64 s of either rate
    EXPECT_EQ(Track().frameCount, (frames + 511) / 512);
    EXPECT_FLOAT_EQ(TLWaveDuration, 1.5f);
    EXPECT_NE(Track().flags & kTLTrackFlagSequence, 0);

    const int32_t blockSamples = TLGetBlockSamples();
    EXPECT_EQ(g_postedBlocks.size(), static_cast<size_t>((frames + blockSamples - 1) / blockSamples));
    EXPECT_EQ(TLAnalysisStartCount(), 1);
    EXPECT_EQ(TLAnalysisWorkerCount(), 0);  // finished: every worker has exited
    EXPECT_EQ(TLOpeningFile.load(), 0);
    EXPECT_EQ(TLOpenStage.load(), 0u);

    const std::string analysed = Str_Utf16ToUtf8(TLAnalysisWavePath);
    if (c.bits == 16) {
      EXPECT_EQ(analysed, path.string());
    } else {
      EXPECT_EQ(fs::path(analysed).filename(), fs::path(name).stem().string() + ".0.wav");
      EXPECT_EQ(fs::path(analysed).parent_path().filename(), "RipWaves");
    }

    const host::PowerRecord power = host::Power_Record();
    EXPECT_EQ(power.taken, 1);
    EXPECT_EQ(power.released, 1);
    EXPECT_EQ(power.held, 0);
    EXPECT_EQ(power.lastReason, "Melograver Opening File");
  }
}

// A project saved after an open and opened again has the track's audio as the open made it,
// whatever the file's rate, depth and channels.
TEST_F(OpenWaveFileTest, AProjectSavedAndOpenedAgainKeepsTheTracksAudio) {
  const std::vector<FormatCase> cases = {{1, 8000, 8},   {2, 11025, 16}, {1, 22050, 24}, {2, 32000, 16},
                                         {1, 44100, 16}, {2, 44100, 24}, {1, 48000, 8},  {2, 96000, 16}};
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.channels << "ch " << c.rate << " Hz " << c.bits << " bit");
    ResetAll();
    File_InitFolderPaths();
    File_CreateSharedFolders(false);
    const std::string name =
        "trip_" + std::to_string(c.channels) + "_" + std::to_string(c.rate) + "_" + std::to_string(c.bits);
    Open(WriteFile(name + ".wav", PcmWave(c.channels, c.rate, c.bits, c.rate / 2,
                                          [&](uint32_t f, uint16_t ch) { return Tone(f, ch, c.rate); })));
    ASSERT_EQ(g_TLTrackCount, 1u);
    const TLTrack opened = Track();
    EXPECT_EQ(opened.waveFormat.sampleRate, c.rate);
    const fs::path project = Folder() / (name + ".qtl");
    ASSERT_TRUE(TLSaveProject(Wide(project).c_str(), false, false, false, -1));

    TLResetSongForTests();
    ASSERT_EQ(TLOpenProject(Wide(project).c_str(), false, false, false, -1), 0);
    ASSERT_EQ(g_TLTrackCount, 1u);
    const TLTrack& reopened = g_TLTracks[0];
    EXPECT_EQ(std::memcmp(&reopened.waveFormat, &opened.waveFormat, sizeof(TLWaveFormat)), 0);
    EXPECT_EQ(reopened.waveFormat.sampleRate, c.rate);
    EXPECT_EQ(reopened.waveFormat.channels, c.channels);
    EXPECT_EQ(reopened.frameCount, opened.frameCount);
    EXPECT_EQ(reopened.frameLength, opened.frameLength);
    EXPECT_EQ(reopened.framePeriod, opened.framePeriod);
    EXPECT_TRUE(AlertTexts().empty());
  }
}

TEST_F(OpenWaveFileTest, BlocksAreTheRoundedMeanOfTheChannels) {
  // Left and right chosen so that the halves round away from zero: (-3 + 0) -> -2, (3 + 0) -> 2.
  const std::vector<std::pair<int16_t, int16_t>> pairs = {{-3, 0},        {3, 0},      {-32768, -32768},
                                                          {32767, 32767}, {100, -101}, {7, 8}};
  const uint32_t frames = 44100;
  const auto path = WriteFile("mean.wav", PcmWave(2, 44100, 16, frames, [&](uint32_t f, uint16_t ch) {
                                const auto& pair = pairs[f % pairs.size()];
                                return static_cast<int32_t>(ch == 0 ? pair.first : pair.second);
                              }));
  Open(path);
  const std::vector<int16_t> expectedMeans = {-2, 2, -32768, 32767, -1, 8};

  const int32_t hop = static_cast<int32_t>(Track().frameLength);
  const int32_t lead = g_TLExtraFrames * hop;
  const int32_t blockSamples = TLGetBlockSamples();
  ASSERT_GE(g_postedBlocks.size(), 2u);
  const std::vector<int16_t>& first = g_postedBlocks.begin()->second;
  ASSERT_EQ(first.size(), static_cast<size_t>(blockSamples + 2 * lead));
  // The first block starts with zeros for its overlap frames.
  for (int32_t i = 0; i < lead; ++i) ASSERT_EQ(first[i], 0) << i;
  for (int32_t i = 0; i < 60; ++i) EXPECT_EQ(first[lead + i], expectedMeans[i % 6]) << i;

  // The last block is padded with zeros after the end sample.
  const std::vector<int16_t>& last = g_postedBlocks.rbegin()->second;
  const int64_t lastStart = static_cast<int64_t>(g_postedBlocks.rbegin()->first) * blockSamples - lead;
  const int64_t endIndex = frames - lastStart;
  ASSERT_GT(endIndex, 0);
  ASSERT_LT(endIndex, static_cast<int64_t>(last.size()));
  EXPECT_EQ(last[endIndex - 1], expectedMeans[(frames - 1) % 6]);
  for (size_t i = static_cast<size_t>(endIndex); i < last.size(); ++i) ASSERT_EQ(last[i], 0) << i;
}

TEST_F(OpenWaveFileTest, FinishingStepsRunInOrder) {
  AutoSaveFlag = 1;
  g_Hooks.autoSaveProject = [](int32_t) { TestCallLogAdd("AutoSaveProject"); };
  Open(WriteFile("steps.wav", PcmWave(1, 44100, 16, 22050, [](uint32_t, uint16_t) { return 0; })));
  const auto log = TestCallLogCopy();
  const std::vector<std::string> steps = {"HideInputMeter", "AutoSaveProject", "UpdateWaveviewScrollbars"};
  size_t at = 0;
  for (const std::string& entry : log) {
    if (at < steps.size() && entry == steps[at]) ++at;
  }
  EXPECT_EQ(at, steps.size()) << "missing or out of order: " << (at < steps.size() ? steps[at] : "");
}

TEST_F(OpenWaveFileTest, RipRangeLimitsTheAnalysedSamples) {
  TLRipRangeStart = 0.5f;
  TLRipRangeEnd = 1.0f;
  Open(WriteFile("range.wav", PcmWave(1, 44100, 16, 88200, [](uint32_t, uint16_t) { return 0; })));
  EXPECT_EQ(TLPlannedSampleCount(), 22050u);
}

struct Refusal {
  const char* name;
  std::vector<uint8_t> bytes;
  const char* key;
};

TEST_F(OpenWaveFileTest, RefusalsReportTheirMessageAndStartNoTask) {
  const std::vector<uint8_t> data(64, 0);
  const auto withFact = [&](const std::vector<uint8_t>& fmt) {
    Bytes chunks;
    chunks.Chunk("fmt ", fmt).Chunk("fact", Bytes().U32(4).Data()).Chunk("data", data);
    return Riff(chunks);
  };
  const auto withoutFact = [&](const std::vector<uint8_t>& fmt) {
    Bytes chunks;
    chunks.Chunk("fmt ", fmt).Chunk("data", data);
    return Riff(chunks);
  };
  const std::vector<Refusal> refusals = {
      {"zero_channels", withFact(FmtBody(1, 0, 44100, 16)), "ER_TLwaveunsupported"},
      {"zero_bits", withFact(FmtBody(1, 1, 44100, 0)), "ER_TLwaveunsupported"},
      {"zero_rate", withFact(FmtBody(1, 1, 0, 16)), "ER_TLwaveunsupported"},
      {"zero_rate_no_fact", withoutFact(FmtBody(1, 1, 0, 16)), "ER_TLwaveunsupported"},
      {"absurd_rate", withFact(FmtBody(1, 1, 4000000000u, 16)), "ER_TLwaveunsupported"},
      {"channels17", withoutFact(FmtBody(1, 17, 44100, 16)), "ER_TLchannelerror"},
      {"adpcm", withFact(FmtBody(2, 1, 44100, 4)), "ER_TLwaveunsupported"},
      {"tag2_16bit", withFact(FmtBody(2, 1, 44100, 16)), "ER_TLformaterror"},
      {"extensible_fact", withFact(FmtBody(0xFFFE, 2, 44100, 16, 22, std::vector<uint8_t>(22, 0))),
       "ER_TLformaterror"},
      {"extensible_no_fact", withoutFact(FmtBody(0xFFFE, 2, 44100, 16, 22, std::vector<uint8_t>(22, 0))),
       "ER_TLwaveunsupported"},
      {"not_wave", {'j', 'u', 'n', 'k'}, "ER_TLwaveunsupported"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    host::ui::UI_ResetForTests();
    TestCallLogClear();
    TLResetRecordingFlagsForTests();
    TLResetSongForTests();
    const auto path = WriteFile(std::string(r.name) + ".wav", r.bytes);
    ASSERT_TRUE(TLPrepareOpenTrack(Wide(path).c_str(), false));
    // The outcome names the alert the user saw, and the failure by its kind.
    const TLOpenOutcome outcome = TLOpenWaveFileOutcome(Wide(path).c_str());
    EXPECT_FALSE(outcome.Opened());
    ASSERT_NE(outcome.alertKey, nullptr);
    EXPECT_STREQ(outcome.alertKey, r.key);
    const std::map<std::string, TLOpenStatus> statusOfKey = {
        {"ER_TLwaveunsupported", TLOpenStatus::kUnsupported},
        {"ER_TLchannelerror", TLOpenStatus::kTooManyChannels},
        {"ER_TLformaterror", TLOpenStatus::kNotPcm}};
    EXPECT_EQ(outcome.status, statusOfKey.at(r.key));
    EXPECT_TRUE(outcome.analysisPath.empty());
    EXPECT_EQ(TLOpeningFile.load(), 0);
    EXPECT_EQ(TLOpenTaskHandle.task, kNoTask);
    EXPECT_EQ(TLAnalysisStartCount(), 0);
    EXPECT_EQ(AlertTexts(), std::vector<std::u16string>{KeyText(r.key)});
  }
}

// A started open names the file its task reads (the file itself, or the 16-bit copy of a
// 24-bit file) and, once finished, says that it read it; a busy or missing file shows its alert
// and its key, and finishing changes no failure.
TEST_F(OpenWaveFileTest, TheOutcomeSaysWhatTheOpenCameTo) {
  const auto wave16 =
      WriteFile("plain.wav", PcmWave(1, 44100, 16, 4410, [](uint32_t, uint16_t) { return 3; }));
  const auto wave24 =
      WriteFile("deep.wav", PcmWave(1, 44100, 24, 4410, [](uint32_t, uint16_t) { return 3; }));
  for (const auto& [path, copy] : {std::pair{wave16, false}, std::pair{wave24, true}}) {
    SCOPED_TRACE(path.filename().string());
    ASSERT_TRUE(TLPrepareOpenTrack(Wide(path).c_str(), false));
    TLOpenOutcome outcome = TLOpenWaveFileOutcome(Wide(path).c_str());
    EXPECT_EQ(outcome.status, TLOpenStatus::kStarted);
    EXPECT_EQ(outcome.alertKey, nullptr);
    if (copy) {
      EXPECT_EQ(fs::path(Str_Utf16ToUtf8(outcome.analysisPath)).filename(), "deep.0.wav");
    } else {
      EXPECT_EQ(outcome.analysisPath, Wide(path));
    }
    TLFinishOpen(&outcome);
    EXPECT_EQ(outcome.status, TLOpenStatus::kRead);
    EXPECT_TRUE(outcome.Opened());
    EXPECT_FALSE(TLOpenTaskRunning());
    EXPECT_GT(Track().frameCount, 0u);
  }
  EXPECT_TRUE(AlertTexts().empty());

  TLOpeningFile = 1;
  TLOpenOutcome busy = TLOpenWaveFileOutcome(Wide(wave16).c_str());
  TLOpeningFile = 0;
  EXPECT_EQ(busy.status, TLOpenStatus::kBusy);
  EXPECT_STREQ(busy.alertKey, "ER_TLopening");
  TLFinishOpen(&busy);
  EXPECT_EQ(busy.status, TLOpenStatus::kBusy);
  const TLOpenOutcome missing = TLOpenWaveFileOutcome(Wide(Folder() / "missing.wav").c_str());
  EXPECT_EQ(missing.status, TLOpenStatus::kUnopenable);
  EXPECT_STREQ(missing.alertKey, "ER_noopen_");
  ASSERT_EQ(AlertTexts().size(), 2u);
  EXPECT_EQ(AlertTexts()[0], KeyText("ER_TLopening"));
  EXPECT_TRUE(AlertTexts()[1].starts_with(KeyText("ER_noopen_")));
}

// A path that does not open is reported as such (the path and the system's reason), never as a
// file of an unsupported format, by the WAV road and the conversion road alike.
TEST_F(OpenWaveFileTest, AMissingFileOrAFolderIsReportedWithTheSystemsReason) {
  fs::create_directories(Folder() / "folder.wav");
  struct PathCase {
    std::u16string path;
    const char16_t* reason;
  };
  const std::vector<PathCase> cases = {
      {Wide(Folder() / "missing.wav"), u": No such file or directory (2)"},
      {Wide(Folder() / "folder.wav"), u": Is a directory (21)"},
  };
  for (const PathCase& c : cases) {
    for (const bool converted : {false, true}) {
      SCOPED_TRACE(Str_Utf16ToUtf8(c.path) + (converted ? " converted" : " wav"));
      host::ui::UI_ResetForTests();
      TLResetRecordingFlagsForTests();
      TLResetSongForTests();
      ASSERT_TRUE(TLPrepareOpenTrack(c.path.c_str(), false));
      if (converted) {
        EXPECT_EQ(TLOpenConvertedAudioFile(c.path.c_str()), kTLConvertCannotOpen);
      } else {
        EXPECT_EQ(TLOpenWaveFile(c.path.c_str()), 1);
      }
      EXPECT_EQ(TLOpeningFile.load(), 0);
      EXPECT_EQ(TLAnalysisStartCount(), 0);
      EXPECT_EQ(AlertTexts(), std::vector<std::u16string>{KeyText("ER_noopen_") + c.path + c.reason});
    }
  }
}

TEST_F(OpenWaveFileTest, RipWaveCopiesTakeTheNextFreeNumberAndNeverOverwrite) {
  const auto path = WriteFile("song.wav", PcmWave(1, 44100, 24, 4410, [](uint32_t, uint16_t) { return 5; }));
  Open(path);
  EXPECT_EQ(fs::path(Str_Utf16ToUtf8(TLAnalysisWavePath)).filename(), "song.0.wav");
  Open(path);
  EXPECT_EQ(fs::path(Str_Utf16ToUtf8(TLAnalysisWavePath)).filename(), "song.1.wav");

  // Every name taken: nothing is overwritten and the user is told.
  TCHAR folder[kFolderPathUnits];
  File_RipWavesPath(folder, nullptr);
  const fs::path ripWaves = Str_Utf16ToUtf8(folder);
  for (int n = 2; n < kTLRipWaveCopyNames; ++n) {
    std::ofstream(ripWaves / ("song." + std::to_string(n) + ".wav")) << "queued";
  }
  host::ui::UI_ResetForTests();
  ASSERT_TRUE(TLPrepareOpenTrack(Wide(path).c_str(), false));
  TLOpenWaveFile(Wide(path).c_str());
  EXPECT_EQ(TLOpeningFile.load(), 0);
  EXPECT_EQ(AlertTexts(), std::vector<std::u16string>{KeyText("ER_TLnocopyname")});
  std::ifstream last(ripWaves / "song.255.wav");
  std::string text;
  last >> text;
  EXPECT_EQ(text, "queued");
}

TEST_F(OpenWaveFileTest, ReportsOfTheOpenTaskReachTheUserThroughTheMainQueue) {
  ASSERT_NE(TLAddTrack(0, 1, 1, 0, 1, 0, -1), kTLTrackRefused);
  g_TLCurrentTrack = 0;
  Str_Printf(TLAnalysisWavePath, kTLWavePathUnits, u"%s", u"/nonexistent/gone.wav");
  bool result = true;
  std::thread task([&] { result = TLOpenFullWaveFileInConcurrentSections(); });
  task.join();
  EXPECT_FALSE(result);
  EXPECT_TRUE(host::ui::Headless_Alerts().empty());  // nothing shown off the main task
  host::MainLoop_PumpPending();
  const auto alerts = host::ui::Headless_Alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].alert.message,
            u"Input Wave file could not be opened by TLOpenFullWaveFileInConcurrentSections (1)");
  EXPECT_EQ(alerts[0].alert.title, KeyText("MGS_TLerror"));
}

TEST_F(OpenWaveFileTest, AStopRequestEndsTheTaskAfterTheBlockAndASecondOpenIsRefused) {
  g_TLStopRequest = 1;
  EXPECT_FALSE(TLContinueOpenTask(true, 0));
  g_TLStopRequest = 0;
  EXPECT_TRUE(TLContinueOpenTask(true, 0));

  const auto path = WriteFile("busy.wav", PcmWave(1, 44100, 16, 100, [](uint32_t, uint16_t) { return 0; }));
  TLOpeningFile = 1;
  EXPECT_EQ(TLOpenWaveFile(Wide(path).c_str()), 1);
  EXPECT_EQ(TLOpenTaskHandle.task, kNoTask);
  EXPECT_EQ(AlertTexts(), std::vector<std::u16string>{KeyText("ER_TLopening")});
  TLOpeningFile = 0;
}

TEST_F(OpenWaveFileTest, PrepareOpenTrackRefusals) {
  const auto path = WriteFile("p.wav", PcmWave(1, 44100, 16, 100, [](uint32_t, uint16_t) { return 0; }));
  TLOpeningFile = 1;
  EXPECT_TRUE(TLIsInputBusy());
  EXPECT_FALSE(TLPrepareOpenTrack(Wide(path).c_str(), false));
  TLOpeningFile = 0;
  g_TLInputSession.recording = 1;
  EXPECT_FALSE(TLPrepareOpenTrack(Wide(path).c_str(), false));
  g_TLInputSession.recording = 0;
  EXPECT_EQ(AlertTexts(), (std::vector<std::u16string>{KeyText("ER_TLopening"), KeyText("ER_TLcapturing")}));

  TLSetRipOptionsAnswerForTests(false);
  EXPECT_FALSE(TLPrepareOpenTrack(Wide(path).c_str(), false));
  EXPECT_EQ(g_TLTrackCount, 0u);
  TLSetRipOptionsAnswerForTests(true);
  EXPECT_TRUE(TLPrepareOpenTrack(Wide(path).c_str(), false));
  EXPECT_EQ(g_TLTrackCount, 1u);
  EXPECT_EQ(std::u16string(g_TLTracks[0].name), KeyText("MGS_TLTrack"));
  EXPECT_EQ(g_TLSameInstrumentAllTracks, 0);
  EXPECT_FALSE(TLIsInputBusy());
}

TEST_F(OpenWaveFileTest, RipCheckAndFormatCodes) {
  const auto good = WriteFile("rip.wav", PcmWave(2, 44100, 24, 10, [](uint32_t, uint16_t) { return 0; }));
  EXPECT_TRUE(TLCheckRipWaveFile(Wide(good).c_str()));
  Bytes chunks;
  chunks.Chunk("fmt ", FmtBody(1, 17, 44100, 16)).Chunk("data", std::vector<uint8_t>(68, 0));
  const auto wide = WriteFile("rip17.wav", Riff(chunks));
  EXPECT_FALSE(TLCheckRipWaveFile(Wide(wide).c_str()));
  EXPECT_EQ(AlertTexts(), std::vector<std::u16string>{KeyText("ER_TLchannelerror")});

  struct Code {
    int32_t code;
    uint32_t rate;
    uint16_t bits;
    uint16_t channels;
  };
  for (const Code& c :
       {Code{0, 48000, 8, 1}, Code{7, 44100, 16, 2}, Code{18, 8000, 8, 2}, Code{13, 11025, 16, 1}}) {
    TLWaveFormat format{};
    TLSetWaveFormatFromCode(c.code, &format);
    EXPECT_EQ(format.sampleRate, c.rate) << c.code;
    EXPECT_EQ(format.bitsPerSample, c.bits) << c.code;
    EXPECT_EQ(format.channels, c.channels) << c.code;
    EXPECT_EQ(format.blockAlign, c.bits / 8 * c.channels) << c.code;
    EXPECT_EQ(format.bytesPerSecond, format.blockAlign * c.rate) << c.code;
  }
}

TEST_F(OpenWaveFileTest, AnOpenWhileTheLastTaskIsStillEndingIsRefused) {
  // The task clears TLOpeningFile before its autosave; an open accepted in that window would take
  // over the ending task's handle, power hold and format while it still runs.
  const auto first =
      WriteFile("ending.wav", PcmWave(1, 44100, 16, 4410, [](uint32_t, uint16_t) { return 0; }));
  const auto second =
      WriteFile("next.wav", PcmWave(1, 44100, 16, 4410, [](uint32_t, uint16_t) { return 0; }));
  AutoSaveFlag = 1;
  // The autosave holds the task in its tail until released.
  static std::atomic<bool> inTail;
  static std::atomic<bool> release;
  inTail = false;
  release = false;
  g_Hooks.autoSaveProject = [](int32_t) {
    inTail = true;
    while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  ASSERT_TRUE(TLPrepareOpenTrack(Wide(first).c_str(), false));
  TLOpenWaveFile(Wide(first).c_str());
  for (int i = 0; i < 20000 && !inTail.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const bool reachedTail = inTail.load();
  const bool clearedBeforeEnd = TLOpeningFile.load() == 0;
  const bool prepared = TLPrepareOpenTrack(Wide(second).c_str(), false);
  TLOpenWaveFile(Wide(second).c_str());
  const bool secondStarted = TLOpeningFile.load() != 0;
  release = true;
  ASSERT_TRUE(TLWaitForOpenTask(20000));

  ASSERT_TRUE(reachedTail);
  EXPECT_TRUE(clearedBeforeEnd);
  EXPECT_FALSE(prepared);
  EXPECT_FALSE(secondStarted);
  EXPECT_EQ(AlertTexts(), (std::vector<std::u16string>{KeyText("ER_TLopening"), KeyText("ER_TLopening")}));
  EXPECT_EQ(TLOpenTaskHandle.task, kNoTask);
  const host::PowerRecord power = host::Power_Record();
  EXPECT_EQ(power.taken, 1);
  EXPECT_EQ(power.held, 0);
}

TEST_F(OpenWaveFileTest, AKeptFormatCoversTheExtraSizeItClaims) {
  // A refused extensible file whose extra size claims far more than its "fmt " chunk holds: the
  // format it leaves current is what the next working wave file is created from, and the writer
  // writes 20 + extra size bytes of it.
  Bytes chunks;
  chunks.Chunk("fmt ", FmtBody(0xFFFE, 1, 44100, 16, 0xFFFF, std::vector<uint8_t>(22, 0x11)))
      .Chunk("fact", Bytes().U32(4).Data())
      .Chunk("data", std::vector<uint8_t>(8, 0));
  const auto path = WriteFile("claims_extra.wav", Riff(chunks));
  ASSERT_TRUE(TLPrepareOpenTrack(Wide(path).c_str(), false));
  TLOpenWaveFile(Wide(path).c_str());
  EXPECT_EQ(AlertTexts(), std::vector<std::u16string>{KeyText("ER_TLformaterror")});
  ASSERT_EQ(TLCurrentWaveFormat->extraSize, 0xFFFF);

  ASSERT_EQ(TLCreateWorkingWave(g_TLCurrentTrack), 0);
  TCHAR wave[kFolderPathUnits];
  ASSERT_TRUE(TLGetTrackFilePath(wave, kFolderPathUnits, static_cast<uint32_t>(g_TLCurrentTrack), u"fw", 0));
  const auto bytes = ReadFile(Str_Utf16ToUtf8(wave));
  ASSERT_GE(bytes.size(), 20u + 20u + 0xFFFFu);
  EXPECT_EQ(Le32(bytes, 16), 20u + 0xFFFFu);
  EXPECT_EQ(bytes[20 + 39], 0x11);  // the last byte the file held
  size_t nonZero = 0;
  for (size_t i = 20 + 40; i < 20 + 20 + 0xFFFFu; ++i) nonZero += bytes[i] != 0 ? 1 : 0;
  EXPECT_EQ(nonZero, 0u);  // beyond the file's bytes: zeros, never other memory
}

}  // namespace
