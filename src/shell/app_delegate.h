// The application delegate's registry of the shell's window controllers: every part of the
// shell reaches a window through it. A controller whose window is not made yet (or whose owner is
// not built) is null.
//
// Global record (app_delegate.cpp): `g_AppDelegate`; `ResetAppDelegate` empties it. Main task
// only.
#pragma once

#include "platform/windows/window_handle.h"
#include "shell/shell_globals.h"

struct MainWindowController;
// The controllers of the windows the main window holds or opens. The sidebar's carries its
// window; the others belong to their windows' owners.
struct ViewPagesWindowController {
  HWND window = 0;
};
struct OutputWindowController;
struct WaveviewWindowController;
struct TLMeterWindowController;
struct VelmorinPaletteWindowController;
struct FindReplaceDialogWindowController;
struct ProgressDialogWindowController;

struct AppDelegate {
  MainWindowController* mainWindowController = nullptr;
  ViewPagesWindowController* viewPagesWindowController = nullptr;
  OutputWindowController* outputWindowController = nullptr;
  WaveviewWindowController* waveviewWindowController = nullptr;
  ::TLMeterWindowController* TLMeterWindowController = nullptr;  // the property has the class's name
  VelmorinPaletteWindowController* velmorinPaletteWindowController = nullptr;
  FindReplaceDialogWindowController* findReplaceDialogWindowController = nullptr;
  ProgressDialogWindowController* progressDialogWindowController = nullptr;
  int mainMenu = 0;        // the main menu as it stood at launch (0: none yet)
  bool isRunning = false;  // start-up finished successfully
};

// Empties the registry.
void ResetAppDelegate();
