// The main window's tests start and end with a reset engine, the main window closed and the song
// cleared.
#pragma once

#include <gtest/gtest.h>

#include "common/test_support.h"
#include "host/main_loop.h"
#include "shell/main_window.h"
#include "song/song_clear.h"

class MainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    host::MainLoop_PumpPending();
    melo_test::ResetEngine();
  }
  void TearDown() override {
    Shell_CloseMainWindow();
    host::MainLoop_PumpPending();
    ClearSong(false, false, 0, -1);
    melo_test::ResetEngine();
  }
};
