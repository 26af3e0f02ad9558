// The main window: opened at start-up (from the interface file "TLMainWindow"), it shows the
// waveform view of the document last opened, with its summary, and takes files dropped on it.
// The window layer names it by the wave window's slot.
//
// Global record (main_window.cpp): the document shown (path, summary line and the envelope of
// its sound, at most 8192 columns). Main task only.
#pragma once

#include <string>

#include "platform/window_table.h"

// Puts the window slots to their start-up values: the output window 1, the scanned-page window
// 2, the wave window 3, the Inkmarks window 4, every other slot and emulated dialog 0; then looks
// for the external notation application (`Vel_Init`).
void ResetWindowHandles();

// Connects the window layer (platform/window_hooks.h) to the score view's scrolling and zoom
// and to the opening of a finished rip.
void Shell_InstallWindowHooks();

// Width of one envelope column in the view, pixels.
inline constexpr int kEnvelopeColumnWidth = 4;

// Makes the main window and shows it in front; its handle (0 when the window table refused it).
HWND Shell_OpenMainWindow();
// Closes the main window when it is open.
void Shell_CloseMainWindow();
// Shows an opened document: its summary line and, for a sound file, its envelope; the view's
// extent becomes the envelope's width.
void Shell_MainWindowShowDocument(const std::string& path, const std::string& summary);
// Number of envelope columns shown (0 without a sound).
int Shell_MainWindowColumns();
