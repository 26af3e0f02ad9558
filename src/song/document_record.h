// The song's document record: the project's path and names, the recent files, the saved-state
// flag and the autosave setting, with the operations that start a new song. Song, audio,
// scorebuild and the shell read it, so it lives here, in the lowest of them; the shell shows it.
//
// Global record (document_record.cpp, declared in song_globals.h): the g_TL... names and `AutoSaveFlag`;
// `TLResetDocumentRecordForTests` puts them back to their start. Main task only.
#pragma once

#include <cstdint>

#include "platform/folders.h"
#include "platform/tchar.h"

// Puts `path` (cut to kTLRecentFileUnits - 1 units) at the top of g_TLRecentFiles. Null: nothing.
void AddRecentFile(const TCHAR* path);
// Clears every track (the score kept when `keepScore` is nonzero); no track is current after.
void ClearSong(uint8_t keepScore, uint8_t all, int32_t unused, int32_t track);
// Clears every track as ClearSong does; 1 (the user never cancels here).
int32_t StartNewSong(int32_t unused, uint8_t keepScore);
// Sets g_TLProjectSaved to `state` (0: an edit of `track`, -1 the whole song, left unsaved).
void SetProjectModified(uint8_t state, int32_t track);

void TLResetDocumentRecordForTests();
