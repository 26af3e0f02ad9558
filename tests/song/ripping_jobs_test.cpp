// Ripping jobs: the poll that settles finished jobs and opens the finished rip, resuming,
// removing and cancelling jobs.
#include "song/ripping_jobs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio_globals.h"
#include "audio/rip_queueing.h"
#include "host/dialog_forms.h"
#include "host/dialog_runs.h"
#include "host/main_loop.h"
#include "host/ui.h"
#include "host/worker_processes.h"
#include "platform/files/files.h"
#include "platform/files/folders.h"
#include "platform/hooks.h"
#include "platform/input/keys.h"
#include "platform/platform_globals.h"
#include "platform/system/system_services.h"
#include "platform/text/text.h"
#include "platform/text/wide_format.h"
#include "shell/app_settings.h"
#include "shell/open_queue.h"
#include "shell/shell_globals.h"
#include "shell/shutdown.h"
#include "shell/start_up.h"
#include "song/fake_zuriva.h"
#include "song/project_fixture.h"
#include "song/rip_list.h"
#include "song/rip_options.h"
#include "song/rip_queue_file.h"
#include "song/song_globals.h"

namespace song_test {
namespace {

class RippingJobsTest : public ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    std::filesystem::remove(Str_ToNarrow(File_ZurivaFilesPath()));
    TLSetZurivaProgramForTests(song_test::FakeZurivaProgram().c_str());
    host::MainLoop_PumpPending();
  }
  void TearDown() override {
    TLTerminateZurivas();
    TLSetZurivaProgramForTests(nullptr);
    unsetenv("FAKE_ZURIVA_MODE");
    host::MainLoop_PumpPending();
    ProjectTest::TearDown();
  }

  // Queues one job for `name` and adds its rip, as queueing a file does.
  static std::u16string QueueJob(const std::u16string& name) {
    FILE* file = nullptr;
    EXPECT_TRUE(TLReadZurivaFiles(&file));
    ++g_ZurivaEntryCount;
    EXPECT_TRUE(TLResizeZurivaEntries());
    ZurivaEntry& entry = g_ZurivaEntries[g_ZurivaEntryCount - 1];
    std::memset(&entry, 0, sizeof entry);
    const std::u16string input = u"/music/" + name + u".wav";
    std::copy(input.begin(), input.end(), entry.inputPath);
    TLMakeRipOutputPath(input.c_str(), entry.outputPath);
    entry.status = kZurivaQueued;
    entry.options = kZurivaOptionFromApp;
    entry.rangeStart = entry.rangeEnd = -1.0f;
    const std::u16string output = entry.outputPath;
    EXPECT_GE(TLAddRip(output.c_str(), true, true), 0);
    EXPECT_TRUE(TLWriteZurivaFiles(file));
    return output;
  }
};

