// The Window menu's miniaturise and zoom on a GTK window. Main task only.
#pragma once

#include <gtk/gtk.h>

#include "host/ui.h"

namespace host::ui {

// Miniaturise iconifies the window; zoom maximises it, or gives a maximised window its own frame
// back.
void PerformGtkWindowCommand(GtkWindow* window, WindowCommand command);

}  // namespace host::ui
