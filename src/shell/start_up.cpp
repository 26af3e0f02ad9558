// The application's start-up sequence, its fatal flag, and its checks of free space and cores.
#include "shell/start_up.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "analysis/analysis_workers.h"
#include "audio/input_session.h"
#include "audio/playback.h"
#include "audio/recording.h"
#include "dialogs/bar_rest_dialog.h"
#include "dialogs/chord_diagram_dialog.h"
#include "dialogs/clef_dialog.h"
#include "dialogs/dialogs_globals.h"
#include "dialogs/fingering_dialog.h"
#include "dialogs/instrument_chooser.h"
#include "dialogs/instrument_setup_dialog.h"
#include "dialogs/key_sig_dialog.h"
#include "dialogs/new_song_dialog.h"
#include "dialogs/text_item_dialog.h"
#include "dialogs/time_sig_dialog.h"
#include "dialogs/tuplet_dialog.h"
#include "editing/edit_frame.h"
#include "editing/editing_globals.h"
#include "editing/inserted_recording.h"
#include "editing/pointer_hit_test.h"
#include "editing/rubber_band.h"
#include "editing/shared_edits.h"
#include "editing/time_selection.h"
#include "export/score_playback.h"
#include "export/track_midi_export.h"
#include "host/ui.h"
#include "platform/drawing/drawing.h"
#include "platform/files/files.h"
#include "platform/files/folders.h"
#include "platform/files/preferences.h"
#include "platform/hooks.h"
#include "platform/messages/message_box.h"
#include "platform/messages/messages.h"
#include "platform/platform_globals.h"
#include "platform/tasks/null_events.h"
#include "platform/tasks/tasks.h"
#include "platform/windows/window_table.h"
#include "platform/windows/windows.h"
#include "render/glyph_map.h"
#include "render/glyph_names.h"
#include "render/render_globals.h"
#include "render/score_font_cache.h"
#include "render/score_page_draw.h"
#include "render/score_view.h"
#include "render/score_zoom.h"
#include "render/staff_names.h"
#include "render/staff_rows.h"
#include "rhythm/score_builder.h"
#include "score/files/score_backup.h"
#include "score/files/score_closing.h"
#include "score/keypad/keypad_palette.h"
#include "score/objects/object_templates.h"
#include "score/pointer/score_mouse_editing.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/view/score_view.h"
#include "shell/app_settings.h"
#include "shell/busy_progress.h"
#include "shell/context_menus.h"
#include "shell/document.h"
#include "shell/engine_start.h"
#include "shell/hooks_install.h"
#include "shell/idle_timer.h"
#include "shell/keypad_window.h"
#include "shell/main_window.h"
#include "shell/main_window_layout.h"
#include "shell/output_window_controller.h"
#include "shell/score_window.h"
#include "shell/score_window_strip.h"
#include "shell/settings.h"
#include "shell/shell_globals.h"
#include "shell/shutdown.h"
#include "shell/undo_view_state.h"
#include "shell/waveview_window_controller.h"
#include "shell/window_menu.h"
#include "song/instrument_store.h"
#include "song/rip_list.h"
#include "song/ripping_jobs.h"
#include "song/song_globals.h"
#include "song/song_state.h"
#include "waveview/input_meter.h"
#include "waveview/status_bar.h"
#include "waveview/unsaved_wave.h"
#include "waveview/view_control.h"
#include "waveview/waveview_rows.h"
#include "waveview/waveview_state.h"

bool FatalStartFlag = false;
uint8_t ModernUIFontFlag = 0;

namespace {

// Free space of the shared folder's volume below which the program cannot run (it warns at
// `kFileLowSpaceBytes` or less).
constexpr uint32_t kQuitFreeBytes = 0x100000;

// Status of a process that ends at once for want of disk space.
constexpr int kNoSpaceExitStatus = 1;

// The instrument-name lists of the message tables, in the order they are checked.
constexpr const char* kInstrumentListKeys[] = {"insttypetext", "instrtext",     "insttypetextD",
                                               "instrtextD",   "insttypetextI", "instrtextI"};

// True when the message tables hold `key` (a key they lack is looked up as its own text).
bool MessageKeyExists(const char* key) {
  TCHAR text[64];
  Msg_LookupKey(key, text, 64);
  const std::u16string_view found(text);
  const std::string_view name(key);
  return found.size() != name.size() || !std::equal(name.begin(), name.end(), found.begin());
}

// The crash-recovery question: asked only when a backup of the score or of the project is left
// from a run that did not end normally. Yes: the caller recovers both later. No: both go now.
// Off the main task no question can be shown; that is no answer, and the backups stay for a
// start that can ask (a question that was not asked must not delete the user's work).
bool AskCrashRecovery() {
  TCHAR scoreBackup[kFolderPathUnits];
  TCHAR projectBackup[kFolderPathUnits];
  File_BackupFilePath(scoreBackup);
  File_BackupScorePath(projectBackup);
  if (!File_Exists(scoreBackup) && !File_Exists(projectBackup)) return false;
  if (!Task_IsMainTask()) return false;
  if (AskQuestionByKey("MGS_shutdwn") == 1) return true;
  DeleteScoreBackup();
  DeleteProjectBackup();
  return false;
}

void ReportFatal(const char* key) {
  Msg_Report(0, key);
  FatalStartFlag = true;
}

}  // namespace

