// The main menu in a GTK window: the menu bar of host/menu_bar.h shown in a GtkMenuBar, its
// items validated when their menu opens and before a key equivalent runs them.
//
// Global records: none (each item widget keeps its id). Main task only.
#pragma once

#include <gtk/gtk.h>

namespace host::ui {

// Fills the menu bar `bar` of `window` with the installed main menu (host/menu_bar.h) in place
// of the items it holds, and adds the key equivalents to the window. Nothing when no main menu
// is installed.
void Gtk_FillMenuBar(GtkWidget* bar, GtkWidget* window);

}  // namespace host::ui
