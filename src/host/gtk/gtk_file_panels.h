// The GTK open and save panels (host/file_panels.h): GtkFileChooserDialogs with one filter per
// format; a save panel with a "Format:" pop-up shows it with the owner's option buttons as the
// chooser's extra widget. A panel the scripted user answered beforehand is answered so, with no
// dialog.
//
// Global records: none; each dialog lives for its run. Main task only.
#pragma once

#include <functional>

#include "host/file_panels.h"

namespace host::ui {

// Runs the save panel modally.
FilePanelResult Gtk_RunSavePanel(const FilePanelRequest& request);
// Shows the open panel without blocking; `done` runs when it is closed.
void Gtk_ShowOpenPanel(const FilePanelRequest& request, std::function<void(const FilePanelResult&)> done);

}  // namespace host::ui
