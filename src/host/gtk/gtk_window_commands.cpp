// The Window menu's miniaturise and zoom on a GTK window.
#include "host/gtk/gtk_window_commands.h"

namespace host::ui {

void PerformGtkWindowCommand(GtkWindow* window, WindowCommand command) {
  if (command == WindowCommand::Miniaturize) {
    gtk_window_iconify(window);
  } else if (gtk_window_is_maximized(window)) {
    gtk_window_unmaximize(window);
  } else {
    gtk_window_maximize(window);
  }
}

}  // namespace host::ui
