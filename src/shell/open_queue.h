// The shell's queue of files to open: documents dropped on a window or handed over by the
// desktop are queued, then opened in order.
//
// The queue's real code is not built yet: src/shell/shell_stand_ins.cpp defines these until it
// is (the stand-in opens each queued file as the command line does and leaves out ripping).
#pragma once

#include <cstdint>

#include "platform/tchar.h"

inline constexpr int kOpenFileQueueEntries = 400;
inline constexpr int kOpenFileQueueUnits = 1024;

struct OpenFileQueueRecord {
  TCHAR paths[kOpenFileQueueEntries][kOpenFileQueueUnits] = {};
  TCHAR types[kOpenFileQueueEntries][kOpenFileQueueUnits] = {};
  std::int32_t count = 0;
  bool severalFiles = false;  // more than one file was queued at once
};
extern OpenFileQueueRecord g_OpenFileQueue;

// Appends a path whose extension is ".wav", ".qtl", ".mid", ".opt", ".aif", ".aiff" or ".mp3"
// (letter case ignored) and sets *queued; sets *full once the queue holds its 400 paths (a path
// that no longer fits is not queued). Paths of 1024 units or more and other files are ignored.
void QueueFileToOpen(const TCHAR* path, bool* queued, bool* full);
// Opens every queued path in order of name and empties the queue.
void OpenFileQueue();
