// The temporary shell stand-ins (shell_stand_ins.cpp). Deleted with them.
#pragma once

#include <string>
#include <string_view>

// A main menu action's call to an owner not built yet, as "Name(arguments)": written to the
// stand-in log (platform/stand_in_log.h) and otherwise nothing.
void Shell_MenuCallNotBuilt(const std::string& call);

// Whether the rip options stand-in accepts (true by default); installs it as the engine's
// `g_EngineHooks.ripOptionsDeclined`, so that the engine's asking reaches it without the rest of
// the shell's start-up.
void TLSetRipOptionsAnswerForTests(bool accepted);

// Puts the shell's records back to their start: no project path, names or recent files, saved,
// autosave off, the current track to save, rip options accepted, an empty
// queue of documents to open.
void TLResetShellStandInsForTests();
