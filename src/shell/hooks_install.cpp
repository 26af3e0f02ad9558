// The shell's entries of the one table of upward calls, one line an entry in the table's order and
// groups (platform/hooks.h). The functions below the list's namespace only fit an owner's function
// to its entry's signature: an argument fixed, a result dropped or converted, a record read.
#include "shell/hooks_install.h"

#include <cstdint>

#include "audio/input_session.h"
#include "audio/playback.h"
#include "dialogs/instrument_chooser.h"
#include "dialogs/new_song_dialog.h"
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
#include "platform/hooks.h"
#include "platform/platform_globals.h"
#include "render/render_globals.h"
#include "render/score_page_draw.h"
#include "render/score_view.h"
#include "render/score_zoom.h"
#include "render/staff_names.h"
#include "rhythm/score_builder.h"
#include "score/files/score_closing.h"
#include "score/keypad/keypad_palette.h"
#include "score/pages/score_page_switch.h"
#include "score/pointer/score_mouse_editing.h"
#include "score/score_document.h"
#include "score/view/score_view.h"
#include "shell/app_settings.h"
#include "shell/busy_progress.h"
#include "shell/context_menus.h"
#include "shell/document.h"
#include "shell/keypad_window.h"
#include "shell/main_window.h"
#include "shell/open_queue.h"
#include "shell/output_window_controller.h"
#include "shell/score_window.h"
#include "shell/score_window_strip.h"
#include "shell/settings.h"
#include "shell/shell_globals.h"
#include "shell/sidebar.h"
#include "shell/undo_view_state.h"
#include "shell/waveview_window_controller.h"
#include "shell/window_menu.h"
#include "song/ripping_jobs.h"
#include "song/song_globals.h"
#include "waveview/input_meter.h"
#include "waveview/status_bar.h"
#include "waveview/unsaved_wave.h"
#include "waveview/view_control.h"
#include "waveview/waveview_rows.h"
#include "waveview/waveview_state.h"

namespace {

void UpdateScrollbars(int32_t redraw, int32_t onlyIfRowsChanged, int32_t setExtent) {
  UpdateWaveviewScrollbars(redraw, onlyIfRowsChanged, setExtent);
}
void StopPlayback() { TLStopPlayback(true); }
bool PreviewPlaying() { return TLIsPreviewPlaying(false); }
bool PlayingBars() { return TLIsPlayingBars(false); }
int32_t HoveredBarline() { return g_WaveviewHoverState.barline; }
bool MultiStaffRow(int row) { return IsMultiStaffInstrument(row, g_StaffRows); }
bool PlaybackSystems() { return g_ShellSettings.playbackSystems; }
void RefreshWaveviewPointer() { TrackWaveviewPointer(g_WaveWindow, 0, 0, 0); }
int32_t NoteSelectionSpan(float* earliest, float* latest, bool withRelease, const NoteSelection* selection) {
  GetNoteSelectionTimeSpan(earliest, latest, withRelease, selection);
  return *earliest >= 0 ? 0 : -1;
}
float InsertionTime() { return GetInsertionTime(0); }
void SaveGeneral() { TLSaveGeneralSettings(); }
bool ApplicationMode() { return ApplicationModeFlag != 0; }
bool TupletBracketChoice() { return TupletBracketFlag != 0; }
void SetZoom(double zoom) { SetScoreZoom(true, zoom); }
float WaveviewZoom() { return g_WaveviewZoom; }
void SetWaveZoom(float zoom) { SetWaveviewZoom(true, zoom); }
int ScorePage() { return static_cast<int>(g_ScoreCurrentPage); }
int ScorePageCount() { return static_cast<int>(g_ScorePageCount); }
void ShowScorePage(int page) { GoToScorePage(page, false, true, false); }

}  // namespace

