// The song's document record: the project's path and names, the recent files, the saved-state
// flag and the autosave setting (the song's reset that empties it: song_clear.h). Song, audio,
// scorebuild and the shell read it, so it lives here, in the lowest of them; the shell shows it.
//
// Global record (document_record.cpp, declared in song_globals.h): the g_TL... names and `AutoSaveFlag`;
// `TLResetDocumentRecordForTests` puts them back to their start. Main task only.
#pragma once

#include <cstdint>

#include "platform/files/folders.h"
#include "platform/text/tchar.h"

// Puts `path` (cut to kTLRecentFileUnits - 1 units) at the top of g_TLRecentFiles, taking out the
// entry that names the same file (`Str_ICompare`); with five entries the oldest falls off. Null or
// empty: nothing.
void AddRecentFile(const TCHAR* path);
// Empties the project's path, its name and the further document names.
void TLEmptyDocumentNames();
// Sets g_TLProjectSaved to `state` (0: an edit of `track`, -1 the whole song, left unsaved) and
// refreshes the waveview's title; nothing for a track other than the current one, and no edit is
// marked (state 0) while a live input mode (MIDI driver, plug-in) is on.
void SetProjectModified(uint8_t state, int32_t track);

void TLResetDocumentRecordForTests();
