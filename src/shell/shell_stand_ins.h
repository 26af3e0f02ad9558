// The temporary shell stand-ins (shell_stand_ins.cpp). Deleted with them.
#pragma once

#include <string>
#include <string_view>

// A main menu action's call to an owner not built yet, as "Name(arguments)": written to the
// stand-in log (platform/stand_in_log.h) and otherwise nothing.
void Shell_MenuCallNotBuilt(const std::string& call);

// Puts the shell's records back to their start: no project path, names or recent files, saved,
// autosave off, the current track to save, an empty
// queue of documents to open.
void TLResetShellStandInsForTests();
