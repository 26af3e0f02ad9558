// A small GTK 3 status window: one line of text over a progress bar, on a plain background. The
// ripping worker shows its status in it. Closing it with the window manager's close button asks
// the owner, which decides whether the program ends; the window itself never closes on its own.
//
// Global records (gtk_status_window.cpp): the one window's widgets. Main task only, after
// `Gtk_OpenDisplay` answered true.
#pragma once

#include <functional>
#include <string>

namespace host::ui {

struct StatusWindowLook {
  std::u16string title;
  int width = 420;  // content size, pixels
  int height = 96;
  // Background and text colours, 0..1 per component.
  double background[3] = {1.0, 1.0, 1.0};
  double text[3] = {0.0, 0.0, 0.0};
};

// Opens the window (replacing one already open). `closeAsked` is called on the main task when
// the user closes the window; the window stays open whatever it does. False when the window
// cannot be made.
bool Gtk_OpenStatusWindow(const StatusWindowLook& look, std::function<void()> closeAsked);
// Shows `text` on the status line.
void Gtk_SetStatusWindowText(const std::u16string& text);
// Shows `percent` (clamped to 0..100) on the bar.
void Gtk_SetStatusWindowProgress(int percent);
// Closes the window; nothing when none is open.
void Gtk_CloseStatusWindow();

}  // namespace host::ui
