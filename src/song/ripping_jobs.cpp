// Ripping jobs: the application's side of the ripping queue.
#include "song/ripping_jobs.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "platform/files/folders.h"
#include "platform/messages/messages.h"
#include "platform/platform_globals.h"
#include "platform/system/worker_launch.h"
#include "platform/tasks/main_queue.h"
#include "platform/tasks/tasks.h"
#include "platform/text/text.h"
#include "platform/text/wide_format.h"
#include "platform/windows/windows.h"
#include "song/project_file.h"
#include "song/rip_list.h"
#include "song/rip_queue_file.h"
#include "song/song_globals.h"

bool g_TLParallelRipping = false;
bool g_TLReduceThreads = false;

namespace {

std::string g_zurivaProgramForTests;
std::atomic<int32_t> g_pendingOpenRip{-1};
// The poll task's stop request and whether it runs, under their own lock: the program stops the
// task before it ends, so that no pass runs while the records it reads go away.
std::mutex g_pollTaskMutex;
std::condition_variable g_pollTaskWake;
bool g_pollTaskStopRequested = false;
bool g_pollTaskRunning = false;
int64_t g_lastPollCentiseconds = 0;
bool g_pollTimeTaken = false;
TaskHandle g_ripPollTask{};

constexpr int32_t kPollPeriodCentiseconds = 100;
constexpr uint32_t kPollTaskSleepMs = 500;

int32_t CountUnfinishedEntries() {
  int32_t unfinished = 0;
  for (int32_t i = 0; i < g_ZurivaEntryCount; ++i) unfinished += g_ZurivaEntries[i].status != kZurivaFinished;
  return unfinished;
}

std::string ZurivaProgram() {
  if (!g_zurivaProgramForTests.empty()) return g_zurivaProgramForTests;
  TCHAR path[kFolderPathUnits];
  File_AppPath(path, u"veyra-zuriva");
  return Str_Utf16ToUtf8(path);
}

// Reports of lost jobs posted to the main task and not shown yet: a wait for the rips to settle
// also waits for them.
std::atomic<int32_t> g_lostReportsPending{0};

// Unlocks the rip list and, when `report`, tells the user on the main task that jobs of the queue
// were lost. The report is counted before the unlock, so that whoever sees the lost rip also sees
// its report coming. The poll calls it at most once a pass, and never waits for the main task
// (which may be waiting for the poll to stop).
void UnlockRipListAndReport(bool report) {
  if (report) g_lostReportsPending.fetch_add(1);
  TLUnlockRipList();
  if (!report) return;
  MainQueue_Post([] {
    Msg_Report(0, "ER_TLripqueuelost");
    g_lostReportsPending.fetch_sub(1);
  });
}

}  // namespace

void TLSetZurivaProgramForTests(const char* path) { g_zurivaProgramForTests = path != nullptr ? path : ""; }

bool TLLaunchZuriva() { return Proc_LaunchWorker(ZurivaProgram()); }

int32_t TLCountZurivas() { return Proc_CountWorkers(ZurivaProgram()); }

void TLTerminateZurivas() { Proc_TerminateWorkers(ZurivaProgram()); }

