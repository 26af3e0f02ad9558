// The queue of documents to open, as a record: every open request (the command line, the open
// panel, dropped files) appends its paths here (the shell's shell/open_queue.h), and the ripping
// queue (`TLQueueFilesForRipping`) takes the audio files out before the shell opens the rest in
// order. The record lives here, beside the lowest of its readers.
//
// Global record (open_queue_record.cpp, declared in song_globals.h): `OpenQueue`, `MultipleFilesQueuedFlag`;
// main thread. `TLResetOpenQueueRecordForTests` (the song's reset) empties them.
#pragma once

#include <cstdint>

#include "platform/text/tchar.h"

inline constexpr int kOpenQueueCapacity = 400;
inline constexpr int kOpenQueuePathUnits = 1024;

// Entry 0 is the next file to open. Each path has a type text: the extension it was queued
// with, or empty.
struct OpenQueueRecord {
  int32_t count;
  TCHAR paths[kOpenQueueCapacity][kOpenQueuePathUnits];
  TCHAR types[kOpenQueueCapacity][kOpenQueuePathUnits];
};

// Removes queued file `index` (inside the count) with its type text; later files move down.
void TLRemoveQueuedFile(int32_t index);

// The extension that a file's first bytes show: ".tif", ".jpg" or ".pdf" into `extension`
// (at least 5 units); empty for anything else and for a file that does not open.
void SniffFileExtension(const TCHAR* path, TCHAR* extension);

// The queue's own operations (emptying it and the several-files flag: song_state.h). Appends a
// path with its type text; the caller has checked that the queue has room.
void AppendToOpenQueue(const TCHAR* path, const TCHAR* type);
// Sorts the queue into ascending `Str_ICompare` order of the paths by repeated passes of
// neighbour swaps: equal names keep the order they were queued in.
void SortOpenQueueByName();
// Takes entry 0 out, the later entries moving up one.
void RemoveFirstOpenQueueEntry();

// Empties the queue and clears `MultipleFilesQueuedFlag` (tests).
void TLResetOpenQueueRecordForTests();
