// Worker processes: launched, counted, terminated and reaped, with a fake worker program; and
// the thread counts and time estimate derived from the cores.
#include "host/worker_processes.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/platform_globals.h"
#include "platform/tasks/tasks.h"
#include "song/fake_zuriva.h"
#include "song/ripping_jobs.h"
#include "song/song_globals.h"

namespace {

bool ProcessEntryExists(pid_t pid) { return std::filesystem::exists("/proc/" + std::to_string(pid)); }

class WorkerProcessesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TLSetZurivaProgramForTests(song_test::FakeZurivaProgram().c_str());
    unsetenv("FAKE_ZURIVA_MODE");
    g_TLParallelRipping = false;
    g_TLReduceThreads = false;
    g_SysLogicalCores = 8;
    g_SysPhysicalCores = 4;
  }
  void TearDown() override {
    TLTerminateZurivas();
    TLSetZurivaProgramForTests(nullptr);
    unsetenv("FAKE_ZURIVA_MODE");
    g_TLParallelRipping = false;
    Sys_ResetFiguresForTests();
  }
};

TEST_F(WorkerProcessesTest, StartsTheWantedNumberCountsAndTerminatesWithoutZombies) {
  ASSERT_EQ(TLCountZurivas(), 0);
  ASSERT_TRUE(TLStartZurivas(0));  // no job: no worker
  EXPECT_EQ(TLCountZurivas(), 0);
  ASSERT_TRUE(TLStartZurivas(10));  // without parallel ripping: one worker
  EXPECT_EQ(TLCountZurivas(), 1);
  g_TLParallelRipping = true;  // 8 logical cores, 10 jobs: 4
  ASSERT_TRUE(TLStartZurivas(10));
  EXPECT_EQ(TLCountZurivas(), 4);
  ASSERT_TRUE(TLStartZurivas(3));  // enough run already: none started
  EXPECT_EQ(TLCountZurivas(), 4);
  EXPECT_EQ(host::UnreapedWorkerCount(), 4);

  TLTerminateZurivas();
  EXPECT_EQ(TLCountZurivas(), 0);
  EXPECT_EQ(host::UnreapedWorkerCount(), 0);
}

// A worker that ends by itself is collected at the next count, so no zombie keeps its process
// id alive.
TEST_F(WorkerProcessesTest, AFinishedWorkerIsReapedAndNotCounted) {
  setenv("FAKE_ZURIVA_MODE", "exit", 1);
  const pid_t pid = host::LaunchWorker(song_test::FakeZurivaProgram());
  ASSERT_GT(pid, 0);
  // Counting reaps: once it has ended, one count collects it.
  for (int i = 0; i < 500 && host::UnreapedWorkerCount() > 0; ++i) {
    TLCountZurivas();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(host::UnreapedWorkerCount(), 0);
  EXPECT_EQ(TLCountZurivas(), 0);
  EXPECT_FALSE(ProcessEntryExists(pid));
  EXPECT_NE(kill(pid, 0), 0);
}

// A worker of another home folder serves another queue: it is neither counted nor stopped here.
TEST_F(WorkerProcessesTest, AWorkerOfAnotherHomeIsNotOurs) {
  const std::string program = song_test::FakeZurivaProgram();
  char home[] = "HOME=/nonexistent/another-home";
  char* environment[] = {home, nullptr};
  char* arguments[] = {const_cast<char*>("veyra-zuriva"), nullptr};
  pid_t other = -1;
  ASSERT_EQ(posix_spawn(&other, program.c_str(), nullptr, nullptr, arguments, environment), 0);
  const std::string exe = "/proc/" + std::to_string(other) + "/exe";
  for (int i = 0; i < 500 && std::filesystem::read_symlink(exe) != std::filesystem::canonical(program); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(TLCountZurivas(), 0);
  ASSERT_TRUE(TLStartZurivas(1));  // ours is started all the same
  EXPECT_EQ(TLCountZurivas(), 1);
  TLTerminateZurivas();
  EXPECT_EQ(kill(other, 0), 0);  // still running
  kill(other, SIGKILL);
  int status = 0;
  waitpid(other, &status, 0);
}

TEST_F(WorkerProcessesTest, AProgramThatCannotStartFailsTheLaunch) {
  TLSetZurivaProgramForTests("/nonexistent/veyra-zuriva");
  EXPECT_FALSE(TLLaunchZuriva());
  EXPECT_FALSE(TLStartZurivas(1));
  EXPECT_EQ(host::UnreapedWorkerCount(), 0);
}

TEST(WorkerCountTest, ThreadCountsFollowTheCores) {
  struct Case {
    int32_t logical, physical;
    bool parallel, reduce;
    int32_t flag, expected;
  };
  const Case cases[] = {
      {8, 4, false, false, 0, 8}, {8, 4, false, false, 1, 4}, {4, 4, false, false, 1, 6},
      {8, 4, true, false, 0, 2},  {8, 4, false, true, 0, 3},  {16, 8, false, true, 0, 6},
      {4, 4, false, true, 0, 2},  {2, 1, false, true, 0, 2},  {1, 1, true, false, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.logical << "/" << c.physical << " parallel " << c.parallel
                                    << " reduce " << c.reduce << " flag " << c.flag);
    g_SysLogicalCores = c.logical;
    g_SysPhysicalCores = c.physical;
    g_TLParallelRipping = c.parallel;
    g_TLReduceThreads = c.reduce;
    EXPECT_EQ(TLGetWorkerCount(c.flag), c.expected);
  }
  // 4 physical cores with hyperthreading at 3000 MHz: 4 x 1.2 = 4 estimate threads.
  g_SysLogicalCores = 8;
  g_SysPhysicalCores = 4;
  g_SysProcessorMHz = 3000;
  g_TLParallelRipping = false;
  g_TLReduceThreads = false;
  EXPECT_EQ(TLEstimateRipSeconds(1, 2), 72);       // 286 / 4 + 0.5
  EXPECT_EQ(TLEstimateRipSeconds(0xFF00, 1), 99);  // 396 / 4
  EXPECT_EQ(TLEstimateRipSeconds(-3, 1), 17);      // 66 / 4 + 0.5
  Sys_ResetFiguresForTests();
  g_TLReduceThreads = false;
}

}  // namespace
