// Ripping jobs: the poll that settles finished jobs and opens the finished rip, resuming,
// removing and cancelling jobs.
#include "song/ripping_jobs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "host/main_loop.h"
#include "host/worker_processes.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/platform_globals.h"
#include "platform/text.h"
#include "platform/wide_format.h"
#include "song/fake_zuriva.h"
#include "song/project_fixture.h"
#include "song/rip_list.h"
#include "song/rip_queue_file.h"
#include "song/song_globals.h"

namespace song_test {
namespace {

class RippingJobsTest : public ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    File_ResetFolderPathsForTests();
    File_InitFolderPaths();
    File_CreateSharedFolders(false);
    TLResetZurivaFilesForTests();
    TLResetRipListForTests();
    TLResetRippingJobsForTests();
    std::filesystem::remove(Str_ToNarrow(File_ZurivaFilesPath()));
    TLSetZurivaProgramForTests(song_test::FakeZurivaProgram().c_str());
    host::MainLoop_PumpPending();
  }
  void TearDown() override {
    TLTerminateZurivas();
    TLSetZurivaProgramForTests(nullptr);
    unsetenv("FAKE_ZURIVA_MODE");
    host::MainLoop_PumpPending();
    TLResetZurivaFilesForTests();
    TLResetRipListForTests();
    TLResetRippingJobsForTests();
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

  host::MainLoop_PumpPending();
  EXPECT_EQ(g_TLTrackCount, 1u);
}

TEST_F(RippingJobsTest, ThePollCopiesProgressDropsRipsWithoutJobsAndIdlesWhenAllAreFinished) {
  QueueJob(u"first");
  const std::u16string second = QueueJob(u"second");
  FILE* file = nullptr;
  ASSERT_TRUE(TLReadZurivaFiles(&file));
  g_ZurivaEntries[0].status = 42;
  g_ZurivaEntryCount = 1;  // the second job has gone (a damaged queue was emptied, say)
  ASSERT_TRUE(TLResizeZurivaEntries());
  ASSERT_TRUE(TLWriteZurivaFiles(file));

  ASSERT_TRUE(TLPollZurivaFiles());
  ASSERT_EQ(g_TLRipCount, 1);
  EXPECT_EQ(g_TLRips[0].state, 42);
  EXPECT_NE(std::u16string(g_TLRips[0].projectPath), second);
  EXPECT_FALSE(TLPollZurivaFiles());  // within the second: no pass

  g_TLRips[0].state = kTLRipUnread;
  TLResetRippingJobsForTests();
  EXPECT_FALSE(TLPollZurivaFiles());  // nothing runs
  host::MainLoop_PumpPending();
  EXPECT_EQ(g_TLTrackCount, 0u);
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

TEST_F(RippingJobsTest, InputsAreConvertedIntoRipWavesOnceAndOnlyFromMp3OrAiff) {
  const auto input = File("take.aif");
  WriteSmallWave(input);  // decoded by its content, whatever the name says
  TCHAR converted[kFolderPathUnits];
  ASSERT_TRUE(TLPrepareRipWave(Wide(input).c_str(), u".aif", converted));
  EXPECT_EQ(std::u16string(converted), RipWave(u"take.wav"));
  EXPECT_TRUE(File_Exists(converted));
  EXPECT_FALSE(TLPrepareRipWave(Wide(input).c_str(), u".aif", converted));  // being ripped already
  const auto other = File("other.flac");
  WriteSmallWave(other);
  EXPECT_FALSE(TLPrepareRipWave(Wide(other).c_str(), u".flac", converted));
  EXPECT_FALSE(File_Exists(RipWave(u"other.wav").c_str()));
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
