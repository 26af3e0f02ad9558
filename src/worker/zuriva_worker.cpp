// The worker's job protocol: the step, the parent check and the start-up and shut-down of the
// worker's engine.
#include "worker/zuriva_worker.h"

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "analysis/analysis_globals.h"
#include "analysis/partials/partial_tracks.h"
#include "audio/audio_globals.h"
#include "audio/open_wave_file.h"
#include "platform/files/files.h"
#include "platform/files/folders.h"
#include "platform/tasks/idle_sleep.h"
#include "platform/text/text.h"
#include "platform/text/wide_format.h"
#include "song/instrument_models.h"
#include "song/instrument_store.h"
#include "song/note_selections.h"
#include "song/rip_queue_file.h"
#include "song/song_globals.h"
#include "song/time_base.h"
#include "worker/rip_run.h"
#include "worker/worker_globals.h"
#include "worker/zuriva_queue.h"
#include "worker/zuriva_text.h"

namespace {

int64_t CalendarSeconds() { return static_cast<int64_t>(std::time(nullptr)); }
bool ApplicationRunning() { return Zuriva_ApplicationRunning("/proc"); }

uint32_t g_powerHold = 0;
bool g_powerHeld = false;

ZurivaStatusCode ExitStep(TCHAR* buffer) {
  Zuriva_CopyText(buffer, kZurivaStepBufferUnits, kZurivaExitingText);
  ShutdownZuriva();
  return kZurivaStepExit;
}

// True when another job of the image names the same output (compared without case, as the
// application matches jobs to rips) and has been claimed or finished: that project is the other
// job's, and a second job for it would write over a finished or running rip.
bool OutputOwnedByAnother(int32_t job) {
  const TCHAR* output = g_ZurivaEntries[job].outputPath;
  for (int32_t i = 0; i < g_ZurivaEntryCount; ++i) {
    if (i != job && g_ZurivaEntries[i].status != kZurivaQueued &&
        Str_ICompare(g_ZurivaEntries[i].outputPath, output) == 0) {
      return true;
    }
  }
  return false;
}

// The first job at or above `from` that this worker may claim: queued, its input there and its
// output acceptable and no other job's. Queued jobs without their input are taken out of the
// image; jobs with an output the worker may not write are left untouched.
int32_t ClaimSearch() {
  for (int32_t i = 0; i < g_ZurivaEntryCount;) {
    const ZurivaEntry& entry = g_ZurivaEntries[i];
    if (entry.status != kZurivaQueued) {
      ++i;
    } else if (!File_Exists(entry.inputPath)) {
      TLRemoveZurivaEntry(i);
    } else if (!ZurivaOutputPathAccepted(entry.outputPath) || OutputOwnedByAnother(i)) {
      ++i;
    } else {
      return i;
    }
  }
  return -1;
}

}  // namespace

int64_t (*g_ZurivaCalendarSeconds)() = CalendarSeconds;
bool (*g_ZurivaParentRunning)() = ApplicationRunning;

bool Zuriva_ApplicationRunning(const char* procRoot) {
  DIR* proc = ::opendir(procRoot);
  if (proc == nullptr) return false;
  bool found = false;
  while (const dirent* entry = ::readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != 0 || pid <= 0) continue;
    const std::string link = std::string(procRoot) + "/" + entry->d_name + "/exe";
    char target[PATH_MAX];
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    if (length <= 0) continue;  // another user's process, a kernel thread or a zombie
    std::string path(target, static_cast<size_t>(length));
    constexpr const char kDeleted[] = " (deleted)";
    if (path.size() > sizeof kDeleted - 1 && path.ends_with(kDeleted))
      path.resize(path.size() - (sizeof kDeleted - 1));
    const size_t slash = path.rfind('/');
    if (path.substr(slash == std::string::npos ? 0 : slash + 1) == "melograver") {
      found = true;
      break;
    }
  }
  ::closedir(proc);
  return found;
}

bool Zuriva_Init() {
  File_InitFolderPaths();
  return InitZurivaEngine();
}

ZurivaStatusCode Zuriva_Step(TCHAR* buffer) { return RunZurivaStep(buffer); }

