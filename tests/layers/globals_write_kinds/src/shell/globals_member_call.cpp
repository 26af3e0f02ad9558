// The shell empties a rhythm record by calling its container's member function.
#include "rhythm/rhythm_globals.h"

void ProbeShellDropsDiagnostics() { g_RhythmDiagnostics.clear(); }