int StartApplication() {
  if (Shell_IdleTimerInstalled()) return 0;
  Shell_InstallHooks();
  RegisterUserDefaults();
  Sys_GetProcessorInfo();  // the core count the analysis sections follow
  Sys_GetMemoryMB();
  TLCheckCoreMemory(true);
  // The application's own input, not the MIDI-driver mode nor a plug-in host.
  ApplicationModeFlag = 1;
  SetMidiDriverMode(0);
  MidiDriverActiveFlag = 0;
  SetPluginMode(0);
  // No platform event can be pending yet: the main loop has not run.
  File_InitFolderPaths();
  File_CreateSharedFolders(false);
  File_CheckCrashMarker();
  File_SweepStaleTemporaries();
  const bool recovering = AskCrashRecovery();
  ModernUIFontFlag = 1;
  Reg_AddSiblingSuite();
  LoadGeneralSettings();
  TLLoadGeneralSettings();
  // Colours and palette (the numbered colours the views select), then the score's font cache.
  Gdi_Initialise();
  CScoreFontCache::Create();
  // The music font's glyphs, which the score view and the waveform window's score preview draw:
  // without them every clef, note head and rest is left out.
  if (std::string fontError; !InitScoreFonts(&fontError))
    std::fprintf(stderr, "melograver: %s\n", fontError.c_str());
  Event_InitHandlers();
  LoadGlobalSettings();
  TLLoadGlobalSettings();
  // The recording's latency and the level meter's placement, from the settings just read.
  TLSetLatency(static_cast<float>(g_ShellSettings.midiDriverLatencyMs) / 1000.0f);
  ConfigureInputMeter(g_TLLatency, PaletteDock{0, g_ShellSettings.meterXOffset, g_ShellSettings.meterYOffset,
                                               g_ShellSettings.meterWidth, g_ShellSettings.meterHeight,
                                               static_cast<uint8_t>(g_ShellSettings.meterAnchor)});
  ResetWindowHandles();
  AllocGlobalBuffers();
  if (!Shell_CheckFreeSpace(File_GetFreeSpace(nullptr))) {
    // Nothing after this runs and nothing is saved: the settings, the song and the score stay
    // as the last normal run left them.
    std::fflush(nullptr);
    std::_Exit(kNoSpaceExitStatus);
  }
  CleanWorkFolders();
  InitObjectTemplates();
  SetScoreSavedState(1);
  Shell_CheckLowCores(g_SysPhysicalCores);
  Shell_InstallIdleTimer();
  InitAudioEngine(recovering);
  TLLoadRipList(nullptr);
  TLResumeRipping();
  if (recovering) {
    RecoverProjectBackup();
    RecoverScoreBackup();
  }
  SortRipList(1, -1);
  TLStartRipPollTask();
  return 0;
}

void RegisterUserDefaults() {}

bool AllocGlobalBuffers() {
  CloseScoreDocument();
  ResetScoreDocumentNames();
  UpdateScorePageMetrics(1, 0);
  InitGlyphNames();
  Font_ClaimHandles();
  for (const char* key : kInstrumentListKeys) {
    if (!MessageKeyExists(key)) {
      ReportFatal("ER_memload");
      return false;
    }
  }
  return true;
}

bool Shell_CheckFreeSpace(uint32_t freeBytes) {
  if (freeBytes < kQuitFreeBytes) {
    Msg_Report(0, "ER_discspqu");
    return false;
  }
  if (freeBytes <= kFileLowSpaceBytes) Msg_Report(0, "ER_discspcr");
  return true;
}

void Shell_CheckLowCores(int32_t physicalCores) {
  if (LowCoresWarningFlag == 0) return;
  LowCoresWarningFlag = 0;  // saved as "False": the check runs on the first start only
  if (physicalCores < 2) {
    ReportError(0,
                u"This computer has less than 2 cores, the minimum number required by Melograver for "
                u"reliable operation.\n\nNB: At least 4 cores are recommended for improved ripping speed "
                u"and we suggest 8 or even 16+ cores for the fastest results.",
                0);
  } else if (physicalCores < 4) {
    ReportError(0,
                u"Whilst Melograver should still run reliably, this computer has less than 4 cores, the "
                u"recommended number for improved ripping speed.\n\nNB: We suggest 8 or even 16+ cores "
                u"for the fastest results.",
                0);
  }
}

void ResetStartUpForTests() {
  FatalStartFlag = false;
  ModernUIFontFlag = 0;
}
