// The application's start-up sequence, its fatal flag, and its checks of free space and cores.
#include "shell/start_up.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>

#include "analysis/analysis_workers.h"
#include "audio/input_session.h"
#include "audio/playback.h"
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
#include "platform/drawing.h"
#include "platform/engine_hooks.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/message_box.h"
#include "platform/messages.h"
#include "platform/null_events.h"
#include "platform/platform_globals.h"
#include "platform/preferences.h"
#include "platform/tasks.h"
#include "platform/window_table.h"
#include "platform/windows.h"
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
#include "score/keypad_palette.h"
#include "score/object_templates.h"
#include "score/score_backup.h"
#include "score/score_closing.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/score_mouse_editing.h"
#include "score/score_view.h"
#include "shell/app_settings.h"
#include "shell/busy_progress.h"
#include "shell/context_menus.h"
#include "shell/document.h"
#include "shell/engine_start.h"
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

int32_t HoveredBarline() { return g_WaveviewHoverState.barline; }

// The rubber band being dragged: its anchor and the pointer's last place, both in the performance
// view's content.
bool RubberBandCorners(int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1) {
  const WaveviewBandState& b = g_WaveviewBandState;
  if (b.bandFlag == 0) return false;
  *x0 = b.anchorX;
  *y0 = b.anchorY;
  *x1 = b.lastX;
  *y1 = b.lastY;
  return true;
}

void ReportFatal(const char* key) {
  Msg_Report(0, key);
  FatalStartFlag = true;
}

}  // namespace