int Zuriva_StatusLength() { return kZurivaStepBufferUnits; }

bool InitZurivaEngine() {
  if (g_Zuriva.engineInitialised) return true;
  g_powerHeld = Sys_HoldIdleSleep("Veyra Zuriva", "Veyra Ripping", &g_powerHold);
  // A worker gives way to the user's own programs.
  setpriority(PRIO_PROCESS, 0, 1);
  SetZurivaStatus(u"Initializing ...", 0);
  TCHAR shared[kFolderPathUnits];
  File_SharedPath(shared, u"");
  const size_t length = Str_Length(shared);
  if (length > 1 && shared[length - 1] == u'/') shared[length - 1] = 0;
  if (!File_Exists(shared)) File_CreateFolder(shared);
  Sys_GetProcessorInfo();
  Sys_GetMemoryMB();
  TLBuildLevelTables();
  // The built-in models with the timbre data, then the instruments the application saved.
  TLInitInstruments(nullptr);
  TLLoadInstrumentsDat();
  InitNoteSelections();
  Mutex_Create(&g_Zuriva.ripHandOverLock);
  // The open task's finishing steps are the rip's last progress steps.
  TLSetOpenFinishingStep(ZurivaFinishingStep);
  SetZurivaStatus(u"Waiting", 0);
  g_Zuriva.engineInitialised = true;
  return true;
}

void ShutdownZuriva() {
  g_Zuriva.exiting = true;
  SetZurivaStatus(kZurivaExitingText, 0);
  Task_Sleep(100);
  if (!g_Zuriva.engineInitialised) return;
  if (g_powerHeld && Sys_ReleaseIdleSleep(g_powerHold)) g_powerHeld = false;
  TLFreeInstruments();
  g_Zuriva.engineInitialised = false;
}

