// Files dropped on a window, the same for both backends: the GTK window's drop and the scripted
// user's `drop` (host/ui.h `DropUriList`, `DropFiles`) go from here to the drop model.
#pragma once

#include <string>
#include <vector>

namespace host::ui {

// The addresses of a drop, one an entry: local file addresses become paths (UTF-8) and go to the
// drop model with whether other addresses came too. True when the drop was taken.
bool DropUris(const std::vector<std::string>& uris);

}  // namespace host::ui
