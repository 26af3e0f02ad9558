// The status window of a program without a main window (the worker's): one line of text over a
// progress bar, and the alerts asked while it is up. The engine's way to the host's GTK status
// window (host/gtk/gtk_status_window.h) and alerts (host/ui.h); the look and the alert are the
// host's records.
//
// Main task only, after the display was opened.
#pragma once

#include <functional>
#include <string>

#include "host/gtk/gtk_status_window.h"
#include "host/ui.h"

// Opens the window (replacing one already open). `closeAsked` runs on the main task when the
// user closes the window; the window stays open whatever it does. False when it cannot be made.
bool StatusWindow_Open(const host::ui::StatusWindowLook& look, std::function<void()> closeAsked);
// Shows `text` on the status line.
void StatusWindow_SetText(const std::u16string& text);
// Shows `percent` (clamped to 0..100) on the bar.
void StatusWindow_SetProgress(int percent);
// Closes the window; nothing when none is open.
void StatusWindow_Close();

// Shows the alert through the installed UI backend; the index of the chosen button.
int StatusWindow_RunAlert(const host::ui::Alert& alert);
