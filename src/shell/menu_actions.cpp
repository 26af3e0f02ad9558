// The main menu's actions (`Shell_PerformMenuAction`): each runs on the document window that is
// shown, the score window before the waveform window.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <tuple>
#include <unordered_map>

#include "audio/playback.h"
#include "audio/recording.h"
#include "dialogs/about_dialog.h"
#include "dialogs/add_bars_dialog.h"
#include "dialogs/bar_rest_dialog.h"
#include "dialogs/clef_dialog.h"
#include "dialogs/dialogs_globals.h"
#include "dialogs/find_replace_dialog.h"
#include "dialogs/instrument_chooser.h"
#include "dialogs/key_sig_dialog.h"
#include "dialogs/preferences_dialog.h"
#include "dialogs/reverb_dialog.h"
#include "dialogs/symbol_dialog.h"
#include "dialogs/time_sig_dialog.h"
#include "dialogs/transpose_dialog.h"
#include "dialogs/tuplet_dialog.h"
#include "editing/bar_insertion.h"
#include "editing/editing_globals.h"
#include "editing/instrument_separation.h"
#include "editing/join_notes.h"
#include "editing/note_deletion.h"
#include "editing/note_pitch_volume.h"
#include "editing/track_insertion.h"
#include "editing/track_operations.h"
#include "editing/undo_commands.h"
#include "editing/waveview_command.h"
#include "export/export_globals.h"
#include "export/notation_transfer.h"
#include "export/score_midi_export.h"
#include "export/score_playback.h"
#include "host/main_loop.h"
#include "platform/files/folders.h"
#include "platform/input/input_events.h"
#include "platform/messages/message_box.h"
#include "platform/messages/message_tables.h"
#include "platform/platform_globals.h"
#include "platform/system/system_services.h"
#include "platform/windows/scroll_bars.h"
#include "platform/windows/window_table.h"
#include "platform/windows/windows.h"
#include "render/score_printing.h"
#include "render/score_zoom.h"
#include "score/commands/score_create_commands.h"
#include "score/commands/score_editor.h"
#include "score/commands/score_key_dispatch.h"
#include "score/commands/score_notes_commands.h"
#include "score/files/score_closing.h"
#include "score/keypad/keypad_palette.h"
#include "score/playback/performance_mode.h"
#include "score/playback/playback_state.h"
#include "score/pointer/placement_mode.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/view/score_view.h"
#include "score/view/score_zoom_state.h"
#include "shell/create_score_command.h"
#include "shell/document.h"
#include "shell/main_menu.h"
#include "shell/main_window.h"
#include "shell/output_window_controller.h"
#include "shell/score_window.h"
#include "shell/shell_globals.h"
#include "shell/shutdown.h"
#include "shell/track_exports.h"
#include "shell/waveview_window_controller.h"
#include "shell/window_menu.h"
#include "song/document_record.h"
#include "song/instrument_assignment.h"
#include "song/note_operations.h"
#include "song/note_split.h"
#include "song/rip_list.h"
#include "song/song_globals.h"
#include "song/time_base.h"
#include "song/track_editing.h"
#include "song/undo_store.h"
#include "waveview/view_control.h"