void Shell_InstallHooks() {
  Hooks hooks = g_Hooks;
  // The busy pointer, the progress bar and the document's autosave.
  hooks.busyBegin = Busy_Begin;
  hooks.busyEnd = Busy_End;
  hooks.progressBegin = Progress_Begin;
  hooks.progressSet = Progress_Set;
  hooks.progressEnd = Progress_End;
  hooks.autoSaveProject = AutoSaveProject;

  // The waveform view, after the audio changed under it.
  hooks.openWaveviewWindows = OpenWaveviewWindows;
  hooks.closeWaveviewWindow = WaveviewWindowController_Close;
  hooks.requestWaveviewRedraw = TLRequestWaveviewRedraw;
  hooks.refreshWaveviewIf = RefreshWaveviewIf;
  hooks.updateWaveviewExtent = UpdateWaveviewExtent;
  hooks.updateWaveviewScrollbars = UpdateScrollbars;
  hooks.updateWaveviewTitle = UpdateWaveviewTitle;
  hooks.setWaveviewScaleMode = SetScaleMode;
  hooks.hideInputMeter = HideInputMeter;
  hooks.endWaveviewDrag = Waveview_EndDrag;

  // The waveform view and its time selection, asked by the song.
  hooks.showScorePreviewPane = ShowScorePreviewPane;
  hooks.scrollFrequencyToNoteAt = ScrollFrequencyToNoteAt;
  hooks.waveviewPointerTime = TLGetWaveviewPointerTime;
  hooks.setTimeSelectionFromNotes = SetTimeSelectionFromNotes;
  hooks.isTimeSelectionShown = IsTimeSelectionShown;

  // Playback, which the song's edits and project opens stop, ask and tell.
  hooks.stopPlayback = StopPlayback;
  hooks.isWavePlaying = TLIsWavePlaying;
  hooks.notifyWaveChanged = TLNotifyWaveChanged;
  hooks.playbackNoteIndexExists = TLPlaybackNoteIndexExists;
  hooks.reportNoteSwapToPlayback = TLReportNoteSwapToPlayback;

  // Ripping: the rip options dialog.
  hooks.ripOptionsDeclined = RipOptionsDeclined;

  // The score document telling score drawing and the score window.
  hooks.requestScoreRelayout = RequestScoreRelayout;
  hooks.relayoutScoreView = RelayoutScoreView;
  hooks.saveByDocumentType = SaveByDocumentType;
  hooks.runScoreSavePanel = RunScoreSavePanel;
  hooks.getScoreScrollOffsets = GetScoreScrollOffsets;
  hooks.setScoreScrollOffsets = SetScoreScrollOffsets;

  // The song's reset and the user's new song.
  hooks.releaseRecording = TLDeleteWorkingWaves;
  hooks.freeScoreBuilder = FreeScoreBuilder;
  hooks.confirmDiscardUnsavedWave = ConfirmDiscardUnsavedWave;
  hooks.discardScore = DiscardScore;

  // The main window's frame and the application's activation.
  hooks.toggleViewPagesPane = MainWindow_ToggleViewPagesPane;
  hooks.setRecordItemLabel = MainWindow_SetRecordItemText;
  hooks.applicationActiveChanged = ApplicationActiveChanged;

  // The waveform view's paint, asking playback what it shows.
  hooks.wavePlaybackPosition = TLGetShownPlayPosition;
  hooks.wavePlaybackEnd = TLGetPlayRangeEnd;
  hooks.wavePlaybackStart = TLGetPlayRangeStart;
  hooks.wavePlayingSelection = TLIsPlayingSelection;
  hooks.hoveredBarline = HoveredBarline;
  hooks.wavePlaybackPaused = TLIsPlaybackPaused;
  hooks.wavePreviewPlaying = PreviewPlaying;
  hooks.wavePlayingBars = PlayingBars;
  hooks.rubberBand = RubberBandCorners;

  // Score page drawing for the page item table.
  hooks.measureScorePage = MeasureScorePage;
  hooks.isMultiStaffInstrument = MultiStaffRow;

  // The edit frame reading the waveform view's time axis.
  hooks.viewTimeToBarPosition = ViewTimeToBarPosition;
  hooks.mapTimeToCurrentTrack = MapTimeToCurrentTrack;
  hooks.mapTimeBetweenTracks = MapTimeBetweenTracks;

  // Playback control and score playback.
  hooks.exportTracksMidi = ExportTracksMidi;
  hooks.isScorePlaying = IsScorePlaying;
  hooks.stopScorePlayback = StopScorePlayback;
  hooks.setWavePlayButton = ShowWavePlayButton;
  hooks.setScorePlayButton = ShowScorePlayButton;
  hooks.refreshWaveviewPointer = RefreshWaveviewPointer;
  hooks.scrollWaveviewToTime = ScrollWaveviewToTime;
  // The track editor's selections and bars, as playback chooses its range.
  hooks.timeSelectionSpan = GetShownTimeSelectionSpan;
  hooks.noteSelectionTimeSpan = NoteSelectionSpan;
  hooks.selectedNoteIndexRange = GetSelectedNoteIndexRange;
  hooks.insertionTime = InsertionTime;
  hooks.selectionEndTime = GetSelectionEndTime;
  hooks.selectionEndBarPosition = GetSelectionEndBarPosition;
  hooks.rangeSelectionShown = IsRangeSelectionShown;
  hooks.markedPreviewBar = GetMarkedPreviewBarPosition;
  hooks.barPositionToViewTime = BarPositionToViewTime;
  // Recording into an existing track.
  hooks.prepareInsertedRecording = PrepareInsertedRecording;
  hooks.putBackRecordingTail = PutBackRecordingTail;
  // The score window, followed by score playback.
  hooks.redrawStaffBand = RedrawStaffBandPageWidth;
  hooks.playbackSystemsSetting = PlaybackSystems;

  // The score window's page picker.
  hooks.setScorePageNumber = OutputWindow_SetPageNumber;

  // The dialogs of the instrument chooser, the preferences window and the new recording.
  hooks.saveGeneralSettings = SaveGeneral;
  hooks.runNewSongDialog = RunNewSongDialog;
  hooks.runInstrumentChooser = RunInstrumentChooser;

  // The track undo store keeps the waveview state that the song and the editor cannot read.
  hooks.captureUndoViewExtras = Shell_CaptureUndoViewExtras;
  hooks.restoreUndoPreviewScroll = Shell_RestoreUndoPreviewScroll;

  // The waveform window's scrollers.
  hooks.waveviewScrollerAction = WaveviewWindowController_ScrollerAction;

  // The score dialogs: the tuplet sheet's Apply to All keeps its bracket choice as the setting.
  hooks.setBracketTupletsSetting = SetBracketTupletsSetting;

  // Recording, telling the waveform view and its level meter.
  hooks.showInputMeter = ShowInputMeter;
  hooks.setInputStatus = ReportInputStatus;

  // The dialog of a score object just placed on a note: its text, its chord or its fingering.
  hooks.openScoreObjectDialog = OpenScoreObjectDialog;

  // Score key dispatch: playback, scrolling and paging of the score window.
  hooks.playPauseScore = PlayPauseScore;
  hooks.scrollScoreBy = ScrollScoreBy;
  hooks.pageScoreView = OutputWindow_PageV;

  // Track insertion: the interactive application's mode.
  hooks.applicationMode = ApplicationMode;

  // Score keys K and L: the score window's key-signature and line menus at the pointer.
  hooks.popUpKeySigMenu = PopUpScoreKeySigMenu;
  hooks.popUpLineMenu = PopUpScoreLineMenu;

  // The tuplet shortcuts of the score's keys bracket as the tuplet sheet's choice says.
  hooks.tupletBracketChoice = TupletBracketChoice;

  // Score mouse editing: the keypad lights the selection's values; performance mode; the item's
  // dialog or the page's menus on a double-click or a context click.
  hooks.selectionChanged = UpdateKeypadFromSelection;
  hooks.setPresentation = MainWindow_SetPresentation;
  hooks.showScoreItemUi = ShowScoreItemUi;

  // The keypad palette's window and its layout setting.
  hooks.keypadPlaceButtonView = Keypad_PlaceButtonView;
  hooks.keypadUpdateButtonView = Keypad_UpdateButtonView;
  hooks.keypadResizeWindow = Keypad_ResizeWindow;
  hooks.keypadWideLayoutSetting = Keypad_WideLayoutSetting;
  hooks.setKeypadWideLayoutSetting = Keypad_SetWideLayoutSetting;

  // ==== The window layer.
  hooks.createScoreWindows = CreateScoreWindows;
  // Clicks.
  hooks.scoreMouseDown = HandleScoreMouseDown;
  hooks.waveviewMouseDown = MainWindow_PanesMouseDown;
  hooks.viewPagesMouseDown = ViewPagesMouseDown;
  hooks.viewPagesMouseUp = Sidebar_MouseUp;
  // The score view's scrolling and zoom.
  hooks.scoreViewTopOffset = GetScoreViewTopOffset;
  hooks.scorePage = ScorePage;
  hooks.scorePageCount = ScorePageCount;
  hooks.showScorePage = ShowScorePage;
  hooks.screenZoom = GetScreenZoom;
  hooks.setScoreZoom = SetZoom;
  hooks.screenToDocLength = ScreenToDocLength;
  hooks.scaleToScreen = ScaleToScreen;
  // The waveform view's zoom (Command-= zooms around the middle of the window).
  hooks.waveviewZoom = WaveviewZoom;
  hooks.setWaveviewZoom = SetWaveZoom;
  // A finished rip's event opens the rip.
  hooks.openPendingRip = TLOpenPendingRip;
  // The sidebar's wheel and scrollers, the panes' release and the pointer's leave.
  hooks.viewWheel = MainWindow_Wheel;
  hooks.frameScrollerAction = Sidebar_ScrollerAction;
  hooks.waveviewMouseUp = WaveviewView_MouseUp;
  hooks.pointerLeftWindow = MainWindow_PointerLeft;
  // The keypad palette's clicks.
  hooks.keypadMouseDown = Keypad_ClickAt;
  Hooks_Install(hooks);

  Shell_InstallDropHooks();
}

void Shell_InstallDropHooks() {
  // ==== The drop model: dropped files go to the open-file queue, which then opens.
  Hooks_InstallDropModel(QueueFileToOpen, NoteMultipleFilesQueued, OpenFileQueue);
}
