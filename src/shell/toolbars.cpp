// The toolbars' item lists and the actions of `QMToolbarActions`.
#include "shell/toolbars.h"

#include <algorithm>
#include <array>

#include "audio/recording.h"
#include "dialogs/preferences_dialog.h"
#include "dialogs/time_sig_dialog.h"
#include "dialogs/transpose_dialog.h"
#include "editing/editing_globals.h"
#include "editing/instrument_separation.h"
#include "editing/track_insertion.h"
#include "export/notation_transfer.h"
#include "platform/files/folders.h"
#include "platform/input/input_events.h"
#include "platform/messages/message_tables.h"
#include "platform/system/system_services.h"
#include "render/score_printing.h"
#include "render/score_zoom.h"
#include "score/files/score_closing.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/view/score_view.h"
#include "score/view/score_zoom_state.h"
#include "shell/create_score_command.h"
#include "shell/document.h"
#include "shell/main_menu.h"
#include "shell/output_window_controller.h"
#include "shell/score_window.h"
#include "shell/shell_globals.h"
#include "song/audio_records.h"
#include "song/song_globals.h"
#include "song/track_editing.h"
#include "waveview/view_control.h"

namespace {

constexpr std::uint8_t kTrackFlagTranscribable = 0x80;

using Action = void (*)();

// One item of one toolbar: its identifier, its action's name and the code that runs it (null: a
// group whose steps act, so the item itself is disabled).
struct ToolbarItem {
  ToolbarWindow window;
  const char* identifier;
  const char* action;
  Action run;
};

void CreateNewTrack() {
  const unsigned position = ToolbarNewTrackPosition(g_TLTrackCount, g_TLCurrentTrack);
  const bool inserted = TLInsertNewTrack(position, 1, 1, 0, 0, 3);
  if (ApplicationModeFlag != 0 && inserted) AutoSaveProject(1);
}

// The fit flag makes the score window fit the page again on later resizes; a fixed zoom clears it.
void ZoomToFit() {
  const double zoom = ToolbarFitZoom(ComputeFitZoom());
  SetScoreZoomToFit(true);
  SetScoreZoom(true, zoom);
}
void ScoreZoomPercent(double fraction) {
  SetScoreZoomToFit(false);
  SetScoreZoomPercent(true, fraction);
}
void ZoomTo100() { ScoreZoomPercent(1.0); }
void ZoomTo200() { ScoreZoomPercent(2.0); }

// The waveform view's zoom is its pixels a second divided by 32: 4 is 100 %.
void WaveZoom50() { SetWaveviewZoom(true, 2.0); }
void WaveZoom100() { SetWaveviewZoom(true, 4.0); }
void WaveZoom200() { SetWaveviewZoom(true, 8.0); }

void RecordNewTrack() { TLToggleWaveRecording(true); }

// The score's transpose sheet waits while input runs or a score file is being read.
void OutputTranspose() {
  if (TLIsInputBusy() || g_ScorePageFacts.pagesBeingRead) return;
  RunTransposeDialog(0);
}

// The tracks' transpose sheet; afterwards the waveform view's pointer is set back to the arrow.
void WaveviewTranspose() {
  if (!TLIsInputBusy()) {
    RunTransposeDialog(1);
  }
  RequestWaveviewPointerReset();
}

// The time signature sheet, applying to the tracks.
void WaveviewSetTimeSig() {
  if (TLIsInputBusy()) return;
  RunTimeSigDialog(1);
}

void FileOpen() { RunOpenPanel(kOpenCommand, nullptr); }

void SaveOrPanel(int command) {
  if (!SaveByDocumentType(command)) RunScoreSavePanel(command);
}
void OutputFileSave() { SaveOrPanel(kSaveScoreCommand); }
void OutputFileSaveMusicXML() { RunScoreSavePanel(kExportScoreXmlCommand); }
void WaveviewSave() { SaveOrPanel(kSaveProjectAsCommand); }
void WaveviewSaveMusicXML() { RunScoreSavePanel(kExportTracksXmlCommand); }

void WaveviewCreateScore() {
  if (g_ScorePageCount > 0 && !DiscardScore("MGS_TLunsavedl", true, true)) return;
  Shell_CreateScore(false);
}

void Nothing() {}

void PrintTheScore() { PrintScore(); }

constexpr ToolbarWindow kOnMain = ToolbarWindow::Main;
constexpr ToolbarWindow kOnScore = ToolbarWindow::Score;
constexpr ToolbarWindow kOnWave = ToolbarWindow::Waveview;

// Every item of the three toolbars that has an action. The page picker itself is a group: its
// two steps are the items that act.
constexpr std::array<ToolbarItem, 27> kItems = {{
    {kOnMain, "open", "fileOpen:", FileOpen},
    {kOnMain, "recordTrack", "recordNewTrack:", RecordNewTrack},
    {kOnMain, "createTrack", "createNewTrack:", CreateNewTrack},
    {kOnMain, "preferences", "filePreferences:", OpenPreferencesDialog},
    {kOnMain, "help", "helpContents:", Shell_OpenUserGuide},
    {kOnMain, "web", "helpQuillmereWebsite:", Shell_OpenMakerWebsite},
    {kOnScore, "pagePicker", "outputPrevPage:", nullptr},
    // The page picker's previous-page and next-page items.
    {kOnScore, "prevOutputPageToolbarItem", "outputPrevPage:", [] { OutputWindow_StepPage(-1); }},
    {kOnScore, "nextOutputPageToolbarItem", "outputNextPage:", [] { OutputWindow_StepPage(1); }},
    {kOnScore, "zoomToFit", "outputZoomToFit:", ZoomToFit},
    {kOnScore, "zoomTo100", "outputZoomTo100:", ZoomTo100},
    {kOnScore, "zoomTo200", "outputZoomTo200:", ZoomTo200},
    {kOnScore, "saveScore", "outputFileSave:", OutputFileSave},
    {kOnScore, "saveMusicXML", "outputFileSaveMusicXML:", OutputFileSaveMusicXML},
    {kOnScore, "sendToVelmorin", "outputFileSendToVelmorin:", SendScoreToVelmorin},
    {kOnScore, "printScore", "filePrint:", PrintTheScore},
    {kOnScore, "transpose", "outputTranspose:", OutputTranspose},
    {kOnWave, "setTimeSig", "waveviewSetTimeSig:", WaveviewSetTimeSig},
    {kOnWave, "transcribeAndEdit", "waveviewTranscribe:", TLSeparateInstruments},
    {kOnWave, "createScore", "waveviewCreateScore:", WaveviewCreateScore},
    {kOnWave, "zoom50", "waveviewZoom50:", WaveZoom50},
    {kOnWave, "zoom100", "waveviewZoom100:", WaveZoom100},
    {kOnWave, "zoom200", "waveviewZoom200:", WaveZoom200},
    {kOnWave, "save", "waveviewSave:", WaveviewSave},
    {kOnWave, "saveMusicXML", "waveviewSaveMusicXML:", WaveviewSaveMusicXML},
    // The waveform window's send item has an action that does nothing.
    {kOnWave, "sendToVelmorin", "waveviewSendToVelmorin:", Nothing},
    {kOnWave, "transpose", "waveviewTranspose:", WaveviewTranspose},
}};

const ToolbarItem* FindItem(ToolbarWindow window, std::string_view identifier) {
  for (const ToolbarItem& item : kItems) {
    if (item.window == window && identifier == item.identifier) return &item;
  }
  return nullptr;
}

}  // namespace

