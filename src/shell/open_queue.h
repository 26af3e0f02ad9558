// The queue of documents to open (its record: song/open_queue_record.h): every open request (the
// command line, the open panel, dropped files) appends its paths here, and the opening takes the
// audio files out for ripping before it opens the rest in order.
//
// The queue itself (`OpenQueue`, `MultipleFilesQueuedFlag`) is the shell's record, declared in
// shell_globals.h. The shell's document opening is not built yet: src/shell/shell_stand_ins.cpp
// defines the functions below until it is (its `OpenFileQueue` hands the audio files to the
// ripping queue and opens each other file as the command line does).
#pragma once

#include <cstdint>

#include "platform/tchar.h"
#include "song/open_queue_record.h"

// Appends a path of a kind the program opens (platform/openable_files.h) and sets *queued; sets
// *full once the queue holds its 400 paths (a path that no longer fits is not queued). A file of
// another kind is not queued and "ER_TLnotopenable" names it; a path longer than 1,023 units is
// not queued and "ER_TLpathtoolong" names it with the limit.
void QueueFileToOpen(const TCHAR* path, bool* queued, bool* full);
// Sorts the queue by name (letter case ignored), hands its audio files to the ripping queue
// (`TLQueueFilesForRipping`), opens every other path in that order and empties the queue.
void OpenFileQueue();
