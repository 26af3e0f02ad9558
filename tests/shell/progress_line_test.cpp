// The progress line: written in place on a terminal, silent on anything else and with windows.
#include "shell/progress_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "common/test_support.h"
#include "host/ui.h"

namespace {

class ProgressLineTest : public testing::Test {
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

TEST_F(ProgressLineTest, OnATerminalTheProgressIsOneLineRewrittenInPlace) {
  Terminal terminal;
  if (terminal.stream() == nullptr) GTEST_SKIP() << "no pseudo-terminal can be made here";
  ProgressLine_SetStreamForTests(terminal.stream());

  ProgressLine_Begin("Opening song.wav");
  ProgressLine_Set(0);
  ProgressLine_Set(40);
  ProgressLine_Set(40);  // unchanged: nothing written
  ProgressLine_Set(140);
  ProgressLine_Set(5);  // shorter: the rest of the earlier text is blanked
  ProgressLine_End();
  ProgressLine_End();  // no line open
  ProgressLine_Set(50);
  EXPECT_EQ(terminal.Arrived(),
            "\rOpening song.wav\rOpening song.wav 0%\rOpening song.wav 40%\rOpening song.wav 100%"
            "\rOpening song.wav 5%  \n");

  // A new line while one is open ends that one first; an empty title shows the percentage alone.
  ProgressLine_Begin("Reading");
  ProgressLine_Begin("");
  ProgressLine_Set(-3);
  ProgressLine_End();
  EXPECT_EQ(terminal.Arrived(), "\rReading\n\r\r0%\n");
}

TEST_F(ProgressLineTest, TheProgressSaysNothingOffATerminalOrWithWindows) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  ProgressLine_SetStreamForTests(file);
  ProgressLine_Begin("Saving");
  ProgressLine_Set(50);
  ProgressLine_End();
  EXPECT_EQ(std::ftell(file), 0L) << "a file or a pipe gets nothing";
  std::fclose(file);

  // With windows the program shows no progress, even on a terminal.
  class Windows final : public host::ui::Backend {
    int RunAlert(const host::ui::Alert&) override { return 0; }
  };
  Terminal terminal;
  if (terminal.stream() == nullptr) GTEST_SKIP() << "no pseudo-terminal can be made here";
  ProgressLine_SetStreamForTests(terminal.stream());
  host::ui::SetBackend(std::make_unique<Windows>());
  ProgressLine_Begin("Saving");
  ProgressLine_Set(50);
  ProgressLine_End();
  host::ui::SetBackend(nullptr);
  EXPECT_EQ(terminal.Arrived(), "");
}

}  // namespace