void Shell_InstallEngineHooks() {
  g_EngineHooks.busyBegin = Busy_Begin;
  g_EngineHooks.busyEnd = Busy_End;
  g_EngineHooks.progressBegin = Progress_Begin;
  g_EngineHooks.progressSet = Progress_Set;
  g_EngineHooks.progressEnd = Progress_End;
  g_EngineHooks.autoSaveProject = AutoSaveProject;
  g_EngineHooks.openWaveviewWindows = OpenWaveviewWindows;
  g_EngineHooks.closeWaveviewWindow = WaveviewWindowController_Close;
  g_EngineHooks.requestWaveviewRedraw = TLRequestWaveviewRedraw;
  g_EngineHooks.refreshWaveviewIf = RefreshWaveviewIf;
  g_EngineHooks.updateWaveviewExtent = UpdateWaveviewExtent;
  g_EngineHooks.updateWaveviewScrollbars = [](int32_t redraw, int32_t onlyIfRowsChanged, int32_t setExtent) {
    UpdateWaveviewScrollbars(redraw, onlyIfRowsChanged, setExtent);
  };
  g_EngineHooks.updateWaveviewTitle = UpdateWaveviewTitle;
  g_EngineHooks.setWaveviewScaleMode = SetScaleMode;
  g_EngineHooks.hideInputMeter = HideInputMeter;
  g_EngineHooks.showInputMeter = ShowInputMeter;
  g_EngineHooks.setInputStatus = ReportInputStatus;
  g_EngineHooks.endWaveviewDrag = Waveview_EndDrag;

  // The waveform view and its time selection, asked by the song.
  g_EngineHooks.showScorePreviewPane = ShowScorePreviewPane;
  g_EngineHooks.scrollFrequencyToNoteAt = ScrollFrequencyToNoteAt;
  g_EngineHooks.waveviewPointerTime = TLGetWaveviewPointerTime;
  g_EngineHooks.setTimeSelectionFromNotes = SetTimeSelectionFromNotes;
  g_EngineHooks.isTimeSelectionShown = IsTimeSelectionShown;

  g_EngineHooks.stopPlayback = [] { TLStopPlayback(true); };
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
  g_EngineHooks.setScorePageNumber = OutputWindow_SetPageNumber;

  // The song's reset and the user's new song.
  g_EngineHooks.releaseRecording = TLDeleteWorkingWaves;
  g_EngineHooks.freeScoreBuilder = FreeScoreBuilder;
  g_EngineHooks.confirmDiscardUnsavedWave = ConfirmDiscardUnsavedWave;
  g_EngineHooks.discardScore = DiscardScore;

  // The main window's frame.
  g_EngineHooks.toggleViewPagesPane = MainWindow_ToggleViewPagesPane;
  g_EngineHooks.setRecordItemLabel = [](const TCHAR* text) {
    MainWindow_SetRecordItemLabel(text != nullptr ? text : u"");
  };

  // The application's activation.
  g_EngineHooks.applicationActiveChanged = [](bool active) {
    if (active) {
      applicationDidBecomeActive();
    } else {
      applicationDidResignActive();
    }
  };
  // The waveform view's paint asks playback for its position.
  g_EngineHooks.wavePlaybackPosition = TLGetShownPlayPosition;
  g_EngineHooks.wavePlaybackEnd = TLGetPlayRangeEnd;
  g_EngineHooks.wavePlaybackStart = TLGetPlayRangeStart;
  g_EngineHooks.wavePlayingSelection = TLIsPlayingSelection;
  g_EngineHooks.hoveredBarline = HoveredBarline;
  g_EngineHooks.wavePlaybackPaused = TLIsPlaybackPaused;
  g_EngineHooks.wavePreviewPlaying = [] { return TLIsPreviewPlaying(false); };
  g_EngineHooks.wavePlayingBars = [] { return TLIsPlayingBars(false); };
  g_EngineHooks.rubberBand = RubberBandCorners;
  // Score page drawing for the page item table.
  g_EngineHooks.measureScorePage = MeasureScorePage;
  g_EngineHooks.isMultiStaffInstrument = [](int row) { return IsMultiStaffInstrument(row, g_StaffRows); };
  // The edit frame reads the waveform view's time axis.
  g_EngineHooks.viewTimeToBarPosition = ViewTimeToBarPosition;
  g_EngineHooks.mapTimeToCurrentTrack = MapTimeToCurrentTrack;
  g_EngineHooks.mapTimeBetweenTracks = MapTimeBetweenTracks;
  // Playback control and score playback.
  g_EngineHooks.exportTracksMidi = ExportTracksMidi;
  g_EngineHooks.isScorePlaying = IsScorePlaying;
  g_EngineHooks.stopScorePlayback = StopScorePlayback;
  g_EngineHooks.scrollWaveviewToTime = ScrollWaveviewToTime;
  g_EngineHooks.timeSelectionSpan = [](float* start, float* end) {
    double from = -1;
    double to = -1;
    if (!IsTimeSelectionShown()) return false;
    GetSelectionTimeSpan(&from, &to);
    *start = static_cast<float>(from);
    *end = static_cast<float>(to);
    return true;
  };
  g_EngineHooks.selectionEndBarPosition = GetSelectionEndBarPosition;
  g_EngineHooks.barPositionToViewTime = BarPositionToViewTime;
  g_EngineHooks.prepareInsertedRecording = PrepareInsertedRecording;
  g_EngineHooks.putBackRecordingTail = PutBackRecordingTail;
  g_EngineHooks.redrawStaffBand = [](int32_t row) { RedrawStaffBandPageWidth(row); };
  g_EngineHooks.playbackSystemsSetting = [] { return g_ShellSettings.playbackSystems; };
  // The play buttons: the play state on the strips, then their windows redrawn.
  g_EngineHooks.setWavePlayButton = [](int32_t strip, int32_t state) {
    SetWavePlayButton(strip, static_cast<uint32_t>(state));
    Window_RedrawIfVisible(g_WaveWindow);
  };
  g_EngineHooks.waveviewScrollerAction = WaveviewWindowController_ScrollerAction;
  g_EngineHooks.setScorePlayButton = [](int32_t state) {
    SetScorePlayButton(static_cast<uint32_t>(state));
    Window_RedrawIfVisible(g_OutputWindow);
  };
  g_EngineHooks.refreshWaveviewPointer = [] { TrackWaveviewPointer(g_WaveWindow, 0, 0, 0); };
  g_EngineHooks.noteSelectionTimeSpan = [](float* earliest, float* latest, bool withRelease,
                                           const NoteSelection* selection) -> int32_t {
    GetNoteSelectionTimeSpan(earliest, latest, withRelease, selection);
    return *earliest >= 0 ? 0 : -1;
  };
  g_EngineHooks.selectedNoteIndexRange = GetSelectedNoteIndexRange;
  g_EngineHooks.insertionTime = [] { return GetInsertionTime(0); };
  g_EngineHooks.selectionEndTime = GetSelectionEndTime;
  g_EngineHooks.rangeSelectionShown = IsRangeSelectionShown;
  g_EngineHooks.markedPreviewBar = GetMarkedPreviewBarPosition;

  // The dialogs of the instrument chooser, the preferences window and the new recording.
  g_EngineHooks.saveGeneralSettings = [] { TLSaveGeneralSettings(); };
  // The keypad palette's window and its layout setting.
  Keypad_InstallHooks(&g_EngineHooks);
  g_EngineHooks.runNewSongDialog = [](int32_t mode, bool allowPerformanceTempo) {
    InstDialogMode = mode;
    NewSongAllowPerformanceTempo = allowPerformanceTempo ? 1 : 0;
    return OpenNewSongDialog();
  };
  g_EngineHooks.runInstrumentChooser = [](int32_t mode) {
    InstDialogMode = mode;
    return OpenInstDialog();
  };
  g_EngineHooks.applicationMode = [] { return ApplicationModeFlag != 0; };

  // The track undo store keeps the waveview state that the song and the editor cannot read.
  g_EngineHooks.captureUndoViewExtras = Shell_CaptureUndoViewExtras;
  g_EngineHooks.restoreUndoPreviewScroll = Shell_RestoreUndoPreviewScroll;

  // The score dialogs: the tuplet sheet's Apply to All keeps its bracket choice as the setting.
  g_EngineHooks.setBracketTupletsSetting = [](bool bracket) {
    g_ShellSettings.bracketTuplets = bracket;
    g_ShellSettings.bracketTupletsCopy = bracket;
  };
  // The tuplet shortcuts of the score's keys bracket as the tuplet sheet's choice says.
  g_EngineHooks.tupletBracketChoice = [] { return TupletBracketFlag != 0; };
  // The dialog of a score object just placed on a note: its text, its chord or its fingering.
  g_EngineHooks.openScoreObjectDialog = [](int32_t which) -> int32_t {
    if (which == 0) return OpenTextEditDialog();
    if (which == 1) return OpenChordDiagramDialog();
    if (which == 2) return OpenFingeringDialog();
    return -1;
  };

  // Score key dispatch: playback, scrolling and paging of the score window.
  g_EngineHooks.playPauseScore = PlayPauseScore;
  g_EngineHooks.scrollScoreBy = [](int32_t horizontal, int32_t vertical) {
    if (horizontal != 0) ScrollScoreByH(horizontal);
    if (vertical != 0) ScrollScoreByV(vertical);
  };
  g_EngineHooks.pageScoreView = [](int32_t direction) {
    if (direction > 0) {
      OutputWindow_PageDownV();
    } else {
      OutputWindow_PageUpV();
    }
  };
  // Score keys K and L: the score window's key-signature and line menus at the pointer.
  g_EngineHooks.popUpKeySigMenu = PopUpScoreKeySigMenu;
  g_EngineHooks.popUpLineMenu = PopUpScoreLineMenu;

  // Score mouse editing: the keypad palette lights the selection's values.
  g_EngineHooks.selectionChanged = UpdateKeypadFromSelection;
  // Double-clicks and context clicks on the score page: the item's dialog or the page's menus.
  g_EngineHooks.showScoreItemUi = [](int32_t which, int32_t x, int32_t y) {
    WimpMouseClickBlock click;
    click.x = x;
    click.y = y;
    click.window = g_OutputWindow;
    click.buttons = kClickContext;
    click.icon = -1;
    switch (which) {
      case kScoreItemUiClefDialog:
        OpenClefDialog();
        break;
      case kScoreItemUiKeySigDialog:
        KeySigMode = 0;
        OpenKeySigDialog();
        break;
      case kScoreItemUiTimeSigDialog:
        TimeSigForTracksFlag = 0;
        OpenTimeSigDialog();
        break;
      case kScoreItemUiBarRestDialog:
        OpenBarRestDialog();
        break;
      case kScoreItemUiBarlineMenu:
        PopUpScoreBarlineMenu(click);
        break;
      case kScoreItemUiCreateMenu:
        PopUpScoreCreateMenu(click);
        break;
      case kScoreItemUiInstrumentSetup:
        OpenInstSetupDialog();
        break;
      case kScoreItemUiInstrumentMenu:
        PopUpInstrumentMenu(click);
        break;
      default:
        break;
    }
  };
  // Performance mode: the main window that holds the score view full screen, the pointer blank.
  g_EngineHooks.setPresentation = [](bool on) {
    // The sidebar folds away so that the score takes the window's width, and comes back after.
    static int32_t sidebarBefore = kSidebarStartWidth;
    if (on) sidebarBefore = SidebarWidth;
    SidebarWidth = on ? 0 : sidebarBefore;
    MainWindow_AdjustChildrenToFit();
    if (Window_Find(g_WaveWindow) == nullptr) return;
    host::ui::PerformWindowCommand(g_WaveWindow, on ? host::ui::WindowCommand::PresentationOn
                                                    : host::ui::WindowCommand::PresentationOff);
  };
}

