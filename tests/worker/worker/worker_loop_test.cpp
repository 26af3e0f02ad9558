// The worker loop: it ends with the core, or at a quit request with the quit status handed back.
#include "worker/worker_loop.h"

#include <thread>

#include "worker/worker_globals.h"
#include "worker_fixture.h"

namespace {

using namespace worker_test;

class WorkerLoop : public WorkerTest {
 protected:
  void SetUp() override {
    WorkerTest::SetUp();
    g_ZurivaQuitStatus = kZurivaRunning;
    ASSERT_TRUE(Zuriva_Init());
  }
  void TearDown() override {
    g_ZurivaQuitStatus = kZurivaRunning;
    WorkerTest::TearDown();
  }
};

TEST_F(WorkerLoop, EndsWithTheCoreAndShowsEachStep) {
  std::vector<std::u16string> texts;
  std::vector<int> progress;
  ZurivaLoopView view;
  view.showText = [&texts](const std::u16string& text) { texts.push_back(text); };
  view.showProgress = [&progress](int value) { progress.push_back(value); };
  // No queue: the first read, a second after the first step, ends the worker.
  EXPECT_TRUE(ZurivaWorkerLoop(view, 50));
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.front(), u"Waiting");
  EXPECT_EQ(progress.front(), 0);
  EXPECT_EQ(g_ZurivaQuitStatus.load(), kZurivaRunning);
}

TEST_F(WorkerLoop, AQuitRequestStopsTheLoopAndIsAnswered) {
  // A clock that stands still: the core never reads the queue, so only the quit ends the loop.
  host::Clock_InstallManual(1'000'000);
  bool ended = true;
  std::thread loop([&ended] { ended = ZurivaWorkerLoop(ZurivaLoopView{}); });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  g_ZurivaQuitStatus = kZurivaQuitRequested;
  loop.join();
  EXPECT_FALSE(ended);
  EXPECT_EQ(g_ZurivaQuitStatus.load(), kZurivaLoopStopped);
}

}  // namespace
