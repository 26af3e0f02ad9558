// Ripping jobs: the application's side of the ripping queue.
#include "song/ripping_jobs.h"

#include <cstring>

#include "platform/wide_format.h"
#include "song/rip_list.h"
#include "song/rip_queue_file.h"

namespace {

// Removes the first entry whose output path is `output`; true when one was.
bool RemoveEntryFor(const TCHAR* output) {
  for (int32_t i = 0; i < g_ZurivaEntryCount; ++i) {
    if (Str_ICompare(g_ZurivaEntries[i].outputPath, output) != 0) continue;
    std::memmove(g_ZurivaEntries + i, g_ZurivaEntries + i + 1,
                 sizeof(ZurivaEntry) * static_cast<size_t>(g_ZurivaEntryCount - i - 1));
    --g_ZurivaEntryCount;
    TLResizeZurivaEntries();
    return true;
  }
  return false;
}

}  // namespace

bool TLRemoveRipJobs(int32_t rip) {
  Mutex_Lock(&g_TLRipListLock, kWaitForever);
  if (rip >= 0 && rip < g_TLRipCount && TLIsRipFinished(g_TLRips[rip].state)) {
    Mutex_Unlock(&g_TLRipListLock);
    return false;
  }
  FILE* file = nullptr;
  if (!TLReadZurivaFiles(&file)) {
    Mutex_Unlock(&g_TLRipListLock);
    return false;
  }
  bool removed = false;
  for (int32_t i = 0; i < g_TLRipCount; ++i) {
    if (rip >= 0 && i != rip) continue;
    removed = RemoveEntryFor(g_TLRips[i].projectPath) || removed;
  }
  if (removed) {
    TLWriteZurivaFiles(file);
  } else {
    TLCloseZurivaFiles(file);
  }
  Mutex_Unlock(&g_TLRipListLock);
  return true;
}
