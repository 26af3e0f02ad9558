// The shell's process-wide records (shell_globals.h) with their start values. Built into both
// programs: the rip queueing, the input session and the MIDI export that the worker shares read
// them.
#include "shell/shell_globals.h"

#include "shell/open_queue.h"

uint8_t g_TLMidiDriverMode = 0;
uint8_t g_TLSameInstrumentAllTracks = 1;
int32_t g_TLSaveTrackChoice = 0;
OpenQueueRecord OpenQueue = {};
uint8_t MultipleFilesQueuedFlag = 0;
