// The GTK status window: a label and a progress bar in a vertical box.
#include "host/gtk/gtk_status_window.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "host/host_globals.h"
#include "host/platform_calls.h"

namespace host::ui {
namespace {

// Keeps one status window in g_status, which the functions here share. Opening closes the previous
// window, fills the record, colours the widgets and then shows them. The setters do nothing while
// the window pointer is null, and closing resets the record to that state. The close button just
// calls the owner's callback.
struct StatusWindowParts {
  GtkWidget* window = nullptr;
  GtkWidget* label = nullptr;
  GtkWidget* bar = nullptr;
  std::function<void()> closeAsked;
};

StatusWindowParts g_status;

// The close button asks the owner; the window stays until the owner closes it.
gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer) {
  if (g_status.closeAsked) {
    // The owner may close the window while answering: it is called with a copy.
    const std::function<void()> ask = g_status.closeAsked;
    ask();
  }
  return TRUE;
}

// Out of range components are clamped first: 0.5 gives 127.5 and rounds to 128, while 1.5 gives
// 255. Three digits at most keep the style text well inside its buffer.
int Byte(double component) { return static_cast<int>(std::lround(std::clamp(component, 0.0, 1.0) * 255.0)); }

void ApplyColours(const StatusWindowLook& look) {
  char css[256];
  std::snprintf(css, sizeof css,
                "window { background-color: rgb(%d,%d,%d); } label { color: rgb(%d,%d,%d); }",
                Byte(look.background[0]), Byte(look.background[1]), Byte(look.background[2]),
                Byte(look.text[0]), Byte(look.text[1]), Byte(look.text[2]));
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, css, -1, nullptr);
  // A provider added to a style context applies to that widget alone, not to its children, so the
  // label needs it as well. Both widgets must exist by now.
  for (GtkWidget* widget : {g_status.window, g_status.label}) {
    gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(provider),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }
  // The style contexts hold their own references to the provider.
  g_object_unref(provider);
}

}  // namespace

bool Gtk_OpenStatusWindow(const StatusWindowLook& look, std::function<void()> closeAsked) {
  Gtk_CloseStatusWindow();
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (window == nullptr) return false;
  g_status.window = window;
  // Set after the close above, which resets the whole record and would wipe it.
  g_status.closeAsked = std::move(closeAsked);
  gtk_window_set_title(GTK_WINDOW(window), g_PlatformCalls.utf16ToUtf8(look.title).c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), look.width, look.height);
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  gtk_container_set_border_width(GTK_CONTAINER(window), 16);

  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  g_status.label = gtk_label_new("");
  gtk_label_set_xalign(GTK_LABEL(g_status.label), 0.0f);
  gtk_label_set_ellipsize(GTK_LABEL(g_status.label), PANGO_ELLIPSIZE_MIDDLE);
  g_status.bar = gtk_progress_bar_new();
  gtk_box_pack_start(GTK_BOX(box), g_status.label, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), g_status.bar, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(window), box);
  ApplyColours(look);

  g_signal_connect(window, "delete-event", G_CALLBACK(OnDelete), nullptr);
  gtk_widget_show_all(window);
  return true;
}

void Gtk_SetStatusWindowText(const std::u16string& text) {
  if (g_status.window == nullptr) return;
  gtk_label_set_text(GTK_LABEL(g_status.label), g_PlatformCalls.utf16ToUtf8(text).c_str());
}

void Gtk_SetStatusWindowProgress(int percent) {
  if (g_status.window == nullptr) return;
  // Dividing by 100.0 keeps the fraction: 45 gives 0.45, and 130 is clamped to 100 and gives 1.0.
  gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(g_status.bar), std::clamp(percent, 0, 100) / 100.0);
}

void Gtk_CloseStatusWindow() {
  if (g_status.window == nullptr) return;
  // Destroying does not emit "delete-event", so the owner is not asked again.
  gtk_widget_destroy(g_status.window);
  // Clears the dangling widget pointers and releases the owner's callback; OnDelete runs a copy,
  // so this may happen during that call.
  g_status = StatusWindowParts{};
}

}  // namespace host::ui