// The fake worker marks the job finished; the poll settles the rip, drops the job and posts the
// open event, which opens the rip's project on the main loop because no track is loaded.
TEST_F(RippingJobsTest, AJobTheWorkerFinishesIsOpenedOnTheMainLoop) {
  const std::u16string output = QueueJob(u"song");
  AddTracks(1);
  ASSERT_TRUE(TLSaveProject(output.c_str(), true, false, false, -1));
  TLResetSongForTests();
  ASSERT_EQ(g_TLTrackCount, 0u);

  EXPECT_FALSE(TLRipsSettled());  // queued
  setenv("FAKE_ZURIVA_MODE", "finish", 1);
  ASSERT_TRUE(TLLaunchZuriva());
  for (int i = 0; i < 500 && host::UnreapedWorkerCount() > 0; ++i) {
    TLCountZurivas();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(host::UnreapedWorkerCount(), 0);

  ASSERT_TRUE(TLPollZurivaFiles());
  ASSERT_EQ(g_TLRipCount, 1);
  EXPECT_TRUE(TLIsRipFinished(g_TLRips[0].state));
  ASSERT_TRUE(TLReadZurivaFiles(nullptr));
  EXPECT_EQ(g_ZurivaEntryCount, 0);
  EXPECT_EQ(g_TLTrackCount, 0u);  // opened on the main loop, not by the poll
  EXPECT_FALSE(TLRipsSettled());  // finished, but its opening is still to come

  host::MainLoop_PumpPending();
  EXPECT_EQ(g_TLTrackCount, 1u);
  EXPECT_TRUE(TLRipsSettled());
}

// A rip whose job left the queue unfinished (a damaged queue, a failed rip) stays in the list as
// lost: it counts as settled but lost for the scripted user's wait, and one report tells the user.
TEST_F(RippingJobsTest, ThePollCopiesProgressKeepsRipsWhoseJobsWereLostAndIdlesWhenAllAreSettled) {
  QueueJob(u"first");
  const std::u16string second = QueueJob(u"second");
  FILE* file = nullptr;
  ASSERT_TRUE(TLReadZurivaFiles(&file));
  g_ZurivaEntries[0].status = 42;
  g_ZurivaEntryCount = 1;  // the second job has gone
  ASSERT_TRUE(TLResizeZurivaEntries());
  ASSERT_TRUE(TLWriteZurivaFiles(file));

  ASSERT_TRUE(TLPollZurivaFiles());
  ASSERT_EQ(g_TLRipCount, 2);
  EXPECT_EQ(g_TLRips[0].state, 42);
  EXPECT_EQ(std::u16string(g_TLRips[1].projectPath), second);
  EXPECT_EQ(g_TLRips[1].state, kTLRipLost);
  EXPECT_TRUE(TLRipsLost());
  EXPECT_FALSE(TLPollZurivaFiles());  // within the second: no pass

  // The report comes once, on the main loop; a later pass reports nothing more.
  host::MainLoop_PumpPending();
  auto reports = [] {
    int count = 0;
    for (const host::ui::AlertRecord& record : host::ui::Headless_Alerts())
      count += record.alert.message.find(u"ripping jobs were lost") != std::u16string::npos;
    return count;
  };
  EXPECT_EQ(reports(), 1);
  TLResetRippingJobsForTests();
  ASSERT_TRUE(TLPollZurivaFiles());
  host::MainLoop_PumpPending();
  EXPECT_EQ(reports(), 1);
  EXPECT_FALSE(TLRipsSettled());

  g_TLRips[0].state = kTLRipUnread;
  EXPECT_TRUE(TLRipsSettled());
  TLResetRippingJobsForTests();
  EXPECT_FALSE(TLPollZurivaFiles());  // nothing runs: the lost rip waits to be queued again
  host::MainLoop_PumpPending();
  EXPECT_EQ(g_TLTrackCount, 0u);
}

// A scripted wait settles on a lost rip only once the loss has been told: the report is posted
// to the main loop after the poll lets go of the rip list, and a wait that ended in between went
// on without it.
TEST_F(RippingJobsTest, ALostRipSettlesOnlyOnceItsLossHasBeenTold) {
  QueueJob(u"only");
  FILE* file = nullptr;
  ASSERT_TRUE(TLReadZurivaFiles(&file));
  g_ZurivaEntryCount = 0;  // the job has gone
  ASSERT_TRUE(TLResizeZurivaEntries());
  ASSERT_TRUE(TLWriteZurivaFiles(file));

  ASSERT_TRUE(TLPollZurivaFiles());
  EXPECT_TRUE(TLRipsLost());
  EXPECT_FALSE(TLRipsSettled());
  host::MainLoop_PumpPending();
  EXPECT_TRUE(TLRipsSettled());
  int reports = 0;
  for (const host::ui::AlertRecord& record : host::ui::Headless_Alerts())
    reports += record.alert.message.find(u"ripping jobs were lost") != std::u16string::npos;
  EXPECT_EQ(reports, 1);
}

// A damage that a read repaired is reported by the next pass even when no rip runs.
TEST_F(RippingJobsTest, ADamagedQueueIsReportedOnceByThePoll) {
  g_TLZurivaDamageCount.store(2);
  EXPECT_FALSE(TLPollZurivaFiles());
  host::MainLoop_PumpPending();
  const auto alerts = host::ui::Headless_Alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_NE(alerts[0].alert.message.find(u"ripping jobs were lost"), std::u16string::npos);
  EXPECT_EQ(g_TLZurivaDamageCount.load(), 0);
}

// A worker killed mid-job is replaced by the next pass while jobs remain; never more workers than
// wanted, and none once every job is finished.
TEST_F(RippingJobsTest, ThePollStartsWorkersAgainWhileJobsRemain) {
  QueueJob(u"song");
  ASSERT_EQ(TLCountZurivas(), 0);
  ASSERT_TRUE(TLPollZurivaFiles());
  EXPECT_EQ(TLCountZurivas(), 1);
  TLResetRippingJobsForTests();
  ASSERT_TRUE(TLPollZurivaFiles());
  EXPECT_EQ(TLCountZurivas(), 1);

  TLTerminateZurivas();  // killed while ripping
  ASSERT_EQ(TLCountZurivas(), 0);
  TLResetRippingJobsForTests();
  ASSERT_TRUE(TLPollZurivaFiles());
  EXPECT_EQ(TLCountZurivas(), 1);

  TLTerminateZurivas();
  FILE* file = nullptr;
  ASSERT_TRUE(TLReadZurivaFiles(&file));
  g_ZurivaEntries[0].status = kZurivaFinished;
  ASSERT_TRUE(TLWriteZurivaFiles(file));
  TLResetRippingJobsForTests();
  ASSERT_TRUE(TLPollZurivaFiles());
  EXPECT_EQ(TLCountZurivas(), 0);
}

TEST_F(RippingJobsTest, CancellingRemovesTheRipAndItsJobButLeavesFinishedRips) {
  QueueJob(u"one");
  QueueJob(u"two");
  g_TLRips[1].state = kTLRipUnread;
  EXPECT_EQ(TLCancelRip(1, false), kTLRipUnread);  // finished: nothing
  EXPECT_EQ(TLCancelRip(0, false), 1);
  ASSERT_EQ(g_TLRipCount, 1);
  ASSERT_TRUE(TLReadZurivaFiles(nullptr));
  ASSERT_EQ(g_ZurivaEntryCount, 1);
  EXPECT_EQ(Str_ICompare(g_ZurivaEntries[0].outputPath, g_TLRips[0].projectPath), 0);

  g_TLRips[0].state = 10;
  EXPECT_TRUE(TLCancelAllRipping());  // no worker runs: nothing is asked
  EXPECT_EQ(g_TLRipCount, 0);
  ASSERT_TRUE(TLReadZurivaFiles(nullptr));
  EXPECT_EQ(g_ZurivaEntryCount, 0);
}

TEST_F(RippingJobsTest, ResumingSetsParallelRippingFromTheQueueAndStartsWorkers) {
  QueueJob(u"a");
  QueueJob(u"b");
  FILE* file = nullptr;
  ASSERT_TRUE(TLReadZurivaFiles(&file));
  g_ZurivaEntries[1].options |= kZurivaOptionParallel;
  ASSERT_TRUE(TLWriteZurivaFiles(file));
  g_SysLogicalCores = 8;
  ASSERT_TRUE(TLResumeRipping());
  EXPECT_TRUE(g_TLParallelRipping);
  EXPECT_EQ(TLCountZurivas(), 2);
  TLTerminateZurivas();
  EXPECT_EQ(TLCountZurivas(), 0);
  g_TLParallelRipping = false;
  Sys_ResetFiguresForTests();
}

}  // namespace
}  // namespace song_test

