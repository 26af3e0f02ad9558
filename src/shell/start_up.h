// The application's start-up.
//
// Start-up, in this order: the engine's hooks (`Shell_InstallEngineHooks`), the null-event table
// (`Event_InitHandlers`, before any timed handler is registered), the event loop's repeating 0.05 s
// timer (its callback does nothing), the processor count (`Sys_GetProcessorInfo`, which the
// analysis sections follow), then the folders: the roots (`File_InitFolderPaths`), the folder tree
// (`File_CreateSharedFolders` without wiping) and the crash marker (`File_CheckCrashMarker`); the
// instrument models with the timbre data of "idat" and the instrument store (`TLInitInstruments`,
// `TLBuildInstrumentStore`); then ripping: the rip list is read (`TLLoadRipList`), the workers are
// started again for the jobs left unfinished (`TLResumeRipping`) and the rip poll task starts
// (`TLStartRipPollTask`).
//
// Global records: the loop timer (start_up.cpp), owned from `StartApplication` to the shutdown
// (`Shell_RemoveLoopTimer`). Main task only.
#pragma once

// Fills the engine's table of upward calls (g_EngineHooks, platform/engine_hooks.h) with the
// shell's busy pointer, progress bar and autosave and the waveform view's functions.
void Shell_InstallEngineHooks();

// Runs the start-up above. A second call while started does nothing.
void StartApplication();

// Removes the event loop's timer that `StartApplication` installed.
void Shell_RemoveLoopTimer();