bool TLStartZurivas(int32_t unfinished) {
  const int32_t logical = g_SysLogicalCores;
  // No job wants no worker: a worker started on an empty queue would only find nothing and end.
  int32_t wanted = unfinished > 0 ? 1 : 0;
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

void SetParallelRipping(bool parallel) { g_TLParallelRipping = parallel; }

bool TLResumeRipping() {
  FILE* file = nullptr;
  if (!TLReadZurivaFiles(&file)) return false;
  bool parallel = false;
  for (int32_t i = 0; i < g_ZurivaEntryCount; ++i) {
    const ZurivaEntry& entry = g_ZurivaEntries[i];
    parallel = parallel || (entry.status != kZurivaFinished && (entry.options & kZurivaOptionParallel) != 0);
  }
  g_TLParallelRipping = parallel;
  const int32_t unfinished = CountUnfinishedEntries();
  // A fresh heartbeat before any worker starts: workers refuse a queue more than 10 s old.
  if (!TLWriteZurivaFiles(file)) return false;
  return TLStartZurivas(unfinished);
}

int32_t TLCancelRip(int32_t rip, bool ask) {
  TLLockRipList();
  if (rip >= 0 && rip < g_TLRipCount && TLIsRipFinished(g_TLRips[rip].state)) {
    const int32_t state = g_TLRips[rip].state;
    TLUnlockRipList();
    return state;
  }
  TLUnlockRipList();
  if (ask && Msg_ReportError(u"This will cancel Ripping of this track.\n\nDo you want to proceed?", 0) == 2) {
    return 2;
  }
  TLRemoveRip(rip, true);
  return 1;
}

bool TLCancelAllRipping() {
  if (TLCountZurivas() > 0 &&
      Msg_ReportError(u"This will cancel all Ripping.\n\nDo you want to proceed?", 0) == 2) {
    return false;
  }
  TLLockRipList();
  for (int32_t i = 0; i < g_TLRipCount;) {
    if (TLIsRipFinished(g_TLRips[i].state)) {
      ++i;
    } else {
      TLRemoveRip(i, true);
    }
  }
  TLUnlockRipList();
  TLTerminateZurivas();
  return true;
}

bool TLPollZurivaFiles() {
  const int64_t now = Time_Centiseconds();
  if (g_pollTimeTaken) {
    // The centisecond clock runs in 31 bits: a reading below the last one has wrapped.
    const int64_t elapsed =
        (now < g_lastPollCentiseconds ? now + (int64_t{1} << 31) : now) - g_lastPollCentiseconds;
    if (elapsed < kPollPeriodCentiseconds) return false;
  }
  g_pollTimeTaken = true;
  g_lastPollCentiseconds = now;
  // A damage found by any read since the last pass (queueing's included) is told even when no
  // rip runs any more.
  bool report = g_TLZurivaDamageCount.exchange(0) > 0;

  // Both rip-list locks, outer first: the pass removes rips, and removal takes the outer lock,
  // which must never be taken after the rip-list lock.
  TLLockRipList();
  bool running = false;
  for (int32_t i = 0; i < g_TLRipCount && !running; ++i) {
    running = g_TLRips[i].state != kTLRipUnread && g_TLRips[i].state != kTLRipLost;
  }
  if (!running) {
    UnlockRipListAndReport(report);
    return false;
  }
  FILE* file = nullptr;
  if (!TLReadZurivaFiles(&file)) {
    UnlockRipListAndReport(report);
    return false;
  }
  report = g_TLZurivaDamageCount.exchange(0) > 0 || report;
  bool changed = false;
  int32_t finished = -1;
  for (int32_t i = 0; i < g_TLRipCount;) {
    TLRip& rip = g_TLRips[i];
    if (TLIsRipFinished(rip.state) || rip.state == kTLRipLost) {
      ++i;
      continue;
    }
    const int32_t entry = TLFindZurivaEntryFor(rip.projectPath);
    if (entry < 0) {
      // Its job has gone without finishing (a damaged queue, a failed rip): the rip stays, marked
      // as not ripped, so that its file can be queued again, and the loss is told.
      rip.state = kTLRipLost;
      report = true;
      changed = true;
      ++i;
      continue;
    }
    rip.state = g_ZurivaEntries[entry].status;
    if (TLIsRipFinished(rip.state)) {
      TLRemoveZurivaEntry(entry);
      if (File_Exists(rip.projectPath)) TLLoadRipInfo(i);
      if (finished < 0) finished = i;
      changed = true;
    }
    ++i;
  }
  if (finished >= 0) TLPostOpenRipEvent(SortRipList(0, finished));
  const int32_t unfinished = CountUnfinishedEntries();
  const bool written = TLWriteZurivaFiles(file);
  if (changed) TLSaveRipList(nullptr, false);
  UnlockRipListAndReport(report);
  // A worker that died (killed, crashed) is replaced while jobs remain, after the fresh heartbeat
  // that a new worker requires; its claimed job goes back to the queue in the new worker.
  if (written) TLStartZurivas(unfinished);
  return true;
}

int TLRipPollTask(void*) {
  std::unique_lock<std::mutex> hold(g_pollTaskMutex);
  while (!g_pollTaskStopRequested) {
    hold.unlock();
    // A worker that has ended is collected at once: as a zombie it would still answer
    // kill(pid, 0) and keep its job claimed.
    Proc_ReapWorkers();
    TLPollZurivaFiles();
    Window_Invalidate(g_ViewPagesWindow);
    hold.lock();
    g_pollTaskWake.wait_for(hold, std::chrono::milliseconds(kPollTaskSleepMs),
                            [] { return g_pollTaskStopRequested; });
  }
  g_pollTaskRunning = false;
  g_pollTaskWake.notify_all();
  return 0;
}

void TLStartRipPollTask() {
  std::lock_guard<std::mutex> hold(g_pollTaskMutex);
  if (g_pollTaskRunning) return;
  g_pollTaskStopRequested = false;
  g_pollTaskRunning =
      Task_Create(&g_ripPollTask, TLRipPollTask, nullptr, nullptr, false, kTaskWeightNormal) == 0;
}

void TLStopRipPollTask() {
  std::unique_lock<std::mutex> hold(g_pollTaskMutex);
  g_pollTaskStopRequested = true;
  g_pollTaskWake.notify_all();
  g_pollTaskWake.wait(hold, [] { return !g_pollTaskRunning; });
}

bool TLRipPollTaskRunning() {
  std::lock_guard<std::mutex> hold(g_pollTaskMutex);
  return g_pollTaskRunning;
}

void TLPostOpenRipEvent(int32_t rip) {
  g_pendingOpenRip.store(rip);
  MainQueue_Post([] { TLOpenPendingRip(); });
}

void TLOpenPendingRip() {
  TLLockRipList();
  const int32_t rip = g_pendingOpenRip.load();
  if (rip >= 0 && rip < g_TLRipCount) {
    if (g_TLTrackCount == 0) TLOpenProject(g_TLRips[rip].projectPath, false, false, false, -1);
    g_pendingOpenRip.store(-1);
  }
  TLUnlockRipList();
}

bool TLRipsSettled() {
  TLLockRipList();
  // The poll marks a rip finished and posts its opening under the rip-list lock.
  bool settled = g_pendingOpenRip.load() < 0 && g_lostReportsPending.load() == 0;
  for (int32_t i = 0; i < g_TLRipCount && settled; ++i) {
    settled = TLIsRipFinished(g_TLRips[i].state) || g_TLRips[i].state == kTLRipLost;
  }
  TLUnlockRipList();
  return settled;
}

bool TLRipsLost() {
  TLLockRipList();
  bool lost = false;
  for (int32_t i = 0; i < g_TLRipCount && !lost; ++i) lost = g_TLRips[i].state == kTLRipLost;
  TLUnlockRipList();
  return lost;
}

void TLResetRippingJobsForTests() {
  g_pollTimeTaken = false;
  g_pendingOpenRip.store(-1);
  g_lostReportsPending.store(0);
  g_TLParallelRipping = false;
  g_TLReduceThreads = false;
}

bool TLIsQueuedForRipping(const TCHAR* path, bool byName) {
  TCHAR wanted[kSplitBaseUnits] = {};
  if (byName) {
    // The base name with up to two extensions removed ("song.mp3.wav" is "song").
    TCHAR once[kSplitBaseUnits];
    Str_SplitPath(path, nullptr, nullptr, once, nullptr);
    Str_SplitPath(once, nullptr, nullptr, wanted, nullptr);
  }
  for (int32_t i = 0; i < g_ZurivaEntryCount; ++i) {
    const ZurivaEntry& entry = g_ZurivaEntries[i];
    if (entry.status == kZurivaFinished) continue;
    if (Str_ICompare(entry.inputPath, path) == 0) return true;
    if (byName) {
      TCHAR base[kSplitBaseUnits];
      Str_SplitPath(entry.inputPath, nullptr, nullptr, base, nullptr);
      if (Str_ICompare(base, wanted) == 0) return true;
    }
  }
  return false;
}

void TLPurgeRipWaves() {
  TCHAR folder[kFolderPathUnits];
  File_RipWavesPath(folder, nullptr);
  std::vector<std::u16string> unused;
  FolderIterator listing = nullptr;
  TCHAR name[kFolderPathUnits];
  bool isFolder = false;
  while (File_NextFolderEntry(folder, &listing, name, &isFolder)) {
    if (isFolder || name[0] == u'.') continue;
    TCHAR path[kFolderPathUnits];
    File_RipWavesPath(path, name);
    if (!TLIsQueuedForRipping(path, false)) unused.emplace_back(path);
  }
  for (const std::u16string& path : unused) File_Delete(path.c_str());
}
