// The application's end: the quit question, the shutdown sequence and the project's backup
// (the backup's functions are defined with the automatic backup in project_backup.cpp).
//
// Global records: none of their own. Main task only.
#pragma once

// The quit question: whether the program may end now (false: the user cancelled).
bool Shell_ShouldTerminate();

// The shutdown sequence, run once when the main window has closed: settings written, the
// song cleared, the engine's buffers and tasks stopped.
void Shell_Shutdown();

// Stops the rip poll task, removes the loop timer and stops the null-event timer, frees the
// instrument models and writes the instrument store to "Instruments.dat"; the folders, the crash
// marker, the rip list and running workers stay.
void StopApplication();

// Opens the project backup "BackupScore.qtl" after a crash, when it exists, as the project named
// "Backup", counted as not saved so that quitting asks about it. Nothing when it is missing; a
// backup that cannot be read is reported by the project reader.
void RecoverProjectBackup();
// Deletes the project backup "BackupScore.qtl" when it exists.
void DeleteProjectBackup();
