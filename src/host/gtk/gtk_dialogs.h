// The GTK view of the dialogs (host/dialog_forms.h): a window built from the form's fields (a
// notebook when the fields name tabs), bound to the form both ways: a control the user changes
// writes its field and tells the controller, and the form as the controller leaves it is shown
// again. Modal dialogs and sheets run in a nested main loop, transient for the main window;
// non-modal ones stay up until closed. A scripted answer queued for the dialog fills the real
// widgets (their signals running as a person's changes do), a queued screenshot is then taken,
// and the answer's button is pressed.
//
// Global records (gtk_dialogs.cpp): the views of the shown non-modal dialogs. Main task only.
#pragma once

#include <gtk/gtk.h>

#include <string>

#include "host/dialog_forms.h"

namespace host::ui {

// Runs the form modally over `parent` (may be null); the response it ended with.
int Gtk_RunDialog(GtkWindow* parent, DialogForm& form, DialogController& controller);
// Shows the registered non-modal dialog `name` (FindShownDialog), or presents it when shown.
void Gtk_ShowDialog(GtkWindow* parent, const std::string& name);
// Shows the registered dialog's form again.
void Gtk_RefreshDialog(const std::string& name);
// Destroys the non-modal dialog's window.
void Gtk_CloseDialog(const std::string& name);
// Writes a PNG of the shown non-modal dialog; false when it is not shown or cannot be drawn.
bool Gtk_SaveDialogImage(const std::string& name, const std::string& path);

}  // namespace host::ui
