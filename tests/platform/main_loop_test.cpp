#include "host/main_loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "host/clock.h"
#include "platform/tasks/tasks.h"

namespace {

constexpr int kPromptMs = 10000;  // generous bound for work that should come at once

TEST(MainLoopTest, WorkPostedFromOtherThreadsRunsOnTheMainTaskInPostOrder) {
  std::vector<int> order;  // touched only on the main task
  std::atomic<int> offMain{0};
  std::thread poster([&] {
    for (int i = 0; i < 50; ++i) {
      host::MainLoop_Post([&, i] {
        if (!Task_IsMainTask()) {
          ++offMain;
        }
        order.push_back(i);
      });
    }
  });
  poster.join();
  EXPECT_TRUE(order.empty());  // nothing runs before the main context is pumped
  host::MainLoop_PumpPending();
  ASSERT_EQ(order.size(), 50u);
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
  }
  EXPECT_EQ(offMain, 0);
}

TEST(MainLoopTest, PostFromTheMainTaskWaitsForTheNextIteration) {
  bool ran = false;
  host::MainLoop_Post([&] { ran = true; });
  EXPECT_FALSE(ran);
  host::MainLoop_PumpPending();
  EXPECT_TRUE(ran);
}

TEST(MainLoopTest, PostAndWaitBlocksTheCallerUntilTheMainTaskRanTheWork) {
  bool ranDirectly = false;
  host::MainLoop_PostAndWait([&] { ranDirectly = true; });
  EXPECT_TRUE(ranDirectly);  // on the main task: at once

  std::atomic<bool> ranOnMain{false};
  std::atomic<bool> callerReturned{false};
  std::thread caller([&] {
    host::MainLoop_PostAndWait([&] { ranOnMain = Task_IsMainTask(); });
    callerReturned = true;
  });
  EXPECT_TRUE(host::MainLoop_PumpUntil([&] { return callerReturned.load(); }, kPromptMs));
  caller.join();
  EXPECT_TRUE(ranOnMain);
}

TEST(MainLoopTest, RunReturnsOnceIdleAndTimersStillWaitingDoNotKeepItRunning) {
  host::Clock_UseReal();
  int fired = 0;
  host::LoopTimer* timer = host::MainLoop_AddTimer(60000, [&](host::LoopTimer*) { ++fired; });
  bool posted = false;
  host::MainLoop_Post([&] { posted = true; });
  host::MainLoop_QuitWhenIdle();
  host::MainLoop_Run();
  EXPECT_TRUE(posted);
  EXPECT_EQ(fired, 0);
  host::MainLoop_RemoveTimer(timer);
}

// The run keeps serving work posted while it waits, and returns only once the other thread has
// asked it to: a run that returned early, or never, fails here.
TEST(MainLoopTest, QuitFromAnotherThreadEndsTheRun) {
  host::MainLoop_ResetQuitRequest();
  const std::thread::id mainThread = std::this_thread::get_id();
  std::atomic<bool> quitSent{false};
  std::atomic<bool> servedOnMain{false};
  std::thread quitter([&] {
    Task_Sleep(10);
    host::MainLoop_PostAndWait([&] { servedOnMain = std::this_thread::get_id() == mainThread; });
    quitSent = true;
    host::MainLoop_Quit();
  });
  host::MainLoop_Run();
  const bool quitBeforeReturn = quitSent.load();
  quitter.join();
  EXPECT_TRUE(quitBeforeReturn);
  EXPECT_TRUE(servedOnMain.load());
  EXPECT_TRUE(host::MainLoop_QuitRequested());
  host::MainLoop_ResetQuitRequest();
}

TEST(MainLoopTest, TimerOnTheRealClockFiresWhileTheLoopRuns) {
  host::Clock_UseReal();
  int fired = 0;
  host::LoopTimer* timer = host::MainLoop_AddTimer(5, [&](host::LoopTimer* self) {
    if (++fired == 3) {
      host::MainLoop_RemoveTimer(self);
      host::MainLoop_Quit();
    }
  });
  host::MainLoop_Run();
  EXPECT_EQ(fired, 3);
  (void)timer;
}

}  // namespace
