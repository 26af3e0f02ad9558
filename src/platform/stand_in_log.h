// The log of calls into stand-ins: the temporary definitions of subsystems not built yet
// (src/<owner>/<owner>_stand_ins.cpp) write the names of the hooks that tests follow here, in
// call order, so a test can check what a caller asked of its neighbours. Deleted with the last
// stand-in that writes to it.
#pragma once

#include <string>
#include <vector>

// Appends `name` to the log (thread-safe).
void TLStandInLogCall(const char* name);
// A copy of the log.
std::vector<std::string> TLStandInLogCopy();
// Empties the log.
void TLStandInLogClear();

// Puts every stand-in's records back to their start and empties the log: the stand-ins of
// track editing, the waveform view, the shell, playback and recording, the analysis engine, the
// dialogs, the song topics not written yet and the platform's window layer. For tests; each
// owner's real code takes its reset out of it.
void TLResetStandInsForTests();
