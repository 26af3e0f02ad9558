// The busy pointer over nested pairs and from other threads, and the progress line: written in
// place on a terminal, silent on anything else and with windows.
#include "shell/busy_progress.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "common/test_support.h"
#include "host/main_loop.h"
#include "host/ui.h"

namespace {

using host::ui::kPointerArrow;
using host::ui::kPointerBusy;

class BusyProgressTest : public testing::Test {
 protected:
  void SetUp() override { melo_test::ResetEngine(); }
  void TearDown() override { melo_test::ResetEngine(); }
};

// A pseudo-terminal: the line goes to its terminal side as to a user's terminal, and the test
// reads what arrived from the other side. Raw, so that line ends arrive as written.
class Terminal {
 public:
  Terminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    const int slave = open(ptsname(master_), O_RDWR | O_NOCTTY);
    if (slave < 0) return;
    termios mode{};
    tcgetattr(slave, &mode);
    cfmakeraw(&mode);
    tcsetattr(slave, TCSANOW, &mode);
    stream_ = fdopen(slave, "w");
  }
  ~Terminal() {
    if (stream_ != nullptr) std::fclose(stream_);
    if (master_ >= 0) close(master_);
  }
  std::FILE* stream() const { return stream_; }
  // Everything that arrived so far.
  std::string Arrived() const {
    std::string text;
    pollfd ready{master_, POLLIN, 0};
    char buffer[256];
    while (poll(&ready, 1, 50) > 0 && (ready.revents & POLLIN) != 0) {
      const ssize_t got = read(master_, buffer, sizeof buffer);
      if (got <= 0) break;
      text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
  }

 private:
  int master_ = -1;
  std::FILE* stream_ = nullptr;
};

TEST_F(BusyProgressTest, TheBusyPointerStaysWhileAnyPairIsOpen) {
  struct Step {
    void (*call)();
    int depth;
    int pointer;
  };
  const Step steps[] = {
      {Busy_Begin, 1, kPointerBusy}, {Busy_Begin, 2, kPointerBusy}, {Busy_End, 1, kPointerBusy},
      {Busy_End, 0, kPointerArrow},  {Busy_End, 0, kPointerArrow},  // an end without a pair
      {Busy_Begin, 1, kPointerBusy},                                // counts from zero again
  };
  int index = 0;
  for (const Step& step : steps) {
    step.call();
    EXPECT_EQ(Busy_Depth(), step.depth) << "step " << index;
    EXPECT_EQ(host::ui::Headless_PointerShape(), step.pointer) << "step " << index;
    ++index;
  }
}

// A background task's pair changes the pointer on the main task, and the last word wins.
TEST_F(BusyProgressTest, PairsFromABackgroundTaskChangeThePointerOnTheMainTask) {
  std::thread task([] {
    Busy_Begin();
    Busy_End();
    Busy_Begin();
  });
  task.join();
  EXPECT_EQ(host::ui::Headless_PointerShape(), kPointerArrow) << "not before the main task runs";
  host::MainLoop_PumpUntil([] { return host::ui::Headless_PointerShape() == kPointerBusy; }, 5000);
  host::MainLoop_PumpPending();
  EXPECT_EQ(host::ui::Headless_PointerShape(), kPointerBusy);
}

TEST_F(BusyProgressTest, OnATerminalTheProgressIsOneLineRewrittenInPlace) {
  Terminal terminal;
  if (terminal.stream() == nullptr) GTEST_SKIP() << "no pseudo-terminal can be made here";
  Progress_SetStreamForTests(terminal.stream());

  EXPECT_EQ(Progress_Begin(u"Opening song.wav"), 0);
  Progress_Set(0);
  Progress_Set(40);
  Progress_Set(40);  // unchanged: nothing written
  Progress_Set(140);
  Progress_Set(5);  // shorter: the rest of the earlier text is blanked
  Progress_End();
  Progress_End();  // no line open
  Progress_Set(50);
  EXPECT_EQ(terminal.Arrived(),
            "\rOpening song.wav\rOpening song.wav 0%\rOpening song.wav 40%\rOpening song.wav 100%"
            "\rOpening song.wav 5%  \n");

  // A new line while one is open ends that one first; a null title shows the percentage alone.
  Progress_Begin(u"Reading");
  Progress_Begin(nullptr);
  Progress_Set(-3);
  Progress_End();
  EXPECT_EQ(terminal.Arrived(), "\rReading\n\r\r0%\n");
}

TEST_F(BusyProgressTest, TheProgressSaysNothingOffATerminalOrWithWindows) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  Progress_SetStreamForTests(file);
  Progress_Begin(u"Saving");
  Progress_Set(50);
  Progress_End();
  EXPECT_EQ(std::ftell(file), 0L) << "a file or a pipe gets nothing";
  std::fclose(file);

  // With windows the program shows no progress, even on a terminal.
  class Windows final : public host::ui::Backend {
    int RunAlert(const host::ui::Alert&) override { return 0; }
  };
  Terminal terminal;
  if (terminal.stream() == nullptr) GTEST_SKIP() << "no pseudo-terminal can be made here";
  Progress_SetStreamForTests(terminal.stream());
  host::ui::SetBackend(std::make_unique<Windows>());
  Progress_Begin(u"Saving");
  Progress_Set(50);
  Progress_End();
  host::ui::SetBackend(nullptr);
  EXPECT_EQ(terminal.Arrived(), "");
}

}  // namespace
