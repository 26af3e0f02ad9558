// The application's start-up, from the engine's hooks to the rip poll task.
//
// `StartApplication` runs every step in this order (later steps read what earlier ones set):
//   1. `RegisterUserDefaults` (nothing to register here: the preferences are files);
//   2. the processor and memory figures, and the memory check for the analysis threads
//      (`TLCheckCoreMemory`, which may show "MGS_TLcoreramreq");
//   3. the application input mode (the MIDI-driver mode off);
//   4. (pending platform events: none exist before the main loop runs);
//   5. the folders: `File_InitFolderPaths`, `File_CreateSharedFolders` without wiping,
//      `File_CheckCrashMarker`;
//   6. the crash-recovery question "MGS_shutdwn" when the score backup "_BackupFile_" or the
//      project backup "BackupScore.qtl" exists: Yes recovers both at step 22, No deletes both now;
//   7. the modern interface font flag;
//   8. the sibling product's preferences as a read-only suite;
//   9. `LoadGeneralSettings`, `TLLoadGeneralSettings`;
//  10. the score font cache, the timed-event handler table (`Event_InitHandlers`);
//  11. `LoadGlobalSettings`, `TLLoadGlobalSettings`;
//  12. `ResetWindowHandles` (which ends by looking for the external notation application);
//  13. (the page images' placeholders: the score layer keeps no image blocks);
//  14. `AllocGlobalBuffers`;
//  15. the free space of the shared folder's volume (`Shell_CheckFreeSpace`): below 1 MiB the
//      process ends at once with "ER_discspqu", nothing saved; below 4 MiB "ER_discspcr" warns;
//  16. `CleanWorkFolders`, then the empty score counts as saved;
//  17. the core-count warning of the first start (`Shell_CheckLowCores`);
//  18. the program's own events: a finished rip's event opens it (the window hooks);
//  19. the event loop's 0.05 s idle timer (its callback does nothing);
//  20. `InitAudioEngine` with the recovery answer (the song is kept when recovering);
//  21. the rip list "RipList.riplist" read, the unfinished rips resumed;
//  22. when recovering: `RecoverProjectBackup`, then `RecoverScoreBackup`;
//  23. `SortRipList`;
//  24. the rip poll task.
// A fatal step shows its message, sets `FatalStartFlag` and start-up goes on to its end; the
// caller then ends the program instead of running it.
//
// Global records (start_up.cpp): `FatalStartFlag` and `ModernUIFontFlag`; the idle timer is
// idle_timer.h's. Main task only.
#pragma once

#include <cstdint>

#include "shell/shell_globals.h"

// Runs the start-up above. A second call while started (the idle timer installed) does nothing.
// Returns 0.
int StartApplication();

// Registers the application's default settings: nothing on this platform, whose settings are
// preference files with their defaults in the settings table (settings.h).
void RegisterUserDefaults();

// Empties the score layer's document and page records, names the document "!*Use*Default*!",
// prepares the score's page metrics, glyph names and font handles, and checks that the six
// instrument-name lists ("insttypetext", "instrtext" and their "D" and "I" variants) are in the
// message tables. The first missing list is fatal: "ER_memload", `FatalStartFlag` set, false.
bool AllocGlobalBuffers();

// The start-up's free-space rule for `freeBytes` on the shared folder's volume: below 1 MiB
// shows "ER_discspqu" and answers false (the program must end now); below 4 MiB shows the
// warning "ER_discspcr"; true otherwise.
bool Shell_CheckFreeSpace(uint32_t freeBytes);

// The first start's core-count warning: when `LowCoresWarningFlag` is set, clears it and, with
// fewer than 4 physical cores, shows the warning for the count through `ReportError`.
void Shell_CheckLowCores(int32_t physicalCores);

// Puts the start-up's flags back (the idle timer is removed by `Shell_RemoveLoopTimer`).
void ResetStartUpForTests();
