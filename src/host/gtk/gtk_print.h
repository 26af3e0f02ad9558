// The GTK print (host/print.h): a GtkPrintOperation with its print dialog, each page drawn by the
// engine into the Cairo context GTK gives (its "Print to File" writes PDF). A print the scripted
// user answered beforehand writes its PDF file without a dialog.
//
// Global records: none; each operation lives for its run. Main task only.
#pragma once

#include "host/print.h"

namespace host::ui {

print::Outcome Gtk_RunPrint(const print::Request& request);

}  // namespace host::ui
