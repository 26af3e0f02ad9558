// The GTK 3 backend of the user interface (host/ui.h) on X11: every window of the window table
// becomes a GtkWindow with a menu bar, a drawing area drawn through the drawing layer (Cairo)
// and two scrollbars; alerts are GtkMessageDialogs; files dragged onto a window go to the drop
// model; keys keep the key map (platform/input/keys.h) and clicks and drags reach the input layer.
//
// A window made from an interface file uses "Resources/ui/<nib>.ui" when it exists (objects
// "window", "menubar", "content", "hscroll", "vscroll"; the menu bar shows the installed main
// menu, gtk_menus.h); otherwise the same layout is built in code. A framed window's file holds
// instead an overlay "content_area" over "content" with the seven scrollers named after their
// outlets (the "waveviewScroller" and "performanceScroller" scroll the window) and a "toolbar";
// the sidebar's split view ("ViewPagesWindow.ui" "splitView") and the document windows' toolbars
// ("OutputWindow.ui", "WaveviewWindow.ui" "toolbar") are placed over the content too, where the
// window's owner lays them out (`FrameLaidOut`); toolbar items are named by their identifiers.
//
// Global records (gtk_ui.cpp): the widgets of each window, owned by the backend. Main task only.
#pragma once

#include <memory>

#include "host/ui.h"

namespace host::ui {

// Opens the display with the X11 backend forced (Wayland gives no global window positions).
// False when there is no display; nothing else is changed then.
bool Gtk_OpenDisplay();

// The backend; install it with `SetBackend` after `Gtk_OpenDisplay` answered true.
std::unique_ptr<Backend> Gtk_MakeBackend();

// The engine virtual key code (US layout positions; 0 to 127) of a GDK key value, -1 for keys
// without one. Command is Control, Option is Alt, Control is Super.
int Gtk_VirtualKeyCode(unsigned keyval);

}  // namespace host::ui
