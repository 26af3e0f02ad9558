// Whether the song's audio may be discarded: the waveform window's question before the song is
// cleared or the program ends.
//
// Global records: none of its own; reads the recording and opening flags and the project's saved
// flag (song_globals.h) and sets the saved flag. Main task only (off it the answer is a refusal).
#pragma once

// True when the audio of the song may be discarded. Refuses while a wave or MIDI recording runs
// ("ER_TLcapturing") or a file is being opened ("ER_TLopening"). With unsaved changes asks
// "MGS_TLunsavedwave" (Yes/No/Cancel): Yes saves the project (to its file when it has one, else
// through the save panel) and agrees only when the save succeeded; No agrees and counts the
// project as saved; Cancel refuses.
bool ConfirmDiscardUnsavedWave();