const std::vector<std::string>& ToolbarItemIdentifiers(ToolbarWindow window) {
  static const std::vector<std::string> kMain = {
      "open",        "vl1",  "recordTrack", "createTrack", std::string(kFlexibleSpaceItem),
      "preferences", "help", "vl2",         "web"};
  static const std::vector<std::string> kScore = {"pagePicker",     "vl1",        "zoomToFit", "zoomTo100",
                                                  "zoomTo200",      "vl2",        "saveScore", "saveMusicXML",
                                                  "sendToVelmorin", "printScore", "vl3",       "transpose"};
  static const std::vector<std::string> kWave = {
      "setTimeSig", "transcribeAndEdit", "createScore",    "vl1", "zoom50",   "zoom100", "zoom200", "vl2",
      "save",       "saveMusicXML",      "sendToVelmorin", "vl3", "transpose"};
  switch (window) {
    case ToolbarWindow::Main:
      return kMain;
    case ToolbarWindow::Score:
      return kScore;
    case ToolbarWindow::Waveview:
      break;
  }
  return kWave;
}

std::vector<std::string> ToolbarAllowedItemIdentifiers(ToolbarWindow window) {
  return ToolbarItemIdentifiers(window);
}

std::vector<std::string> ToolbarDefaultItemIdentifiers(ToolbarWindow window) {
  std::vector<std::string> items = ToolbarItemIdentifiers(window);
  if (window == ToolbarWindow::Main) {
    // The maker's web page has no address that answers ("WWW_quillmere" is a placeholder), so its
    // item and the separator before it start hidden, as the Help menu leaves its item out.
    std::erase(items, "web");
    std::erase(items, "vl2");
  } else if (!Vel_FindApplication()) {
    std::erase(items, "sendToVelmorin");
  }
  return items;
}

bool ToolbarItemIsSeparator(std::string_view identifier) {
  return identifier == "vl1" || identifier == "vl2" || identifier == "vl3" ||
         identifier == kFlexibleSpaceItem;
}

std::string QMToolbarActions_ActionOf(ToolbarWindow window, std::string_view identifier) {
  const ToolbarItem* item = FindItem(window, identifier);
  return item != nullptr ? item->action : "";
}

bool QMToolbarActions_Validate(ToolbarWindow window, std::string_view identifier) {
  if (FindItem(window, identifier) == nullptr) return false;
  if (window == kOnWave && identifier == "transcribeAndEdit") {
    const int32_t current = g_TLCurrentTrack;
    return current >= 0 && static_cast<uint32_t>(current) < g_TLTrackCount &&
           (g_TLTracks[current].flags & kTrackFlagTranscribable) != 0;
  }
  return true;
}

bool QMToolbarActions_Available(ToolbarWindow window, std::string_view identifier) {
  const ToolbarItem* item = FindItem(window, identifier);
  return item != nullptr && item->run != nullptr;
}

bool QMToolbarActions_Enabled(ToolbarWindow window, std::string_view identifier) {
  return QMToolbarActions_Available(window, identifier) && QMToolbarActions_Validate(window, identifier);
}

bool QMToolbarActions_Perform(ToolbarWindow window, std::string_view identifier) {
  if (!QMToolbarActions_Enabled(window, identifier)) return false;
  FindItem(window, identifier)->run();
  return true;
}

double ToolbarFitZoom(double fitZoom) {
  if (!(fitZoom == fitZoom)) return 1.0;  // not a number: the normal size
  return std::clamp(fitZoom, 0.1, 8.0);
}

unsigned ToolbarNewTrackPosition(unsigned trackCount, int currentTrack) {
  if (trackCount == 0 || currentTrack < 0) return 0;
  return std::min(trackCount, static_cast<unsigned>(currentTrack) + 1);
}
