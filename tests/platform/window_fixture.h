// Window-layer tests start from no windows, the shell's start-up slots (pseudo-ids for the
// document windows), the headless backend's default screen (1440 by 900, visible area top 22,
// bottom 878), a manual clock and an empty main queue.
#pragma once

#include <gtest/gtest.h>

#include "common/test_support.h"
#include "host/clock.h"
#include "host/main_loop.h"
#include "host/ui.h"
#include "platform/hooks.h"
#include "platform/platform_globals.h"
#include "platform/windows/windows.h"

class WindowLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    host::MainLoop_PumpPending();
    melo_test::ResetEngine();
    host::Clock_InstallManual(1'000'000);
    g_OutputWindow = kPseudoOutputWindow;
    g_ScannedWindow = kPseudoScannedWindow;
    g_WaveWindow = kPseudoWaveWindow;
    g_InkmarksWindow = kPseudoInkmarksWindow;
  }
  void TearDown() override {
    host::MainLoop_PumpPending();
    host::Clock_UseReal();
    melo_test::ResetEngine();
  }

  // A window whose frame's top-left corner is at (left, top) with the size and title bar given,
  // shown.
  static HWND MakeWindow(int left, int top, int width, int height, int titleBar = 20) {
    WindowSpec spec;
    spec.left = left;
    spec.top = top;
    spec.width = width;
    spec.height = height;
    spec.titleBar = titleBar;
    const HWND window = Window_Create(spec);
    Window_SetVisible(window, true);
    return window;
  }

  // The output window with a scroll view over an output view, content `contentHeight` high.
  static HWND MakeOutputWindow(int width, int contentHeight) {
    WindowSpec spec;
    spec.width = width;
    spec.height = contentHeight + 22;
    spec.titleBar = 22;
    spec.hasScrollView = true;
    spec.documentIsOutputView = true;
    g_OutputWindow = Window_Create(spec);
    Window_SetVisible(g_OutputWindow, true);
    return g_OutputWindow;
  }
};