namespace {

// The zoom factor of Zoom In (Zoom Out divides by it).
constexpr double kZoomStep = 1.3333333333333333;

// Commands of the two dispatchers: undo, redo, cut, copy, paste, clear, select all.
const std::unordered_map<std::string_view, int> kEditCodes = {
    {"menuEditUndo:", 26}, {"menuEditRedo:", 25}, {"cut:", 24},     {"copy:", 3},
    {"paste:", 22},        {"clear:", 127},       {"selectAll:", 1}};
// Kept out of the table above because Deselect All offers its code to the keypad palette before
// the score, while the codes in the table go straight to the score or waveform dispatcher.
constexpr int kDeselectCode = 27;

// With neither document window as the target the result is 0, so the zoom actions test for `kNone`
// before they use it.
HWND ShownWindow(MenuTarget target) {
  if (target == MenuTarget::kScore) return g_OutputWindow;
  if (target == MenuTarget::kWave) return g_WaveWindow;
  return 0;
}

// Flips a View flag whose window shows or hides with it.
void ToggleViewWindow(bool* flag, HWND window) {
  // The old value is kept because the flag flips before the window is checked. The setting
  // therefore changes even when there is no window to show or hide, and the old value then tells
  // which of the two to do.
  const bool wasOn = *flag;
  *flag = !wasOn;
  if (!Window_IsReal(window)) return;
  if (wasOn) {
    Window_Hide(window);
  } else {
    Window_BringToFront(window);
  }
}

// Flips a View flag of the score's drawing and asks for the score window to be drawn again.
void ToggleScoreViewFlag(bool* flag) {
  *flag = !*flag;
  // The flag is flipped either way; without a real score window there is just nothing to redraw.
  if (Window_IsReal(g_OutputWindow)) Window_Invalidate(g_OutputWindow);
}

// First tries the save that goes by the document's type, and opens the save panel only when that
// returns false. That is why callers pass two commands, the plain save and its "save as"
// counterpart.
void Save(MenuTarget target, int command, int panelCommand) {
  if (target == MenuTarget::kNone) return;
  if (!SaveByDocumentType(command)) RunSavePanel(panelCommand, -1, false);
}

void InsertTrack(bool withBars) {
  // The new track goes right after the current one: with current track 2 the position is 3. A
  // negative current track means there is none, and the new track goes to position 0.
  const uint32_t position = g_TLCurrentTrack >= 0 ? static_cast<uint32_t>(g_TLCurrentTrack) + 1 : 0;
  // A failed insertion ends here, so no bars are added to an existing track and no automatic save
  // is started.
  if (!TLInsertNewTrack(position, 1, 1, 0, 0, 3)) return;
  // The current track is read again here, after the insertion, and not taken from `position`. The
  // bars start at time 0 and run to the duration returned by the call.
  if (withBars) TLInsertBarsInTrack(g_TLCurrentTrack, true, 0.0f, static_cast<float>(TLGetTrackDuration(-1)));
  if (ApplicationModeFlag != 0) AutoSaveProject(1);
}

void DeleteCurrentTrack() {
  // The deletion is reached only while another track would remain. With a single track the user is
  // asked a question instead, and the answer decides whether `SetProjectModified` is called.
  if (g_TLTrackCount >= 2) {
    TLDeleteTrack(g_TLCurrentTrack, 1, 1, 1);
    return;
  }
  TCHAR question[512];
  Msg_LookupKey("MGS_TLnoundo", question, 512);
  if (ShowMessageBox(question, nullptr, kMBYesNo | kMBIconQuestion) == 6) SetProjectModified(1, -1);
}

// What Stop does depends on what was going on. A running input is stopped, and so is running
// playback. Only when neither was active does it clear the note selection, reset the playback
// positions and redraw, so a second press of Stop after playback goes back to the start.
void PlayStopInWave() {
  // The state is read once, before anything is stopped. Read again after the stop calls it could
  // report that nothing was playing, and the first press would also clear the selection.
  const MenuState state = Shell_ReadMenuState();
  const bool inputStopped = state.inputBusy;
  if (inputStopped) TLStopInput(false);
  if (state.playing) {
    TLStopWavePlayback(1);
    TLStopMidiPlayback();
  }
  // Both buttons are set to stopped in every case, before the early return for playback.
  TLSetPlayButtonState(0, kPlayButtonStopped);
  TLSetPlayButtonState(1, kPlayButtonStopped);
  if (state.playing) return;
  if (!inputStopped) {
    TLClearNoteSelection(1);
    TLResetPlaybackPositions();
    Window_RedrawIfVisible(g_WaveWindow);
  }
}

// The two windows use different scales, so each caller passes a pair of values: 100% is 1 for the
// score and 4 for the waveform, and 50% is 0.5 and 2. With no target, nothing happens.
void Zoom(MenuTarget target, double scoreFraction, double waveZoom) {
  if (target == MenuTarget::kScore) {
    // A fixed percentage replaces zoom-to-fit, so that state is turned off first. The Zoom To Fit
    // action does the reverse and turns it on before it sets the zoom it computed.
    SetScoreZoomToFit(false);
    SetScoreZoomPercent(true, scoreFraction);
  } else if (target == MenuTarget::kWave) {
    SetWaveviewZoom(true, waveZoom);
  }
}

// Item n of the key-signature submenus (1..15): its index n - 1, or -1 for another action.
int KeySignatureIndex(std::string_view action, std::string_view prefix) {
  // An action shorter than the prefix simply compares unequal here. Once the test has passed, the
  // action is at least as long as the prefix, so the `substr` on the next line can't throw.
  if (action.substr(0, prefix.size()) != prefix) return -1;
  // The rest is copied into a string because `atoi` needs a terminated one, which a string view
  // doesn't promise. Parsing stops at the colon, so "menuCreateKeySigMaj3:" gives 3 and index 2. A
  // rest that doesn't start with a number gives 0, which the range test turns into -1.
  const int n = std::atoi(std::string(action.substr(prefix.size())).c_str());
  return n >= 1 && n <= 15 ? n - 1 : -1;
}

// The index runs from 0 to 14. For the waveform it is shifted by 7 to a signed value from -7 to 7,
// so index 7 becomes 0 and index 9 becomes 2. The score's commands take the index unshifted, and a
// target of `kNone` goes to them too.
void KeySignature(MenuTarget target, bool major, int index) {
  if (target == MenuTarget::kWave) {
    // The undo step has to be stored before the key signature changes, or it would hold the new
    // state instead of the one to go back to.
    TLStoreUndoStep(nullptr, 0, -1);
    SetKeySignatureAllTracks(g_TLCurrentTrack, index - 7);
    RefreshWaveview();
    SetProjectModified(0, g_TLCurrentTrack);
  } else {
    major ? CreateMajorKeySignature(index) : CreateMinorKeySignature(index);
  }
}

using Action = std::function<void(MenuTarget)>;

// The actions that do the same on either window or need no window, with their numbers.
const std::unordered_map<std::string_view, Action>& Actions() {
  // The table is built on the first call and kept for the rest of the run. Its keys are string
  // views, which is sound only because they point into string literals; a key made from a
  // temporary string would dangle.
  static const std::unordered_map<std::string_view, Action> actions = [] {
    std::unordered_map<std::string_view, Action> a;
    a["menuAppAbout:"] = [](MenuTarget) { OpenAboutDialog(); };
    a["menuAppPreferences:"] = [](MenuTarget) { OpenPreferencesDialog(); };
    a["terminate:"] = [](MenuTarget) {
      // The loop is told to quit only when `Shell_ShouldTerminate` agrees, so a refusal leaves the
      // program running.
      if (Shell_ShouldTerminate()) host::MainLoop_Quit();
    };
    a["menuFileOpen:"] = [](MenuTarget) { RunOpenPanel(kOpenCommand, nullptr); };
    a["menuFileClose:"] = [](MenuTarget t) {
      if (t == MenuTarget::kScore) {
        if (OutputWindow_ShouldClose()) Window_CloseOrHide(g_OutputWindow);  // else the changes are kept
      } else if (t == MenuTarget::kWave) {
        // The waveform window lives in the main window: closing it keeps the program running.
        WaveviewWindowController_Close();
      }
    };
    a["menuFileSave:"] = [](MenuTarget t) {
      // Without a document window the project branch is taken, but `Save` returns at once for
      // `kNone`, so no test is needed here. The two "save as" actions below call the panel
      // directly and have to test for themselves.
      t == MenuTarget::kScore ? Save(t, kSaveScoreCommand, kSaveScoreAsCommand)
                              : Save(t, kSaveProjectCommand, kSaveProjectAsCommand);
    };
    a["menuFileSaveAs:"] = [](MenuTarget t) {
      if (t != MenuTarget::kNone)
        RunSavePanel(t == MenuTarget::kScore ? kSaveScoreAsCommand : kSaveProjectAsCommand, -1, false);
    };
    a["menuFileSaveAsXML:"] = [](MenuTarget t) {
      if (t != MenuTarget::kNone)
        RunSavePanel(t == MenuTarget::kScore ? kExportScoreXmlCommand : kExportTracksXmlCommand, -1, false);
    };
    a["menuFileSendToVelmorin:"] = [](MenuTarget t) {
      if (t == MenuTarget::kScore) {
        SendScoreToVelmorin();
      } else if (t != MenuTarget::kNone) {
        SendTracksToVelmorin();
      }
    };
    a["menuFilePrint:"] = [](MenuTarget) { PrintScore(); };
    a["menuFileShowZurivaFolder:"] = [](MenuTarget) { TLShowRipFolder(-1); };
    a["menuFileRecordAudio:"] = [](MenuTarget) { TLToggleWaveRecording(true); };
    a["menuFileInsertNewTrack:"] = [](MenuTarget) { InsertTrack(true); };
    a["menuFileInsertEmptyTrack:"] = [](MenuTarget) { InsertTrack(false); };
    a["menuFileCreateScore:"] = [](MenuTarget) {
      // The score is offered for discarding only when it has a page. If `DiscardScore` returns
      // false the action stops here and the present score stays; otherwise a new one is created.
      if (g_ScorePageCount > 0 && !DiscardScore("MGS_TLunsavedl", true, true)) return;
      Shell_CreateScore(false);
    };
    a["deselectAll:"] = [](MenuTarget t) {
      if (t == MenuTarget::kScore) {
        // The keypad palette takes Escape first.
        if (!KeypadHandleKey(kDeselectCode)) HandleScoreKey(kDeselectCode);
      } else if (t == MenuTarget::kWave) {
        WaveviewCommand(kDeselectCode, 0);
      }
    };
    a["menuEditDeletePage:"] = [](MenuTarget) { DeleteCurrentPage(false); };
    a["menuEditFindAndReplace:"] = [](MenuTarget) {
      // The dialog isn't opened while pages are still being read; the tuplet dialog further down
      // has the same condition.
      if (!g_ScorePageFacts.pagesBeingRead) OpenFindReplaceDialog();
    };
    a["menuEditStripEndsOfTrack:"] = [](MenuTarget) { TLStripEndsOfTrack(); };
    a["menuEditDeleteCurrentTrack:"] = [](MenuTarget) { DeleteCurrentTrack(); };
    a["menuEditDeleteSelectedTracks:"] = [](MenuTarget) { TLDeleteSelectedTracks(); };
    a["menuViewShowSidebar:"] = [](MenuTarget) { ToggleSidebar(); };
    a["menuViewFullScreen:"] = [](MenuTarget) { menuViewFullScreen(); };
    a["menuViewKeypad:"] = [](MenuTarget) { ToggleViewWindow(&g_ShellSettings.viewPalette, g_KeypadWindow); };
    // Full Detail has no window of its own, so 0 is passed and the call is there to flip the
    // setting.
    a["menuViewFullDetail:"] = [](MenuTarget) { ToggleViewWindow(&g_ShellSettings.viewFullDetail, 0); };
    a["menuViewBadTiming:"] = [](MenuTarget) { ToggleScoreViewFlag(&g_ShellSettings.showBadTiming); };
    a["menuViewVoiceColors:"] = [](MenuTarget) { ToggleScoreViewFlag(&g_ShellSettings.showVoiceNumbers); };
    a["menuViewAttachment:"] = [](MenuTarget) { ToggleScoreViewFlag(&g_ShellSettings.showAttachment); };
    a["menuViewShadedMusic:"] = [](MenuTarget) {
      ToggleScoreViewFlag(&g_ShellSettings.shadeUnhighlightedMusic);
    };
    a["menuViewZoomToFit:"] = [](MenuTarget t) {
      if (t != MenuTarget::kScore) return;
      // The computed zoom is held between 0.1 and 8: a fit of 0.05 becomes 0.1 and one of 12
      // becomes 8.
      const double zoom = std::clamp(ComputeFitZoom(), 0.1, 8.0);
      SetScoreZoomToFit(true);
      SetScoreZoom(true, zoom);
    };
    a["menuViewZoomTo50:"] = [](MenuTarget t) { Zoom(t, 0.5, 2); };
    a["menuViewZoomTo100:"] = [](MenuTarget t) { Zoom(t, 1, 4); };
    a["menuViewZoomTo200:"] = [](MenuTarget t) { Zoom(t, 2, 8); };
    a["menuViewZoomIn:"] = [](MenuTarget t) {
      if (t != MenuTarget::kNone) Window_ZoomBy(ShownWindow(t), kZoomStep);
    };
    a["menuViewZoomOut:"] = [](MenuTarget t) {
      // Dividing by the same step that Zoom In multiplies by makes the two cancel out: 1 goes to
      // about 1.33 and back to 1, apart from any limits or rounding in `Window_ZoomBy`.
      if (t != MenuTarget::kNone) Window_ZoomBy(ShownWindow(t), 1 / kZoomStep);
    };
    a["menuViewPerformanceMode:"] = [](MenuTarget) {
      if (g_ScoreViewFacts.performanceMode) {
        LeavePerformanceMode();
      } else {
        EnterPerformanceMode();
      }
    };
    a["menuNotesTranspose:"] = [](MenuTarget t) {
      if (t == MenuTarget::kNone) return;
      // The score's transposition needs the current page's data.
      if (!TLIsInputBusy() && !(t == MenuTarget::kScore && Shell_ReadMenuState().pageUnloaded)) {
        // The argument tells the dialog what it works on: 1 for the waveform window's tracks, 0
        // for the score. It is skipped while input is busy on either window, and for the score
        // also while the page is unloaded.
        RunTransposeDialog(t == MenuTarget::kWave ? 1 : 0);
      }
      // The reset is requested even when the dialog was skipped; only the return for `kNone` above
      // avoids it.
      RequestWaveviewPointerReset();
    };
    a["menuNotesMoveUpAStaff:"] = [](MenuTarget) { MoveSelectionToStaff(-1); };
    a["menuNotesMoveDownAStaff:"] = [](MenuTarget) { MoveSelectionToStaff(1); };
    a["menuNotesToggleInvisibility:"] = [](MenuTarget) { ToggleSelectionInvisibility(); };
    a["menuNotesTranscribe:"] = [](MenuTarget) { TLSeparateInstruments(); };
    a["menuNotesJoinNotes:"] = [](MenuTarget) { TLJoinSelectedNotes(); };
    for (const auto& [action, parts] : {std::pair<std::string_view, int>{"menuNotesSplitNote2:", 2},
                                        {"menuNotesSplitNote3:", 3},
                                        {"menuNotesSplitNote4:", 4}}) {
      // The number is copied into the lambda, as in the other loops of this function, because the
      // action runs long after the loop variable is gone. A capture by reference would dangle.
      a[action] = [parts = parts](MenuTarget) { TLSplitNote(parts, -1, 1, -1, -1); };
    }
    a["menuNotesPitchQuantize:"] = [](MenuTarget) {
      // Only the bit of value 8 in the note mode counts, whatever else is set: mode 12 passes 1
      // and mode 4 passes 0.
      TLQuantizeSelectedNotesPitch((g_WaveviewNoteMode & 8) != 0 ? 1 : 0, false, true, false);
    };
    a["menuNotesPitchFlatten:"] = [](MenuTarget) { TLFlattenSelectedNotesPitch(); };
    a["menuNotesPitchSlideUp:"] = [](MenuTarget) { TLSlideSelectedNotesUp(); };
    a["menuNotesPitchSlideDown:"] = [](MenuTarget) { TLSlideSelectedNotesDown(); };
    a["menuNotesPitchAddVibrato:"] = [](MenuTarget) { TLAddVibratoToSelectedNotes(false, true, false); };
    for (const auto& [action, dB] : {std::pair<std::string_view, double>{"menuNotesVolumeIncrease3dB:", 3.0},
                                     {"menuNotesVolumeDecrease3dB:", -3.0},
                                     {"menuNotesVolumeDouble:", 10.0},
                                     {"menuNotesVolumeHalve:", -10.0}}) {
      // The values are changes in decibels, not factors. Double and Halve pass +10 and -10,
      // following the rule of thumb that 10 dB sounds about twice or half as loud.
      a[action] = [dB = dB](MenuTarget) { ChangeSelectedNotesVolume(static_cast<float>(dB)); };
    }
    for (const auto& [action, level] : {std::pair<std::string_view, int>{"menuNotesVolumeSetTo25:", 25},
                                        {"menuNotesVolumeSetTo50:", 50},
                                        {"menuNotesVolumeSetTo75:", 75},
                                        {"menuNotesVolumeSetTo100:", 100}}) {
      a[action] = [level = level](MenuTarget) { SetSelectedNotesVolume(level); };
    }
    a["menuNotesInsertBarInCurrentTrack:"] = [](MenuTarget) {
      // The three Insert Bar actions work only when the note mode is exactly 4 and otherwise do
      // nothing. This one and the next differ only in the second argument, 0 for the current track
      // and 2 for all tracks.
      if (g_WaveviewNoteMode == 4) TLInsertBars(1, 0, false);
    };
    a["menuNotesInsertBarInAllTracks:"] = [](MenuTarget) {
      if (g_WaveviewNoteMode == 4) TLInsertBars(1, 2, false);
    };
    a["menuNotesInsertBarOther:"] = [](MenuTarget) {
      if (g_WaveviewNoteMode == 4) OpenAddBarsDialog();
    };
    a["menuNotesMoveNotesToTrack:"] = [](MenuTarget) { TLMoveSelectedNotesToTrack(false, true); };
    a["menuNotesCopyNotesToTrack:"] = [](MenuTarget) { TLMoveSelectedNotesToTrack(true, true); };
    a["menuNotesAssignLastInstrument:"] = [](MenuTarget) { TLAssignLastInstrument(); };
    a["menuNotesUnsetInstrument:"] = [](MenuTarget) { TLUnsetInstrument(); };
    a["menuProjectSetInstrumentForCurrentTrack:"] = [](MenuTarget) {
      // A negative index means that no track is selected, so there is nothing to give an
      // instrument to and the chooser isn't opened.
      if (Shell_ReadMenuState().firstSelectedTrack < 0) return;
      RunInstrumentChooser(kInstModeSelectedTracks);
    };
    // The sheets' argument: 1 when they apply to the tracks (the waveform window is shown).
    a["menuCreateKeySigByNumber:"] = [](MenuTarget t) { RunKeySigDialog(t == MenuTarget::kWave ? 1 : 0); };
    a["menuCreateTimeSig:"] = [](MenuTarget t) {
      // Busy input blocks the dialog only for the waveform window; the score's time signature can
      // be set meanwhile.
      if (t == MenuTarget::kWave && TLIsInputBusy()) return;
      RunTimeSigDialog(t == MenuTarget::kWave ? 1 : 0);
    };
    a["menuCreateBarRestOne:"] = [](MenuTarget) { CreateBarRest(1); };
    a["menuCreateBarRestMultiple:"] = [](MenuTarget) { OpenBarRestDialog(); };
    // The kind of barline is the name's position in the list: standard is 0, double 1, and so on
    // to 6 for the start-and-end repeat. Reordering the list or inserting a name in the middle
    // would change the kind that later entries create.
    int barline = 0;
    for (std::string_view action :
         {"menuCreateBarlineStandard:", "menuCreateBarlineDouble:", "menuCreateBarlineFinal:",
          "menuCreateBarlineCodaGap:", "menuCreateBarlineStartRepeat:", "menuCreateBarlineEndRepeat:",
          "menuCreateBarlineStartAndEndRepeat:"}) {
      a[action] = [kind = barline++](MenuTarget) { CreateBarline(kind); };
    }
    a["menuCreateClef:"] = [](MenuTarget) { OpenClefDialog(); };
    a["menuCreateSymbol:"] = [](MenuTarget) { OpenSymbolDialog(); };
    a["menuCreateChordDiagram:"] = [](MenuTarget) { CreateChordDiagram(); };
    a["menuCreateTuplet:"] = [](MenuTarget) {
      if (!g_ScorePageFacts.pagesBeingRead) OpenTupletDialog();
    };
    int line = 0;
    for (std::string_view action :
         {"menuCreateLineCrescendo:", "menuCreateLineDiminuendo:", "menuCreateLineSlurAbove:",
          "menuCreateLineSlurBelow:", "menuCreateLineRepeatEnding:"}) {
      // The counter is read and advanced when the lambda is made, not when it runs, so each action
      // keeps its own number: crescendo 0, diminuendo 1, up to repeat ending 4.
      a[action] = [kind = line++](MenuTarget) { CreateLine(kind); };
    }
    // These kinds are written out because they don't form one run: the five text entries are 0 to
    // 4, while the rehearsal mark is 256.
    for (const auto& [action, kind] : {std::pair<std::string_view, int>{"menuCreateTextExpression:", 0},
                                       {"menuCreateTextTechnique:", 1},
                                       {"menuCreateTextTempo:", 2},
                                       {"menuCreateTextLyrics:", 3},
                                       {"menuCreateTextMiscellaneous:", 4},
                                       {"menuCreateRehearsalMark:", 256}}) {
      a[action] = [kind = kind](MenuTarget) { CreateTextObject(kind); };
    }
    a["menuCreateTextChordSymbol:"] = [](MenuTarget) { CreateChordSymbol(); };
    a["menuCreateTextFingering:"] = [](MenuTarget) { CreateFingering(); };
    for (const auto& [action, tag] : {std::pair<std::string_view, int>{"menuCreateTextTitle:", 7},
                                      {"menuCreateTextSubtitle:", 8},
                                      {"menuCreateTextComposer:", 9},
                                      {"menuCreateTextLyricist:", 10},
                                      {"menuCreateTextCopyright:", 11}}) {
      a[action] = [tag = tag](MenuTarget) { CreatePageText(tag - 2); };
    }
    a["menuPlayPlayPause:"] = [](MenuTarget t) {
      if (t == MenuTarget::kScore) {
        PlayPauseScore();
      } else if (t == MenuTarget::kWave) {
        // While input is busy this command stops the input and does nothing more; it takes a
        // second press to start the preview.
        if (TLIsInputBusy()) {
          TLStopInput(false);
        } else {
          TLPlayPauseScorePreview(false, nullptr, -1, -1);
        }
      }
    };
    a["menuPlayStop:"] = [](MenuTarget t) {
      if (t == MenuTarget::kScore) {
        StopScorePlayback();
      } else if (t == MenuTarget::kWave) {
        PlayStopInWave();
      }
    };
    // The levels start at -1, not 0: Meccanico is -1, Senza Espress 0, Poco 1, Espressivo 2 and
    // Molto 3. The cast therefore has to be to a signed type to keep the first one negative.
    int espressivo = -1;
    for (std::string_view action :
         {"menuPlayEspressivoMeccanico:", "menuPlayEspressivoSenzaEspress:", "menuPlayEspressivoPocoEspress:",
          "menuPlayEspressivoEspressivo:", "menuPlayEspressivoMoltoEspress:"}) {
      a[action] = [level = espressivo++](MenuTarget) { SetPlayEspressivo(static_cast<int8_t>(level)); };
    }
    // These styles count from 0 for None to 5 for Dotted Eighths, again by position in the list,
    // so the order of the names matters.
    int swing = 0;
    for (std::string_view action :
         {"menuPlaySwingNone:", "menuPlaySwingLight:", "menuPlaySwingStandard:", "menuPlaySwingHeavy:",
          "menuPlaySwingNotesInegales:", "menuPlaySwingDottedEighths:"}) {
      a[action] = [style = swing++](MenuTarget) { SetPlayRhythmStyle(static_cast<uint8_t>(style)); };
    }
    a["menuPlayReverb:"] = [](MenuTarget) { OpenReverbDialog(); };
    a["menuPlayPlayTrack:"] = [](MenuTarget) {
      if (!TLIsInputBusy()) TLPlayTrackAudio(false, nullptr, true, false, -1, -1);
    };
    a["menuHelpGlyphanoteHelp:"] = [](MenuTarget) { Shell_OpenUserGuide(); };
    for (std::string_view action : {"menuWindowMiniaturize:", "menuWindowZoom:", "menuWindowOutput:",
                                    "menuWindowWaveView:", "menuWindowScannedPage:", "menuWindowInkmarks:"}) {
      // Window actions are passed on under their own name instead of a number. The captured view
      // stays valid because it points to a string literal, and the string is made only when the
      // action runs.
      a[action] = [action](MenuTarget) { Shell_PerformWindowMenuAction(std::string(action)); };
    }
    return a;
  }();
  return actions;
}

}  // namespace

