// The Window menu's miniaturise and zoom, and full screen, on a GTK window.
#include "host/gtk/gtk_window_commands.h"

namespace host::ui {

void PerformGtkWindowCommand(GtkWindow* window, WindowCommand command) {
  if (command == WindowCommand::PresentationOn || command == WindowCommand::PresentationOff) {
    const bool on = command == WindowCommand::PresentationOn;
    if (on) {
      gtk_window_fullscreen(window);
    } else {
      gtk_window_unfullscreen(window);
    }
    if (GdkWindow* shown = gtk_widget_get_window(GTK_WIDGET(window))) {
      GdkCursor* blank =
          on ? gdk_cursor_new_for_display(gdk_window_get_display(shown), GDK_BLANK_CURSOR) : nullptr;
      gdk_window_set_cursor(shown, blank);
      if (blank != nullptr) g_object_unref(blank);
    }
  } else if (command == WindowCommand::Miniaturize) {
    gtk_window_iconify(window);
  } else if (command == WindowCommand::FullScreen) {
    GdkWindow* shown = gtk_widget_get_window(GTK_WIDGET(window));
    if (shown != nullptr && (gdk_window_get_state(shown) & GDK_WINDOW_STATE_FULLSCREEN) != 0) {
      gtk_window_unfullscreen(window);
    } else {
      gtk_window_fullscreen(window);
    }
  } else if (gtk_window_is_maximized(window)) {
    gtk_window_unmaximize(window);
  } else {
    gtk_window_maximize(window);
  }
}

}  // namespace host::ui
