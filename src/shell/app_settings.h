// The rip options dialog of the application shell, which the engine asks for (the shell's
// settings that the engine reads are its records, in shell_globals.h).
//
// The shell is not built yet: src/shell/shell_stand_ins.cpp defines this until it is.
#pragma once

// Rip options dialog; true when accepted.
bool TLAskRipOptions();