ZurivaStatusCode RunZurivaStep(TCHAR* buffer) {
  // 1. The rip task's outcome.
  Mutex_Lock(&g_Zuriva.ripHandOverLock, kWaitForever);
  if (g_Zuriva.ripDone) {
    g_Zuriva.ripDone = false;
    const bool failed = g_Zuriva.ripFailed;
    Mutex_Unlock(&g_Zuriva.ripHandOverLock);
    FinishRip(failed);
  } else {
    Mutex_Unlock(&g_Zuriva.ripHandOverLock);
  }

  // 2. At most one queue read a second; the first one second after the first step.
  const int64_t now = Zuriva_Ticks();
  if (!g_Zuriva.lastTickSet) {
    g_Zuriva.lastTickSet = true;
    g_Zuriva.lastTick = now;
  }
  if (now - g_Zuriva.lastTick < kZurivaReadInterval || g_Zuriva.exiting) return GetZurivaStatus(buffer);
  g_Zuriva.lastTick = now;

  // 3. The queue.
  FILE* file = nullptr;
  if (!ReadZurivaQueue(&file) || file == nullptr) {
    if (g_Zuriva.ripRunning) return GetZurivaStatus(buffer);
    return ExitStep(buffer);
  }

  // 4. Once: the application must run and the heartbeat be 0 to 10 seconds old.
  if (!g_Zuriva.firstStepDone) {
    g_Zuriva.firstStepDone = true;
    const uint32_t age = static_cast<uint32_t>(g_ZurivaCalendarSeconds()) - g_Zuriva.heartbeat;
    if (!g_ZurivaParentRunning() || age >= kZurivaHeartbeatLimit) {
      TLCloseZurivaFiles(file);
      ShutdownZuriva();
      return GetZurivaStatus(buffer);
    }
  }

  // 5. While ripping: a finish-now request of the running job.
  if (g_Zuriva.ripRunning) {
    bool finishNow = false;
    if (!g_Zuriva.finishing) {
      const int32_t pid = static_cast<int32_t>(getpid());
      for (int32_t i = 0; i < g_ZurivaEntryCount && !finishNow; ++i) {
        const ZurivaEntry& entry = g_ZurivaEntries[i];
        finishNow =
            entry.status <= 99 && (entry.options & kZurivaOptionFinishNow) != 0 && entry.processId == pid;
      }
      if (finishNow) g_Zuriva.finishing = true;
    }
    TLCloseZurivaFiles(file);
    if (finishNow) ReportRipProgress(99);
    return GetZurivaStatus(buffer);
  }

  // 6. Idle with nothing queued.
  if (g_ZurivaEntryCount == 0) {
    TLCloseZurivaFiles(file);
    return ExitStep(buffer);
  }

  // 7. Jobs of workers that have died go back to the queue.
  bool changed = false;
  for (int32_t i = 0; i < g_ZurivaEntryCount; ++i) {
    const ZurivaEntry& entry = g_ZurivaEntries[i];
    if (entry.status > 99) continue;
    // A process id of 0 or below names no worker (kill would signal a whole group).
    if (entry.processId <= 0 || (::kill(entry.processId, 0) != 0 && errno != EPERM)) {
      TLSetZurivaEntryStatus(i, kZurivaQueued);
      changed = true;
    }
  }

  // 8-9. The claim search; nothing to claim ends the worker.
  const int32_t claim = ClaimSearch();
  if (claim < 0) {
    if (changed) {
      WriteZurivaQueue(file);
    } else {
      TLCloseZurivaFiles(file);
    }
    return ExitStep(buffer);
  }

  // 10. The claim.
  TLClaimZurivaEntry(claim, static_cast<int32_t>(getpid()));
  const ZurivaEntry& entry = g_ZurivaEntries[claim];
  Zuriva_CopyText(g_Zuriva.claimedInput, kZurivaPathUnits, entry.inputPath);
  Zuriva_CopyText(g_Zuriva.claimedOutput, kZurivaPathUnits, entry.outputPath);
  g_Zuriva.claimedOptions = entry.options;
  g_Zuriva.claimedRangeStart = entry.rangeStart;
  g_Zuriva.claimedRangeEnd = entry.rangeEnd;
  g_Zuriva.ripStartTick = now;
  WriteZurivaQueue(file);
  g_ZurivaJobSettings =
      ZurivaSettingsForJob(g_Zuriva.claimedOptions, g_Zuriva.claimedRangeStart, g_Zuriva.claimedRangeEnd);
  ZurivaApplyJobOptions(g_ZurivaJobSettings);
  if (!ZurivaStartRip()) {
    // Audio the engine refuses would be claimed by every new worker for ever: it leaves the
    // queue, reported.
    TCHAR name[kFolderPathUnits];
    Zuriva_LeafName(g_Zuriva.claimedInput, name);
    ReportZurivaAlert("ER_ZurivaAudioRefused", name);
    RemoveRipEntry();
    SetZurivaStatus(u"Waiting", 0);
  }
  return GetZurivaStatus(buffer);
}

void Zuriva_ResetForTests() {
  ZurivaWaitForRipTask(60000);
  g_Zuriva.heartbeat = 0;
  g_Zuriva.headerWord = 0;
  g_Zuriva.exiting = false;
  g_Zuriva.engineInitialised = false;
  g_Zuriva.firstStepDone = false;
  g_Zuriva.lastTickSet = false;
  g_Zuriva.lastTick = 0;
  g_Zuriva.ripRunning = false;
  g_Zuriva.finishing = false;
  g_Zuriva.abort = false;
  g_Zuriva.ripDone = false;
  g_Zuriva.ripFailed = false;
  g_Zuriva.claimedInput[0] = 0;
  g_Zuriva.claimedOutput[0] = 0;
  g_Zuriva.claimedOptions = 0;
  g_Zuriva.ripStartTick = 0;
  g_ZurivaCalendarSeconds = CalendarSeconds;
  g_ZurivaParentRunning = ApplicationRunning;
  g_ZurivaJobSettings = ZurivaJobSettings{};
  // The engine starts with the application's note template.
  const ZurivaJobSettings application = ZurivaSettingsForJob(kZurivaOptionFromApp, -1.0f, -1.0f);
  TLSetComponentCounts(application.componentCountA, application.componentCountB);
  SetZurivaStatus(u"", 0);
}
