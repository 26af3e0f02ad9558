// The main menu in a GTK window: the menu bar of host/menu_bar.h shown in a GtkMenuBar, its
// items validated when their menu opens and before a key equivalent runs them; context menus
// popped up over a window; keys pressed through the toolkit.
//
// Global records (gtk_menus.cpp): the pop-up menu shown. Main task only.
#pragma once

#include <gtk/gtk.h>

#include <string>

#include "host/ui.h"

namespace host::ui {

// Fills the menu bar `bar` of `window` with the installed main menu (host/menu_bar.h) in place
// of the items it holds, and adds the key equivalents to the window. Nothing when no main menu
// is installed.
void Gtk_FillMenuBar(GtkWidget* bar, GtkWidget* window);

// Chooses the item `id` of the menu bar `bar` as a click on it does: its state shown anew, then
// activated when it is enabled. False when the bar has no such item or it is disabled.
bool Gtk_ChooseMenuItem(GtkWidget* bar, const std::string& id);

// Pops a context menu up over `over` at (x, y) (the widget's coordinates) in place of the one
// shown; a chosen item's index goes to the pop-up choice handler (host/ui.h) once the menu has
// closed.
void Gtk_PopUpMenu(GtkWidget* over, const PopUpMenu& menu, int x, int y);
// Closes the pop-up menu shown, if any.
void Gtk_ClosePopUpMenu();

// Presses the key in the window as the keyboard does: key-press and key-release events go
// through the toolkit, so a menu key equivalent runs its item when the item is enabled. What the
// press did; `Unknown` (and nothing sent) for a key name the toolkit does not know.
KeyPressResult Gtk_PressKeys(GtkWidget* window, const KeyChord& chord);

}  // namespace host::ui
