// The application's start-up: event handlers, the event loop's timer, the processor count, the
// folder tree, the crash marker and ripping.
#include "shell/start_up.h"

#include <cstdint>

#include "analysis/analysis_workers.h"
#include "audio/input_session.h"
#include "audio/playback.h"
#include "editing/time_selection.h"
#include "host/main_loop.h"
#include "platform/engine_hooks.h"
#include "platform/folders.h"
#include "platform/null_events.h"
#include "platform/platform_globals.h"
#include "platform/tasks.h"
#include "render/score_view.h"
#include "render/score_zoom.h"
#include "rhythm/score_builder.h"
#include "score/score_closing.h"
#include "shell/app_settings.h"
#include "shell/busy_progress.h"
#include "shell/document.h"
#include "shell/engine_start.h"
#include "shell/score_window.h"
#include "song/instrument_store.h"
#include "song/rip_list.h"
#include "song/ripping_jobs.h"
#include "waveview/unsaved_wave.h"
#include "waveview/waveview_state.h"

namespace {

// The event loop's own repeating timer; it has nothing to do.
constexpr std::uint32_t kLoopTimerMs = 50;

host::LoopTimer* g_loopTimer = nullptr;

}  // namespace

void Shell_InstallEngineHooks() {
  g_EngineHooks.busyBegin = Busy_Begin;
  g_EngineHooks.busyEnd = Busy_End;
  g_EngineHooks.progressBegin = Progress_Begin;
  g_EngineHooks.progressSet = Progress_Set;
  g_EngineHooks.progressEnd = Progress_End;
  g_EngineHooks.autoSaveProject = AutoSaveProject;
  g_EngineHooks.openWaveviewWindows = OpenWaveviewWindows;
  g_EngineHooks.requestWaveviewRedraw = TLRequestWaveviewRedraw;
  g_EngineHooks.refreshWaveviewIf = RefreshWaveviewIf;
  g_EngineHooks.updateWaveviewExtent = UpdateWaveviewExtent;
  g_EngineHooks.updateWaveviewScrollbars = UpdateWaveviewScrollbars;
  g_EngineHooks.updateWaveviewTitle = UpdateWaveviewTitle;
  g_EngineHooks.setWaveviewScaleMode = SetScaleMode;
  g_EngineHooks.hideInputMeter = HideInputMeter;
  g_EngineHooks.endWaveviewDrag = Waveview_EndDrag;

  // The waveform view and its time selection, asked by the song.
  g_EngineHooks.showScorePreviewPane = ShowScorePreviewPane;
  g_EngineHooks.scrollFrequencyToNoteAt = ScrollFrequencyToNoteAt;
  g_EngineHooks.waveviewPointerTime = TLGetWaveviewPointerTime;
  g_EngineHooks.rhythmFollowEnabled = TLRhythmFollowEnabled;
  g_EngineHooks.setTimeSelectionFromNotes = SetTimeSelectionFromNotes;
  g_EngineHooks.isTimeSelectionShown = IsTimeSelectionShown;

  g_EngineHooks.stopPlayback = TLStopPlayback;
  g_EngineHooks.isWavePlaying = TLIsWavePlaying;
  g_EngineHooks.notifyWaveChanged = TLNotifyWaveChanged;
  g_EngineHooks.playbackNoteIndexExists = TLPlaybackNoteIndexExists;
  g_EngineHooks.reportNoteSwapToPlayback = TLReportNoteSwapToPlayback;

  g_EngineHooks.ripOptionsDeclined = RipOptionsDeclined;

  // The score view and its window
  g_EngineHooks.requestScoreRelayout = RequestScoreRelayout;
  g_EngineHooks.relayoutScoreView = RelayoutScoreView;
  g_EngineHooks.saveByDocumentType = SaveByDocumentType;
  g_EngineHooks.runScoreSavePanel = RunScoreSavePanel;
  g_EngineHooks.getScoreScrollOffsets = GetScoreScrollOffsets;
  g_EngineHooks.setScoreScrollOffsets = SetScoreScrollOffsets;

  // The song's reset and the user's new song.
  g_EngineHooks.releaseRecording = TLDeleteWorkingWaves;
  g_EngineHooks.freeScoreBuilder = FreeScoreBuilder;
  g_EngineHooks.confirmDiscardUnsavedWave = ConfirmDiscardUnsavedWave;
  g_EngineHooks.discardScore = DiscardScore;
}

void StartApplication() {
  if (g_loopTimer != nullptr) return;
  Shell_InstallEngineHooks();
  Event_InitHandlers();
  g_loopTimer = host::MainLoop_AddTimer(kLoopTimerMs, [](host::LoopTimer*) {});
  Sys_GetProcessorInfo();  // the core count the analysis sections follow
  Sys_GetMemoryMB();
  TLCheckCoreMemory(true);
  File_InitFolderPaths();
  File_CreateSharedFolders(false);
  File_CheckCrashMarker();
  InitAudioEngine(false);
  TLLoadRipList(nullptr);
  TLResumeRipping();
  TLStartRipPollTask();
}

void Shell_RemoveLoopTimer() {
  host::MainLoop_RemoveTimer(g_loopTimer);
  g_loopTimer = nullptr;
}