namespace song_test {
namespace {

std::u16string RipWave(const std::u16string& name) {
  TCHAR path[kFolderPathUnits];
  File_RipWavesPath(path, name.c_str());
  return path;
}

void WriteSmallWave(const std::filesystem::path& path) {
  ByteWriter file;
  const uint32_t frames = 4410;
  file.U32(0x46464952).U32(36 + frames * 2).U32(0x45564157);
  file.U32(0x20746D66).U32(16).U16(1).U16(1).U32(44100).U32(88200).U16(2).U16(16);
  file.U32(0x61746164).U32(frames * 2).Zeros(frames * 2);
  WriteFileBytes(path, file.bytes);
}

TEST_F(RippingJobsTest, InputsAreConvertedIntoRipWavesOnceAndOnlyFromAudioOfAnotherType) {
  const auto input = File("take.aif");
  WriteSmallWave(input);  // decoded by its content, whatever the name says
  TCHAR converted[kFolderPathUnits];
  ASSERT_TRUE(TLPrepareRipWave(Wide(input).c_str(), u".aif", converted));
  EXPECT_EQ(std::u16string(converted), RipWave(u"take.wav"));
  EXPECT_TRUE(File_Exists(converted));
  EXPECT_FALSE(TLPrepareRipWave(Wide(input).c_str(), u".aif", converted));  // being ripped already
  // FLAC is converted as the command line converts it; a type that is not audio never is.
  const auto flac = File("other.flac");
  WriteSmallWave(flac);
  EXPECT_TRUE(TLPrepareRipWave(Wide(flac).c_str(), u".flac", converted));
  EXPECT_TRUE(File_Exists(RipWave(u"other.wav").c_str()));
  const auto text = File("notes.txt");
  WriteSmallWave(text);
  EXPECT_FALSE(TLPrepareRipWave(Wide(text).c_str(), u".txt", converted));
  EXPECT_FALSE(File_Exists(RipWave(u"notes.wav").c_str()));
}

TEST_F(RippingJobsTest, QueuedInputsAreFoundByPathOrNameAndKeepTheirRipWaves) {
  QueueJob(u"alpha");
  QueueJob(u"beta");
  FILE* file = nullptr;
  ASSERT_TRUE(TLReadZurivaFiles(&file));
  g_ZurivaEntries[1].status = kZurivaFinished;
  std::u16string wave = RipWave(u"alpha.wav");
  std::memset(g_ZurivaEntries[0].inputPath, 0, sizeof g_ZurivaEntries[0].inputPath);
  std::copy(wave.begin(), wave.end(), g_ZurivaEntries[0].inputPath);

  struct Case {
    const char16_t* path;
    bool byName;
    bool queued;
  };
  const std::u16string alphaWave = RipWave(u"alpha.wav");
  for (const Case& c : {Case{alphaWave.c_str(), false, true}, Case{u"/else/ALPHA.mp3", true, true},
                        Case{u"/else/alpha.mp3.wav", true, true}, Case{u"/else/alpha.mp3", false, false},
                        Case{u"/music/beta.wav", false, false}, Case{u"/music/beta.wav", true, false}}) {
    EXPECT_EQ(TLIsQueuedForRipping(c.path, c.byName), c.queued) << Str_ToNarrow(c.path) << " " << c.byName;
  }

  const std::filesystem::path folder = Str_ToNarrow(RipWave(u"").c_str());
  std::filesystem::create_directories(folder / "kept folder");
  for (const char* name : {"alpha.wav", "beta.wav", ".hidden"}) WriteFileBytes(folder / name, {1});
  TLPurgeRipWaves();
  TLCloseZurivaFiles(file);
  EXPECT_TRUE(std::filesystem::exists(folder / "alpha.wav"));
  EXPECT_FALSE(std::filesystem::exists(folder / "beta.wav"));
  EXPECT_TRUE(std::filesystem::exists(folder / ".hidden"));
  EXPECT_TRUE(std::filesystem::exists(folder / "kept folder"));
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace song_test

namespace song_test {
namespace {

// Puts `path` into the queue of documents to open, as an open request does.
void QueueToOpen(const std::u16string& path) {
  ASSERT_LT(OpenQueue.count, kOpenQueueCapacity);
  Str_CopyPadded(OpenQueue.paths[OpenQueue.count], path.c_str(), kOpenQueuePathUnits);
  Str_CopyPadded(OpenQueue.types[OpenQueue.count], nullptr, kOpenQueuePathUnits);
  ++OpenQueue.count;
}

std::vector<std::u16string> QueuedToOpen() {
  std::vector<std::u16string> paths;
  for (int32_t i = 0; i < OpenQueue.count; ++i) paths.emplace_back(OpenQueue.paths[i]);
  return paths;
}

std::u16string ZurivaFile(const std::u16string& leaf) {
  TCHAR path[kFolderPathUnits];
  File_ZurivaPath(path, leaf.c_str());
  return path;
}

class RipQueueingTest : public RippingJobsTest {
 protected:
  void SetUp() override {
    RippingJobsTest::SetUp();
    setenv("FAKE_ZURIVA_MODE", "wait", 1);
    // Projects and conversions of earlier tests would take the names these tests expect.
    for (const std::u16string& folder : {ZurivaFile(u""), RipWave(u"")}) {
      for (const auto& entry : std::filesystem::directory_iterator(Str_ToNarrow(folder.c_str()))) {
        std::filesystem::remove_all(entry.path());
      }
    }
  }
  void TearDown() override {
    Key_ResetForTests();
    g_TLParallelRipping = false;
    g_TLReduceThreads = false;
    RippingJobsTest::TearDown();
  }

  // Reads the queue and returns its entries.
  static std::vector<ZurivaEntry> Jobs() {
    EXPECT_TRUE(TLReadZurivaFiles(nullptr));
    return std::vector<ZurivaEntry>(g_ZurivaEntries, g_ZurivaEntries + g_ZurivaEntryCount);
  }
};

// One request of several files: WAV files are queued as they are, AIFF and FLAC inputs are
// converted into "RipWaves" first, files that are not audio stay to be opened, and audio that cannot be
// ripped is dropped. Each job gets a unique project in "Zuriva" and its rip; a worker is started.
TEST_F(RipQueueingTest, AudioFilesBecomeJobsAndRipsWhileTheOtherDocumentsStay) {
  const auto first = File("song.wav");
  WriteSmallWave(first);
  std::filesystem::create_directories(File("other"));
  const auto second = File("other/song.wav");
  WriteSmallWave(second);
  const auto aiff = File("take.aiff");
  WriteSmallWave(aiff);  // decoded by its content
  const auto broken = File("broken.wav");
  WriteFileBytes(broken, {'n', 'o', 't', ' ', 'a', 'u', 'd', 'i', 'o'});
  const auto flac = File("tune.flac");
  WriteSmallWave(flac);
  // A leftover conversion that no job uses any more goes.
  const std::filesystem::path leftover = Str_ToNarrow(RipWave(u"old.wav").c_str());
  WriteFileBytes(leftover, {1});

  for (const auto& path : {first, second, aiff, broken, flac}) QueueToOpen(Wide(path));
  QueueToOpen(u"/scores/piece.opt");
  MultipleFilesQueuedFlag = 1;
  ASSERT_TRUE(TLQueueFilesForRipping());

  EXPECT_EQ(QueuedToOpen(), std::vector<std::u16string>{u"/scores/piece.opt"});
  EXPECT_EQ(MultipleFilesQueuedFlag, 0);
  EXPECT_FALSE(std::filesystem::exists(leftover));
  EXPECT_TRUE(File_Exists(RipWave(u"tune.wav").c_str()));  // FLAC is converted as AIFF is
  EXPECT_EQ(AlertMessages().size(), 1u);                   // the broken WAV's refusal

  const std::vector<ZurivaEntry> jobs = Jobs();
  ASSERT_EQ(jobs.size(), 4u);
  const std::u16string inputs[] = {Wide(first), Wide(second), RipWave(u"take.wav"), RipWave(u"tune.wav")};
  const std::u16string outputs[] = {ZurivaFile(u"song.qtl"), ZurivaFile(u"song 2.qtl"),
                                    ZurivaFile(u"take.qtl"), ZurivaFile(u"tune.qtl")};
  for (size_t i = 0; i < jobs.size(); ++i) {
    EXPECT_EQ(std::u16string(jobs[i].inputPath), inputs[i]);
    EXPECT_EQ(std::u16string(jobs[i].outputPath), outputs[i]);
    EXPECT_EQ(jobs[i].status, kZurivaQueued);
    EXPECT_EQ(jobs[i].processId, 0);
    EXPECT_EQ(jobs[i].options, kZurivaOptionFromApp | kZurivaOptionMono);
    EXPECT_EQ(jobs[i].rangeStart, -1.0f);
    EXPECT_EQ(jobs[i].rangeEnd, -1.0f);
  }

  ASSERT_EQ(g_TLRipCount, 4);
  for (int32_t i = 0; i < g_TLRipCount; ++i) {
    const TLRip& rip = g_TLRips[i];
    EXPECT_EQ(std::u16string(rip.projectPath), outputs[i]);
    EXPECT_EQ(rip.state, kTLRipQueued);
    EXPECT_EQ(rip.firstFloat, -1.0f);
  }
  // The converted file's rip names the file the user chose and the format of the WAV ripped.
  EXPECT_EQ(std::u16string(g_TLRips[2].sourcePath), Wide(aiff));
  EXPECT_EQ(std::u16string(g_TLRips[3].sourcePath), Wide(flac));
  EXPECT_EQ(g_TLRips[2].sampleRate, 44100u);
  EXPECT_EQ(g_TLRips[2].channelCount, 2);
  EXPECT_EQ(g_TLRips[2].bitsPerSample, 16);
  EXPECT_EQ(std::u16string(g_TLRips[0].sourcePath), Wide(first));
  EXPECT_EQ(g_TLRips[0].channelCount, 1);

  // The rip list was saved, and one worker (no parallel ripping) was started.
  TLResetRipListForTests();
  TLLoadRipList(nullptr);
  EXPECT_EQ(g_TLRipCount, 4);
  EXPECT_EQ(TLCountZurivas(), 1);
}

// The rip options dialog is asked once for a request of several files, and every job of the
// request carries its choices: the preset row, full speed and the range.
TEST_F(RipQueueingTest, TheRipOptionsAreAskedOnceForTheWholeRequest) {
  const auto first = File("first.wav");
  const auto second = File("second.wav");
  WriteSmallWave(first);
  WriteSmallWave(second);
  g_TLReduceThreads = true;
  host::ui::DialogAnswer answer;
  ASSERT_TRUE(host::ui::ParseDialogAnswer("preset=5 fullSpeed=on fromS=1 toS=3 ok", &answer));
  host::ui::Headless_QueueDialogAnswer(answer);
  g_Hooks.ripOptionsDeclined = RipOptionsDeclined;
  QueueToOpen(Wide(first));
  QueueToOpen(Wide(second));
  ASSERT_TRUE(TLQueueFilesForRipping());

  const auto dialogs = host::ui::Headless_Dialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].form.name, "RipOptionsDialog");
  const std::vector<ZurivaEntry> jobs = Jobs();
  ASSERT_EQ(jobs.size(), 2u);
  for (const ZurivaEntry& job : jobs) {
    EXPECT_EQ(job.options, kZurivaOptionFromApp | kZurivaOptionMono | 6u << 4);  // row 5 is entry 6
    EXPECT_EQ(job.rangeStart, 1.0f);
    EXPECT_EQ(job.rangeEnd, 3.0f);
  }
}

// A file that an unfinished job rips already is not queued again, nor an MP3 whose converted
// WAV is still in use; a file whose job finished is queued anew in place of the old entry.
TEST_F(RipQueueingTest, FilesBeingRippedAreNotQueuedTwice) {
  const auto wave = File("loop.wav");
  WriteSmallWave(wave);
  QueueToOpen(Wide(wave));
  ASSERT_TRUE(TLQueueFilesForRipping());
  ASSERT_EQ(Jobs().size(), 1u);

  // "RipWaves/beat.wav" belongs to an unfinished job: queueing beat.mp3 drops it silently.
  WriteSmallWave(Str_ToNarrow(RipWave(u"beat.wav").c_str()));
  FILE* file = nullptr;
  ASSERT_TRUE(TLReadZurivaFiles(&file));
  ++g_ZurivaEntryCount;
  ASSERT_TRUE(TLResizeZurivaEntries());
  ZurivaEntry& beat = g_ZurivaEntries[1];
  std::memset(&beat, 0, sizeof beat);
  Str_CopyPadded(beat.inputPath, RipWave(u"beat.wav").c_str(), kZurivaPathUnits);
  Str_CopyPadded(beat.outputPath, ZurivaFile(u"beat.qtl").c_str(), kZurivaPathUnits);
  beat.status = 12;
  ASSERT_TRUE(TLWriteZurivaFiles(file));
  const auto mp3 = File("beat.mp3");
  WriteFileBytes(mp3, std::vector<uint8_t>(64, 0xFF));

  QueueToOpen(Wide(wave));
  QueueToOpen(Wide(mp3));
  ASSERT_TRUE(TLQueueFilesForRipping());
  EXPECT_EQ(OpenQueue.count, 0);
  EXPECT_TRUE(AlertMessages().empty());
  std::vector<ZurivaEntry> jobs = Jobs();
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(g_TLRipCount, 1);

  // Once the first job has finished, the same file is queued as a new job.
  ASSERT_TRUE(TLReadZurivaFiles(&file));
  g_ZurivaEntries[0].status = kZurivaFinished;
  ASSERT_TRUE(TLWriteZurivaFiles(file));
  QueueToOpen(Wide(wave));
  ASSERT_TRUE(TLQueueFilesForRipping());
  jobs = Jobs();
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(std::u16string(jobs[0].inputPath), RipWave(u"beat.wav"));
  EXPECT_EQ(std::u16string(jobs[1].inputPath), Wide(wave));
  EXPECT_EQ(jobs[1].status, kZurivaQueued);
  EXPECT_EQ(std::u16string(jobs[1].outputPath), ZurivaFile(u"loop 2.qtl"));
}

// A rip that lost its job stays listed until its file is queued again, which replaces it.
TEST_F(RipQueueingTest, QueueingAFileAgainReplacesItsLostRip) {
  const auto wave = File("lost.wav");
  WriteSmallWave(wave);
  QueueToOpen(Wide(wave));
  ASSERT_TRUE(TLQueueFilesForRipping());
  FILE* file = nullptr;
  ASSERT_TRUE(TLReadZurivaFiles(&file));
  g_ZurivaEntryCount = 0;  // the job is lost
  ASSERT_TRUE(TLResizeZurivaEntries());
  ASSERT_TRUE(TLWriteZurivaFiles(file));
  TLTerminateZurivas();
  ASSERT_TRUE(TLPollZurivaFiles());
  ASSERT_EQ(g_TLRipCount, 1);
  ASSERT_EQ(g_TLRips[0].state, kTLRipLost);

  QueueToOpen(Wide(wave));
  ASSERT_TRUE(TLQueueFilesForRipping());
  ASSERT_EQ(g_TLRipCount, 1);
  EXPECT_EQ(g_TLRips[0].state, kTLRipQueued);
  EXPECT_FALSE(TLRipsLost());
  ASSERT_EQ(Jobs().size(), 1u);
}

// The options in force go into every job's option word: Command held down (parallel ripping),
// the preset row, mono, reduce threads and the range, in whole seconds in the file.
TEST_F(RipQueueingTest, TheRipOptionsInForceBuildTheOptionWord) {
  struct Case {
    bool command;
    uint8_t row;
    uint8_t mono;
    bool reduce;
    float start;
    float end;
    uint32_t options;
  };
  const Case cases[] = {
      {false, 0, 1, false, -1.0f, -1.0f, 0x9},
      {true, 3, 0, true, 12.7f, 80.0f, 0x8 | 0x4 | 0x30 | 0x100},
      {false, 9, 1, false, -1.0f, 30.0f, 0x8 | 0x1 | 0x60},  // a row past the table is its last
  };
  int n = 0;
  for (const Case& c : cases) {
    const auto wave = File("take" + std::to_string(n++) + ".wav");
    WriteSmallWave(wave);
    QueueToOpen(Wide(wave));
    Key_SetState(kKeyCommand, c.command);
    RipMaxNotesChoice = c.row;
    RipDownmixToMono = c.mono;
    g_TLReduceThreads = c.reduce;
    TLRipRangeStart = c.start;
    TLRipRangeEnd = c.end;
    ASSERT_TRUE(TLQueueFilesForRipping());
    EXPECT_EQ(g_TLParallelRipping, c.command);
    const ZurivaEntry job = Jobs().back();
    EXPECT_EQ(job.options, c.options) << n;
    EXPECT_EQ(job.rangeStart, std::trunc(c.start)) << n;
    EXPECT_EQ(job.rangeEnd, c.end) << n;
  }
  TLRipRangeStart = TLRipRangeEnd = -1.0f;
}

// Declining the rip options opens nothing, not even the documents that are not audio; a request
// without usable audio asks nothing and keeps its other documents.
TEST_F(RipQueueingTest, DecliningTheOptionsEmptiesTheRequest) {
  const auto wave = File("mine.wav");
  WriteSmallWave(wave);
  QueueToOpen(Wide(wave));
  QueueToOpen(u"/projects/one.qtl");
  TLSetRipOptionsAnswerForTests(false);
  EXPECT_FALSE(TLQueueFilesForRipping());
  EXPECT_EQ(OpenQueue.count, 0);
  EXPECT_TRUE(Jobs().empty());
  EXPECT_EQ(g_TLRipCount, 0);

  QueueToOpen(u"/projects/one.qtl");
  QueueToOpen(u"/projects/two.mid");
  EXPECT_TRUE(TLQueueFilesForRipping());
  EXPECT_EQ(QueuedToOpen(), (std::vector<std::u16string>{u"/projects/one.qtl", u"/projects/two.mid"}));
}

// While another program holds the queue's lock through every try, the audio files of a request
// are refused with a word to the user and the other documents stay to be opened.
TEST_F(RipQueueingTest, ABusyQueueRefusesTheAudioFilesWithAReport) {
  const auto wave = File("held.wav");
  WriteSmallWave(wave);
  QueueToOpen(Wide(wave));
  QueueToOpen(u"/projects/one.qtl");
  FILE* holder = TLOpenZurivaFiles(false);
  ASSERT_NE(holder, nullptr);
  EXPECT_FALSE(TLQueueFilesForRipping());
  TLCloseZurivaFiles(holder);
  EXPECT_EQ(QueuedToOpen(), (std::vector<std::u16string>{u"/projects/one.qtl"}));
  const auto alerts = host::ui::Headless_Alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_NE(alerts[0].alert.message.find(u"could not be queued for ripping"), std::u16string::npos);
  EXPECT_TRUE(Jobs().empty());
}

// A file without an extension is known by its type text, else by its first bytes: a WAV named
// by its type text is ripped, a PDF stays to be opened.
TEST_F(RipQueueingTest, FilesWithoutAnExtensionGoByTheirTypeTextOrTheirBytes) {
  const auto wave = File("take");
  WriteSmallWave(wave);
  const auto pdf = File("sheet");
  WriteFileBytes(pdf, {'%', 'P', 'D', 'F', '-', '1'});
  QueueToOpen(Wide(wave));
  Str_CopyPadded(OpenQueue.types[0], u".wav", kOpenQueuePathUnits);
  QueueToOpen(Wide(pdf));
  TCHAR sniffed[8] = {u'x'};
  SniffFileExtension(Wide(pdf).c_str(), sniffed);
  EXPECT_EQ(std::u16string(sniffed), u".pdf");
  SniffFileExtension(Wide(wave).c_str(), sniffed);
  EXPECT_EQ(std::u16string(sniffed), u"");

  ASSERT_TRUE(TLQueueFilesForRipping());
  EXPECT_EQ(QueuedToOpen(), std::vector<std::u16string>{Wide(pdf)});
  const std::vector<ZurivaEntry> jobs = Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(std::u16string(jobs[0].inputPath), Wide(wave));
}

// Showing a rip's folder opens the folder of its project through xdg-open, with the path as
// one argument and no shell; without a rip (or a project) it is the "Zuriva" folder.
TEST_F(RipQueueingTest, ShowingARipFolderOpensItsFolderWithXdgOpen) {
  static std::vector<std::vector<std::string>> opened;
  opened.clear();
  g_SysServices.spawn = [](const std::vector<std::string>& argv) {
    opened.push_back(argv);
    return true;
  };
  ASSERT_GE(TLAddRip(u"/music/my songs/tune.qtl", false, true), 0);
  const int32_t score = TLAddRip(u"/scores/piece.opt", false, true);  // sorted first
  ASSERT_EQ(score, 0);
  TLShowRipFolder(1);
  TLShowRipFolder(score);  // a score-only rip has no project path
  TLShowRipFolder(-1);
  TLShowRipFolder(7);
  Sys_ResetForTests();

  TCHAR zuriva[kFolderPathUnits];
  File_ZurivaPath(zuriva, nullptr);
  const std::string zurivaFolder = Str_ToNarrow(zuriva);
  const std::vector<std::vector<std::string>> expected = {{"xdg-open", "/music/my songs"},
                                                          {"xdg-open", zurivaFolder},
                                                          {"xdg-open", zurivaFolder},
                                                          {"xdg-open", zurivaFolder}};
  EXPECT_EQ(opened, expected);
}

// Start-up reads the rip list, starts a worker for the job left unfinished and starts the poll,
// which settles the job once the worker has finished it and opens the rip; the end of the
// program stops the poll task.
TEST_F(RipQueueingTest, StartUpResumesRippingAndPollsUntilTheJobIsDone) {
  const std::u16string output = QueueJob(u"left over");
  AddTracks(1);
  ASSERT_TRUE(TLSaveProject(output.c_str(), true, false, false, -1));
  TLResetSongForTests();
  ASSERT_TRUE(TLSaveRipList(nullptr, false));
  TLResetRipListForTests();

  setenv("FAKE_ZURIVA_MODE", "finish", 1);
  StartApplication();
  EXPECT_EQ(g_TLRipCount, 1);
  EXPECT_TRUE(TLRipPollTaskRunning());
  bool settled = false;
  for (int i = 0; i < 500 && !settled; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    host::MainLoop_PumpPending();
    settled = g_TLTrackCount == 1;
  }
  // The poll task collects the ended worker by itself: nothing here counts workers.
  for (int i = 0; i < 300 && host::UnreapedWorkerCount() > 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(host::UnreapedWorkerCount(), 0);
  StopApplication();
  EXPECT_TRUE(settled);
  EXPECT_FALSE(TLRipPollTaskRunning());
  ASSERT_EQ(g_TLRipCount, 1);
  EXPECT_TRUE(TLIsRipFinished(g_TLRips[0].state));
  EXPECT_TRUE(Jobs().empty());
}

}  // namespace
}  // namespace song_test
