// The shell changes a song record by assignment through a subscript and a member.
#include "song/song_globals.h"

void ProbeShellWritesSong() { g_TLInstruments[g_TLCurrentTrack].size += 2; }
