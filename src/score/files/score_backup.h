// The score's backup: the whole score in the "Backup" form of the score file, written
// periodically and before page changes while a backup is pending, to "_BackupFile_" in the
// shared working folder; read back as the current score after an unclean stop.
//
// Global records (score_globals.h): the autosave period, the last backup time, the drag flag and
// the backup-pending flag. `ResetScoreBackupForTests` puts the start-up values back.
#pragma once

#include <cstdint>

// Writes the backup when due: forced, whenever the score has a page; otherwise once the period
// has passed since the last backup. With the pending flag set and not `skipPageData`, the
// current page's data file is written first. True when a backup was written.
bool AutoSaveScore(bool force, bool skipPageData);
// Reads the backup as the current score (named "Backup", marked modified). False when there is
// no backup or it could not be read (the open score then stays).
bool RecoverScoreBackup();
// Deletes the backup file when it exists.
void DeleteScoreBackup();
// At start-up after an unclean stop (the crash marker was found) with a backup present: asks
// "MGS_shutdwn"; Yes recovers the backup, No deletes it. True when a score was recovered.
bool OfferScoreBackupRecovery();

// Shows the text of `key` formatted with the arguments as a Yes/No question; 1 for Yes, else 2
// (2 at once off the main task).
int AskQuestionByKey(const char* key, ...);

void ResetScoreBackupForTests();