int StartApplication() {
  if (Shell_IdleTimerInstalled()) return 0;
  Shell_InstallEngineHooks();
  RegisterUserDefaults();
  Sys_GetProcessorInfo();  // the core count the analysis sections follow
  Sys_GetMemoryMB();
  TLCheckCoreMemory(true);
  // The application's own input, not the MIDI-driver mode nor a plug-in host.
  ApplicationModeFlag = 1;
  MidiDriverActiveFlag = g_TLMidiDriverMode = 0;
  PluginModeFlag = 0;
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
  g_TLLatency = static_cast<float>(g_ShellSettings.midiDriverLatencyMs) / 1000.0f;
  g_InputMeter.DriverLatencySeconds = g_TLLatency;
  g_InputMeter.Dock = PaletteDock{0,
                                  g_ShellSettings.meterXOffset,
                                  g_ShellSettings.meterYOffset,
                                  g_ShellSettings.meterWidth,
                                  g_ShellSettings.meterHeight,
                                  static_cast<uint8_t>(g_ShellSettings.meterAnchor)};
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
  Shell_InstallWindowHooks();  // a finished rip's event opens the rip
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
  static constexpr TCHAR kNoName[] = u"!*Use*Default*!";
  std::copy(std::begin(kNoName), std::end(kNoName), g_ScoreDocument.name);
  for (auto& name : g_ScoreSaveBaseNames) name[0] = 0;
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
