// The application's end: the quit question, the shutdown sequence and the project's backup
// (the backup's functions are defined with the automatic backup in project_backup.cpp).
//
// Global records: none of their own. Main task only.
#pragma once

// The quit question: false (the user cancelled, nothing changed) when the score window exists
// and `DiscardScore` refuses, or the waveform window exists and `ConfirmDiscardUnsavedWave`
// refuses; otherwise true, the program may end.
bool Shell_ShouldTerminate();

// The shutdown sequence, run once when the main window has closed, in this order:
// `ShutdownApplication`; the settings written (`Shell_SaveSettings`); "GlobalPreferences" in the
// shared folder deleted; `ShutdownAudioEngine`; the null-event timer stopped and the loop timer
// removed. A normal end leaves neither "BackupScore.qtl" nor "_BackupFile_" behind.
void Shell_Shutdown();

// The score's work folders cleaned (`CleanWorkFolders`) and its backup deleted
// (`DeleteScoreBackup`).
void ShutdownApplication();

// The rip poll task stopped, the rip list saved to its default file, the song cleared keeping
// nothing (its working files deleted), the open's buffers and the analysis sine table freed, the
// instrument models freed and the instrument store written to "Instruments.dat", the project
// backup deleted.
void ShutdownAudioEngine();

// For tools and tests that start the engine without the shell's windows: stops the rip poll
// task, removes the loop timer and stops the null-event timer, frees the instrument models and
// writes the instrument store to "Instruments.dat"; the folders, the crash marker, the rip list,
// the song and running workers stay.
void StopApplication();

// Opens the project backup "BackupScore.qtl" after a crash, when it exists, as the project named
// "Backup", counted as not saved so that quitting asks about it. Nothing when it is missing; a
// backup that cannot be read is reported by the project reader.
void RecoverProjectBackup();
// Deletes the project backup "BackupScore.qtl" when it exists.
void DeleteProjectBackup();
