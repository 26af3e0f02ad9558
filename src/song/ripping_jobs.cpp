// Ripping jobs: the application's side of the ripping queue.
#include "song/ripping_jobs.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "host/worker_processes.h"
#include "platform/folders.h"
#include "platform/tasks.h"
#include "platform/text.h"
#include "platform/wide_format.h"
#include "song/rip_list.h"
#include "song/rip_queue_file.h"

bool g_TLParallelRipping = false;
bool g_TLReduceThreads = false;

namespace {

std::string g_zurivaProgramForTests;

std::string ZurivaProgram() {
  if (!g_zurivaProgramForTests.empty()) return g_zurivaProgramForTests;
  TCHAR path[kFolderPathUnits];
  File_AppPath(path, u"veyra-zuriva");
  return Str_Utf16ToUtf8(path);
}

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

void TLSetZurivaProgramForTests(const char* path) { g_zurivaProgramForTests = path != nullptr ? path : ""; }

bool TLLaunchZuriva() { return host::LaunchWorker(ZurivaProgram()) > 0; }

int32_t TLCountZurivas() { return host::CountWorkers(ZurivaProgram()); }

void TLTerminateZurivas() { host::TerminateWorkers(ZurivaProgram()); }

bool TLStartZurivas(int32_t unfinished) {
  const int32_t logical = g_SysLogicalCores;
  int32_t wanted = 1;
  if (g_TLParallelRipping) {
    wanted = std::min(unfinished, std::max(1, std::min(logical >> 1, logical - 1)));
  }
  const int32_t running = TLCountZurivas();
  if (running >= wanted) return true;
  for (int32_t i = running; i < wanted; ++i) {
    if (!TLLaunchZuriva()) return false;
  }
  return true;
}

int32_t TLGetWorkerCount(int32_t flag) {
  const int32_t logical = g_SysLogicalCores;
  const int32_t physical = std::max(1, g_SysPhysicalCores);
  const int32_t ratio = logical / physical;
  int32_t base = logical;
  if (flag == 1) base = static_cast<int32_t>(static_cast<float>(physical) * (ratio <= 1 ? 1.5f : 1.2f));
  if (g_TLParallelRipping) return std::min(base, 2);
  if (!g_TLReduceThreads) return base;
  const int32_t reduced = ratio >= 2 ? (physical < 5 ? physical - 1 : physical - 2) : physical - 2;
  return std::max(reduced, 2);
}

int32_t TLEstimateRipSeconds(int32_t code, int32_t monoChoice) {
  const bool mono = monoChoice == 1;
  int32_t factor = 0;
  if (code == 0xFF02) {
    factor = mono ? 462 : 594;
  } else if (code == 0xFF01) {
    factor = mono ? 506 : 682;
  } else if (code == 0xFF00) {
    factor = mono ? 396 : 550;
  } else if (code >= 9) {
    factor = mono ? 968 : 1276;
  } else if (code >= 2) {
    factor = mono ? 440 : 572;
  } else if (code == 1) {
    factor = mono ? 198 : 286;
  } else {
    factor = mono ? 66 : 88;
  }
  const int32_t threads = std::max(1, TLGetWorkerCount(1));
  const int32_t megahertz = std::max(1, g_SysProcessorMHz);
  const float seconds =
      static_cast<float>(factor) / static_cast<float>(threads) * 3000.0f / static_cast<float>(megahertz) +
      0.5f;
  return std::max(1, static_cast<int32_t>(seconds));
}
