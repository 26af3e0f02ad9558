// The song's twelve name texts (`TLSongNames`: the project name and the eleven further document
// names of song_globals.h): the name the waveform view's title shows and the default names offered
// when the project is saved or exported. A MIDI import, a recording and a new song's first track
// name the song. Main task.
#pragma once

#include "platform/text/tchar.h"

// All twelve become `name` (cut to kFolderPathUnits - 1 units).
void TLSetSongNames(const TCHAR* name);
