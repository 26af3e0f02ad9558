// The Window menu's miniaturise and zoom, and full screen, on a GTK window.
#include "host/gtk/gtk_window_commands.h"

#include <gdk/gdkx.h>

#include <vector>

namespace host::ui {

// Carries out window commands on one GTK window and brings another process's windows forward
// through X11 properties. Entering presentation saves the window's frame on the window itself,
// fills its monitor and hides the pointer; leaving reads that frame back, so the two commands work
// as a pair. Any command not named in the chain falls through to the maximise toggle. Activation
// walks the root window's client list and compares each window's process id with the wanted one.
void PerformGtkWindowCommand(GtkWindow* window, WindowCommand command) {
  if (command == WindowCommand::PresentationOn || command == WindowCommand::PresentationOff) {
    const bool on = command == WindowCommand::PresentationOn;
    // The window also takes its monitor's whole area itself, for displays without a window
    // manager to honour the full-screen request; its frame is put back when leaving.
    if (on) {
      gint frame[4] = {0, 0, 0, 0};
      gtk_window_get_position(window, &frame[0], &frame[1]);
      gtk_window_get_size(window, &frame[2], &frame[3]);
      // The window owns this copy: g_free runs when the key is set again or the window is
      // destroyed.
      g_object_set_data_full(G_OBJECT(window), "presentation-frame", g_memdup2(frame, sizeof frame), g_free);
      GdkRectangle area = {0, 0, 0, 0};
      GdkWindow* shown = gtk_widget_get_window(GTK_WIDGET(window));
      GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
      // A window that is not realized yet has no GdkWindow, so the primary monitor stands in. If
      // there is none either, the area stays zero and the move and resize are skipped.
      GdkMonitor* monitor = shown != nullptr ? gdk_display_get_monitor_at_window(display, shown)
                                             : gdk_display_get_primary_monitor(display);
      if (monitor != nullptr) gdk_monitor_get_geometry(monitor, &area);
      if (area.width > 0 && area.height > 0) {
        gtk_window_move(window, area.x, area.y);
        gtk_window_resize(window, area.width, area.height);
      }
      gtk_window_fullscreen(window);
    } else {
      gtk_window_unfullscreen(window);
      if (const auto* frame =
              static_cast<const gint*>(g_object_get_data(G_OBJECT(window), "presentation-frame"))) {
        gtk_window_move(window, frame[0], frame[1]);
        if (frame[2] > 0 && frame[3] > 0) gtk_window_resize(window, frame[2], frame[3]);
      }
    }
    if (GdkWindow* shown = gtk_widget_get_window(GTK_WIDGET(window))) {
      GdkCursor* blank =
          on ? gdk_cursor_new_for_display(gdk_window_get_display(shown), GDK_BLANK_CURSOR) : nullptr;
      // A null cursor makes the window inherit its parent's pointer again. The window holds its
      // own reference, so the one made here is dropped below.
      gdk_window_set_cursor(shown, blank);
      if (blank != nullptr) g_object_unref(blank);
    }
  } else if (command == WindowCommand::Miniaturize) {
    gtk_window_iconify(window);
  } else if (command == WindowCommand::FullScreen) {
    GdkWindow* shown = gtk_widget_get_window(GTK_WIDGET(window));
    // The state is read from the GdkWindow, so an unrealized window counts as not full screen.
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

namespace {

// The 32-bit items of an X property of `window` (format 32 arrives as C longs); empty when the
// window has none of `type`.
std::vector<long> WindowProperty(GdkWindow* window, const char* name, const char* type) {
  GdkAtom actualType = GDK_NONE;
  gint format = 0, bytes = 0;
  guchar* data = nullptr;
  std::vector<long> items;
  if (gdk_property_get(window, gdk_atom_intern_static_string(name), gdk_atom_intern_static_string(type), 0,
                       G_MAXLONG / 4, FALSE, &actualType, &format, &bytes, &data) &&
      format == 32 && data != nullptr) {
    const auto* values = reinterpret_cast<const long*>(data);
    // The length comes in bytes and each item fills a whole C long: with 8-byte longs, 16 bytes
    // are two items.
    items.assign(values, values + bytes / static_cast<gint>(sizeof(long)));
  }
  g_free(data);
  return items;
}

}  // namespace

bool ActivateGtkProcessWindows(int pid) {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return false;
  GdkWindow* root = gdk_get_default_root_window();
  bool found = false;
  for (const long xid : WindowProperty(root, "_NET_CLIENT_LIST", "WINDOW")) {
    GdkWindow* window = gdk_x11_window_foreign_new_for_display(display, static_cast<Window>(xid));
    // A client can close between the reading of the list and this lookup, which then gives null.
    if (window == nullptr) continue;
    const std::vector<long> owner = WindowProperty(window, "_NET_WM_PID", "CARDINAL");
    if (!owner.empty() && owner.front() == pid) {
      // Window managers may refuse activation that carries an old timestamp, so the server's
      // current time is fetched. The loop goes on, as one process can own several windows.
      gdk_window_focus(window, gdk_x11_get_server_time(root));
      found = true;
    }
    g_object_unref(window);
  }
  return found;
}

}  // namespace host::ui
