// The quit question of the worker's status window: "No" changes nothing; "Yes" stops the worker
// loop and waits for it, unless the loop has ended by itself.
#include "worker/status_window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "host/ui.h"
#include "platform/text/text.h"
#include "worker/worker_globals.h"

namespace {

class ZurivaQuit : public ::testing::Test {
 protected:
  void SetUp() override {
    host::ui::UI_ResetForTests();
    g_ZurivaQuitStatus = kZurivaRunning;
  }
  void TearDown() override {
    g_ZurivaQuitStatus = kZurivaRunning;
    host::ui::UI_ResetForTests();
  }
};

TEST_F(ZurivaQuit, TheQuestionAndItsAnswers) {
  struct Case {
    const char16_t* answer;
    bool loopEnded;  // the loop ended by itself before the answer
    bool allowed;
    uint64_t statusAfter;
  };
  const Case cases[] = {
      {u"No", false, false, kZurivaRunning},
      {u"Yes", false, true, kZurivaLoopStopped},
      {u"Yes", true, true, kZurivaRunning},
  };
  for (const Case& c : cases) {
    SetUp();
    host::ui::Headless_QueueAnswerByTitle(c.answer);
    std::atomic<bool> stop{false};
    // The worker loop: it answers a quit request at the end of its pass.
    std::thread loop([&stop] {
      while (!stop.load()) {
        uint64_t requested = kZurivaQuitRequested;
        if (g_ZurivaQuitStatus.compare_exchange_strong(requested, kZurivaLoopStopped)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
    if (c.loopEnded) {
      stop = true;
      loop.join();
    }
    EXPECT_EQ(ZurivaAllowQuit([&c] { return c.loopEnded; }), c.allowed) << Str_Utf16ToUtf8(c.answer);
    EXPECT_EQ(g_ZurivaQuitStatus.load(), c.statusAfter) << Str_Utf16ToUtf8(c.answer);
    stop = true;
    if (loop.joinable()) loop.join();

    const std::vector<host::ui::AlertRecord> alerts = host::ui::Headless_Alerts();
    ASSERT_EQ(alerts.size(), 1u);
    const host::ui::Alert& alert = alerts[0].alert;
    EXPECT_EQ(alert.message, u"Close Veyra Zuriva?");
    EXPECT_EQ(alert.informativeText,
              u"Closing Veyra Zuriva will stop the track being ripped.\n\nAre you sure you want to do this?");
    EXPECT_EQ(alert.buttons, (std::vector<std::u16string>{u"Yes", u"No"}));
    EXPECT_EQ(alert.kind, host::ui::AlertKind::Warning);
  }
}

}  // namespace
