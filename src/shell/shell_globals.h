// The shell's process-wide records that the engine reads, declared together (defined in
// shell_globals.cpp, which the worker links too: the code it shares with the application reads
// them), and the shell's one reset for tests. The window slots are declared in
// platform/window_table.h.
#pragma once

#include <cstdint>

struct OpenQueueRecord;  // open_queue.h

// Settings of the application shell that the engine reads: the MIDI driver mode, whether every
// track gets the same instrument, and the save panel's track choice (0 the current track, 1 the
// selected tracks, 2 all tracks).
extern uint8_t g_TLMidiDriverMode;
extern uint8_t g_TLSameInstrumentAllTracks;
extern int32_t g_TLSaveTrackChoice;

// The queue of documents to open (open_queue.h), and whether a request queued more than one file
// (cleared by the ripping front end when at most one file is left).
extern OpenQueueRecord OpenQueue;
extern uint8_t MultipleFilesQueuedFlag;

// Puts every mutable global of the shell subsystem back to its start (the window slots, the settings, the
// queue of documents to open and the shell's stand-ins), by the subsystem's per-file resets (shell_reset.cpp,
// kept apart so that the topic headers it includes never reach back to this header). Main thread, nothing of
// the subsystem running.
void ResetShellGlobals();
