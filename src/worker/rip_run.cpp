// The rip run: the claimed job's settings, the start of its analysis, the rip task that follows
// it, the progress texts and the save of the result.
#include "worker/rip_run.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <string>

#include "analysis/analysis_globals.h"
#include "analysis/analysis_run.h"
#include "analysis/analysis_workers.h"
#include "analysis/notes/note_purification.h"
#include "analysis/partials/partial_tracks.h"
#include "audio/audio_globals.h"
#include "audio/open_wave_file.h"
#include "audio/wave_format.h"
#include "platform/files/folders.h"
#include "platform/text/text.h"
#include "platform/text/wide_format.h"
#include "song/audio_records.h"
#include "song/project_file.h"
#include "song/rip_options.h"
#include "song/ripping_jobs.h"
#include "song/song_globals.h"
#include "song/song_state.h"
#include "song/track_editing.h"
#include "song/track_table.h"
#include "worker/worker_globals.h"
#include "worker/zuriva_queue.h"
#include "worker/zuriva_text.h"

ZurivaJobSettings g_ZurivaJobSettings;

namespace {

TaskHandle g_ripTask{};
SemaphoreHandle g_ripSemaphore = nullptr;
// Rip tasks that have not yet returned: one ending may still be on its way out while the next
// job's task starts.
std::atomic<int32_t> g_ripTasksRunning{0};
// The percentage last reported for the running job; a report taken from the analysis's own
// figure never goes below it. Each job starts at 0: the open of its file clears the figure the
// last job's analysis left.
std::atomic<int32_t> g_reportedPercent{0};
// Set once the open task has reported its first finishing step: from then on only those steps
// (91, 94, 97) are reported, never the analysis's own figure.
std::atomic<bool> g_finishingSteps{false};

// Milliseconds between two progress reports of the rip task (each one rewrites the queue).
constexpr int32_t kReportIntervalMs = 1000;
constexpr uint32_t kFollowSliceMs = 20;

bool EndsWithQtl(const std::string& leaf) {
  if (leaf.size() <= 4) return false;
  std::string tail = leaf.substr(leaf.size() - 4);
  std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
  return tail == ".qtl";
}

std::string Resolved(const std::string& path) {
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

void LeafOf(const TCHAR* path, TCHAR* name) { Zuriva_LeafName(path, name); }

}  // namespace

ZurivaJobSettings ZurivaSettingsForJob(uint32_t options, float rangeStart, float rangeEnd) {
  ZurivaJobSettings settings;
  settings.mono = (options & kZurivaOptionMono) != 0;
  settings.parallel = (options & kZurivaOptionParallel) != 0;
  settings.fromApplication = (options & kZurivaOptionFromApp) != 0;
  settings.reduceThreads = (options & kZurivaOptionReduceThreads) != 0;
  settings.maxNotesMode = RipPresetValueOfChoice((options & kZurivaOptionPresetMask) >> kZurivaPresetShift);
  settings.maxNotesCap = (options & kZurivaOptionLowNoteCap) != 0 ? 2 : 12;
  settings.mibPerThread = settings.fromApplication ? kZurivaAppMiBPerThread : kZurivaOtherMiBPerThread;
  if (settings.fromApplication) {
    settings.componentCountA = 1;
    settings.componentCountB = 1;
    settings.extraBlockPass = false;
    settings.purifyExtraPass = true;
    settings.noteLevelThreshold = kZurivaNoteLevelBase * 0.65f;
  }
  settings.rangeStart = rangeStart;
  settings.rangeEnd = rangeEnd;
  return settings;
}

void ZurivaApplyJobOptions(const ZurivaJobSettings& settings) {
  // The memory check of every claimed job, without a message: 320 MiB an analysis thread for a job
  // of the application, 460 for any other; too little memory limits the sections.
  TLCheckCoreMemory(false, settings.mibPerThread);
  TLSetMaxNotesOption(settings.maxNotesMode, settings.maxNotesCap);
  SetReduceThreads(settings.reduceThreads);
  SetParallelRipping(settings.parallel);
  // Several workers side by side share the cores: one analysis thread each.
  TLSetAnalysisThreadLimit(settings.parallel ? 1 : 0);
  TLSetRipRange(settings.rangeStart, settings.rangeEnd);
  SetNoteLevelThreshold(settings.noteLevelThreshold);
  TLSetExtraBlockPass(settings.extraBlockPass);
  TLSetPurifyExtraPass(settings.purifyExtraPass);
  // The note template's component slots: measured ones and ones for level shared by others.
  TLSetComponentCounts(settings.componentCountA, settings.componentCountB);
}

bool ZurivaOutputPathAccepted(const TCHAR* output) {
  if (output == nullptr || output[0] == 0) return false;
  const std::string path = Str_Utf16ToUtf8(output);
  const size_t slash = path.rfind('/');
  if (path[0] != '/' || slash == std::string::npos) return false;
  const std::string leaf = path.substr(slash + 1);
  if (!EndsWithQtl(leaf)) return false;
  TCHAR rips[kFolderPathUnits];
  File_ZurivaPath(rips, nullptr);
  const std::string ripsFolder = Resolved(Str_Utf16ToUtf8(rips));
  const std::string folder = Resolved(slash == 0 ? std::string("/") : path.substr(0, slash));
  if (ripsFolder.empty() || folder.empty()) return false;
  if (folder != ripsFolder && !folder.starts_with(ripsFolder + "/")) return false;
  // The leaf itself is replaced by the save, never followed; it may not be a folder.
  struct stat facts {};
  if (::lstat((folder + "/" + leaf).c_str(), &facts) == 0 && S_ISDIR(facts.st_mode)) return false;
  return true;
}

const char* ZurivaAudioRefusal(const TCHAR* path) {
  TLWaveReader reader{};
  if (TLOpenWaveReader(&reader, path) != kTLWaveOk) return "ER_TLwaveunsupported";
  const TLWaveFormat format = *reader.format;
  TLCloseWaveReader(&reader);
  if (format.bitsPerSample == 0 || format.channels == 0 || format.sampleRate == 0 ||
      format.sampleRate > kTLMaxSampleRate) {
    return "ER_TLwaveunsupported";
  }
  if (format.channels > kTLMaxFileChannels) return "ER_TLchannelerror";
  if (format.formatTag != kTLWaveTagPcm && format.formatTag != kTLWaveTagFloat) return "ER_TLformaterror";
  return nullptr;
}

bool ZurivaStartRip() {
  const TCHAR* input = g_Zuriva.claimedInput;
  if (const char* refusal = ZurivaAudioRefusal(input)) {
    ReportZurivaAlert(refusal);
    return false;
  }
  // Each job is a song of its own with one track.
  TLRemoveAllTracks(0, 0);
  if (TLAddTrack(0, 1, 1, 0, 0, 0, -1) == kTLTrackRefused) return false;
  SetCurrentTrack(0);
  TLSetTrackFlagBits(0, kTLTrackFlagSequence);
  TLSetTrackName(0, u"Audio");
  g_Zuriva.finishing = false;
  g_Zuriva.abort = false;
  g_reportedPercent = 0;
  g_finishingSteps = false;
  // The open road reports and starts no task for a file it cannot use. A file that the task
  // then cannot read leaves the queue through the rip task's check of what was read.
  if (!TLOpenWaveFileOutcome(input).Opened()) {
    ReportZurivaAlert("ER_TLwaveunsupported");
    return false;
  }
  // The open resets the note level threshold; the job's profile sets it again.
  SetNoteLevelThreshold(g_ZurivaJobSettings.noteLevelThreshold);
  g_Zuriva.ripRunning = true;
  TCHAR name[kFolderPathUnits];
  LeafOf(input, name);
  SetZurivaStatus(ZurivaRipStatusText(name, 0, 0.0, false).c_str(), 0);
  ++g_ripTasksRunning;
  if (Task_Create(&g_ripTask, RipTaskMain, nullptr, &g_ripSemaphore, 0, kTaskWeightNormal) != 0) {
    // No task follows the analysis: stop it, and hand over a failure so the step clears up.
    --g_ripTasksRunning;
    RequestStop();
    TLWaitForOpenTask(INT_MAX);
    PostRipDone(true);
  }
  return true;
}

std::u16string ZurivaFormatRemaining(double seconds) {
  const int64_t whole = seconds > 0.0 ? static_cast<int64_t>(std::min(seconds, 1.0e9)) : 0;
  TCHAR text[64];
  if (whole >= 60) {
    Str_Printf(text, 64, u"%dm %ds", static_cast<int>(whole / 60), static_cast<int>(whole % 60));
  } else {
    Str_Printf(text, 64, u"%ds", static_cast<int>(whole));
  }
  return text;
}

std::u16string ZurivaRipStatusText(const TCHAR* name, int32_t percent, double elapsedSeconds,
                                   bool finishing) {
  TCHAR text[kZurivaStatusUnits];
  if (finishing) {
    Str_Printf(text, kZurivaStatusUnits, u"Finishing '%s' ...", name);
    return text;
  }
  Str_Printf(text, kZurivaStatusUnits, u"Ripping '%s' - %d%", name, static_cast<int>(percent));
  std::u16string status = text;
  if (percent > 4) {
    const double done = percent >= 2 ? percent / 100.0 : 0.01;
    const double elapsed = std::max(0.0, elapsedSeconds);
    const std::u16string remaining = ZurivaFormatRemaining((elapsed / done - elapsed) * 1.1);
    Str_Printf(text, kZurivaStatusUnits, u"  (%s remaining)", remaining.c_str());
    status += text;
  }
  if (status.size() > kZurivaStatusUnits - 1) status.resize(kZurivaStatusUnits - 1);
  return status;
}

void ReportRipProgress(int32_t percent) {
  // The rip task and the step both report; one report at a time, so a report made before a
  // finish-now request cannot overwrite the "Finishing" text written after it.
  static std::mutex reporting;
  const std::lock_guard<std::mutex> hold(reporting);
  if (percent < 0) {
    if (g_finishingSteps.load()) return;
    percent =
        std::max(static_cast<int32_t>(std::lround(TLGetAnalysisProgress() * 95.0)), g_reportedPercent.load());
  }
  percent = std::clamp(percent, 0, 99);
  g_reportedPercent = percent;
  const int64_t ticks = Zuriva_Ticks() - g_Zuriva.ripStartTick;
  const double elapsed = ticks > 0 ? ticks / 100.0 : 0.0;
  TCHAR name[kFolderPathUnits];
  LeafOf(g_Zuriva.claimedInput, name);
  const std::u16string text = ZurivaRipStatusText(name, percent, elapsed, g_Zuriva.finishing);
  SetZurivaStatus(text.c_str(), static_cast<uint8_t>(percent));
  SetRipEntryStatus(static_cast<uint8_t>(percent));
}

void ZurivaFinishingStep(int32_t percent) {
  g_finishingSteps = true;
  ReportRipProgress(percent);
}

void PostRipDone(bool failure) {
  Mutex_Lock(&g_Zuriva.ripHandOverLock, kWaitForever);
  g_Zuriva.ripDone = true;
  g_Zuriva.ripFailed = failure;
  Mutex_Unlock(&g_Zuriva.ripHandOverLock);
}

int RipTaskMain(void* unused) {
  static_cast<void>(unused);
  Task_WaitSemaphore(g_ripSemaphore, kWaitForever);
  ReportRipProgress(-1);
  int32_t lastReport = Time_Milliseconds();
  bool stopAsked = false;
  // The open task reads and analyses the file, then cleans up the notes, fingerprints the
  // instruments, detects the rhythm and resets the score builder, reporting those steps through
  // `ZurivaFinishingStep`; this task follows it.
  while (TLOpenTaskRunning() || TLOpeningFile.load() != 0) {
    if (!stopAsked && g_Zuriva.abort) {
      // The job has gone: the analysis stops and nothing is kept.
      RequestStop();
      stopAsked = true;
    } else if (g_Zuriva.finishing) {
      // A finish-now request ends the reading early; what was read is analysed and kept.
      TLStopReadingAfterBlock();
    }
    if (Time_Milliseconds() - lastReport >= kReportIntervalMs) {
      ReportRipProgress(-1);
      lastReport = Time_Milliseconds();
    }
    Task_Sleep(kFollowSliceMs);
  }
  const bool read = g_TLTrackCount > 0 && g_TLTracks[0].frameCount > 0;
  const bool unreadable = !read && !g_Zuriva.abort && !g_Zuriva.finishing;
  if (unreadable) {
    // The file could not be read after all: like refused audio it leaves the queue, reported,
    // so that no later worker takes it up again.
    TCHAR name[kFolderPathUnits];
    LeafOf(g_Zuriva.claimedInput, name);
    ReportZurivaAlert("ER_ZurivaAudioRefused", name);
    RemoveRipEntry();
  }
  // The task's slot is cleared before the hand-over: once the step has the outcome it may
  // claim the next job and start that job's task in the same slot.
  Task_DeleteSemaphore(&g_ripTask);
  g_ripTask.task = kNoTask;
  PostRipDone(g_Zuriva.abort || unreadable);
  --g_ripTasksRunning;
  return 0;
}

void FinishRip(bool failure) {
  if (!failure && !g_Zuriva.exiting) {
    TCHAR name[kFolderPathUnits];
    LeafOf(g_Zuriva.claimedOutput, name);
    TCHAR text[kZurivaStatusUnits];
    Str_Printf(text, kZurivaStatusUnits, u"Saving '%s.rip' ...", name);
    SetZurivaStatus(text, 99);
    // The path is checked again: its folders may have changed since the claim.
    const bool saved = ZurivaOutputPathAccepted(g_Zuriva.claimedOutput) &&
                       TLSaveProject(g_Zuriva.claimedOutput, true, false, false, g_TLCurrentTrack);
    if (saved) {
      SetRipEntryStatus(kZurivaFinished);
    } else {
      // Not done: the job keeps its last percentage rather than claiming a result it lacks.
      TCHAR input[kFolderPathUnits];
      LeafOf(g_Zuriva.claimedInput, input);
      ReportZurivaAlert("ER_ZurivaSaveFailed", input);
    }
  }
  g_Zuriva.ripRunning = false;
  g_Zuriva.finishing = false;
  g_Zuriva.abort = false;
  SetZurivaStatus(u"Waiting", 0);
}

bool ZurivaRipTaskRunning() { return g_ripTasksRunning.load() > 0; }

bool ZurivaWaitForRipTask(int32_t timeoutMs) {
  for (int32_t waited = 0; ZurivaRipTaskRunning(); waited += static_cast<int32_t>(kFollowSliceMs)) {
    if (waited >= timeoutMs) return false;
    Task_Sleep(kFollowSliceMs);
  }
  return true;
}
