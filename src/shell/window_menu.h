// The Window menu's actions, the main menu of the window in front, and the keypad palette
// following the program's activation.
//
// The Window menu's items are enabled and checked by the main menu's validation; their actions
// are here. The score window and the waveform window are brought to the front through the window
// layer (`Window_BringToFront`, which hides the other of the two and installs the window's own
// main menu); an empty or symbolic handle (below 10) does nothing.
//
// Global record (window_menu.cpp): `ApplicationActiveFlag`. Main task only.
#pragma once

#include <cstdint>
#include <string>

#include "shell/shell_globals.h"

// The application's main menu as it stood at launch (the menu number `Window_InstallMenu` takes);
// the document windows install their own while in front.
inline constexpr int kLaunchMainMenu = 1;

// The main window performs a miniaturise, or a zoom (host/ui.h `PerformWindowCommand`).
void menuWindowMiniaturize();
void menuWindowZoom();
// `Window_BringToFront` of the score window, the waveform window, the scanned-page window or the
// Inkmarks window (the last two are never created, so nothing happens).
void menuWindowOutput();
void menuWindowWaveView();
void menuWindowScannedPage();
void menuWindowInkmarks();

// Performs the Window menu action named as the main menu names it ("menuWindowOutput:"); false
// for a name that is not one of the six.
bool Shell_PerformWindowMenuAction(const std::string& action);

// View > Enter Full Screen (`toggleFullScreen:` of the main window): the main window fills the
// screen, or leaves full screen when it fills it.
void menuViewFullScreen();

// Installs the launch main menu: sent by the score and waveform windows when they close.
void setMainMenu();

// The program stopped being the active application: hides the keypad palette when it exists and
// clears `ApplicationActiveFlag`.
void applicationDidResignActive();
// The program became the active application: brings the keypad palette to the front when the
// score window is shown and View > Keypad is on ("View palette"), then sets
// `ApplicationActiveFlag`.
void applicationDidBecomeActive();

// The desktop made this program the active one (`active`: `applicationDidBecomeActive`) or
// another program (`applicationDidResignActive`).
void ApplicationActiveChanged(bool active);

// Puts `ApplicationActiveFlag` back to 1. For the shell's reset.
void ResetWindowMenuForTests();