// The name is first turned into a full path. The flag then only chooses how that path is opened,
// through the help call or the general one.
void Shell_OpenResource(const char16_t* name, bool help) {
  TCHAR path[kFolderPathUnits];
  File_ResourcePath(path, name);
  if (help) {
    Help_Open(path);
  } else {
    Shell_Open(path);
  }
}

void Shell_OpenUserGuide() { Shell_OpenResource(kUserGuideName, true); }

void Shell_OpenMakerWebsite() {
  TCHAR address[512];
  // The address is looked up by key in the message table, so it can be changed there without
  // touching this code.
  Msg_LookupKey("WWW_quillmere", address, 512);
  Shell_Open(address);
}

// Tries three sources in turn: the edit codes, the numbered key signatures and the table of
// actions. The result says whether the action is known, not whether it did anything: Copy with no
// document window returns true without effect, and false comes back only when none of the three
// has the name.
bool Shell_PerformMenuAction(std::string_view action) {
  // The target is worked out anew on every call from the present state, so an action goes to the
  // window shown at that moment and not to one remembered from earlier.
  const MenuTarget target = Shell_MenuTarget(Shell_ReadMenuState());
  if (const auto code = kEditCodes.find(action); code != kEditCodes.end()) {
    if (target == MenuTarget::kScore) {
      HandleScoreKey(code->second);
      // The palette lights what the command selected (a paste waiting for its click keeps it).
      if (!g_PlacementMode) UpdateKeypadFromSelection();
    } else if (target == MenuTarget::kWave) {
      WaveviewCommand(code->second, 0);
    }
    return true;
  }
  for (const auto& [prefix, major] :
       {std::pair<std::string_view, bool>{"menuCreateKeySigMaj", true}, {"menuCreateKeySigMin", false}}) {
    // The numbered names aren't in the table, so they are taken apart here first.
    // "menuCreateKeySigMin8:" gives index 7 with `major` false. "menuCreateKeySigByNumber:"
    // matches neither prefix, and a number outside 1 to 15 gives -1; both go on to the table
    // lookup.
    if (const int index = KeySignatureIndex(action, prefix); index >= 0) {
      KeySignature(target, major, index);
      return true;
    }
  }
  // The lookup works with a plain string view, so no string is built for it. Each entry is called
  // with the target and decides for itself what to do when that is `kNone`.
  const auto found = Actions().find(action);
  if (found == Actions().end()) return false;
  found->second(target);
  return true;
}
