// The application shell's document: the song's document record (song/document_record.h: the
// project's path and names, the recent files, the saved-state flag, starting a new song) and the
// project's automatic backup, which the engine reaches through g_Hooks.autoSaveProject
// (project_backup.cpp, with the backup's recovery and deletion declared in shutdown.h).
//
// Global record: the time of the last backup, `g_ProjectBackupTime` (shell_globals.h). The
// automatic backup runs on the main task and on the file-open task as it finishes.
#pragma once

#include <cstdint>

#include "song/document_record.h"

// Saves the song as the backup "BackupScore.qtl" in the shared folder (`File_BackupScorePath`),
// quietly (a failed write keeps the previous backup). Unforced (`forced` 0) only once the setting
// "Auto save period" (minutes, at least 1) has passed since the last backup (`Time_Centiseconds`),
// and not while tracks play, input is busy (`TLIsInputBusy`) or a drag in the waveform view runs.
// Never when the current track has no analysis frames. Forced with at most 0x3FFFFF bytes free on
// the shared folder's volume, warns "ER_discspcr" first and saves anyway. Records the time.
void AutoSaveProject(int32_t forced);

// Sets the time of the last backup back to 0 (tests).
void ResetProjectAutoSave();
