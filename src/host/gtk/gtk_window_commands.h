// The Window menu's miniaturise and zoom, and full screen, on a GTK window. Main task only.
#pragma once

#include <gtk/gtk.h>

#include "host/ui.h"

namespace host::ui {

// Miniaturise iconifies the window; zoom maximises it, or gives a maximised window its own frame
// back; full screen makes the window fill the screen, or gives a full-screen window its frame back.
void PerformGtkWindowCommand(GtkWindow* window, WindowCommand command);

// Brings the windows of another program's process `pid` in front: on X11 each window of the window
// manager's client list whose _NET_WM_PID is `pid` is activated. False when none was found (or
// the display is not X11's).
bool ActivateGtkProcessWindows(int pid);

}  // namespace host::ui
