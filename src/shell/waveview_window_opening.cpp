// The waveform window opened in the main window's document area (`OpenWaveviewWindows`) and closed
// there (File > Close), its score-preview pane shown or hidden by the song's tracks
// (`ShowScorePreviewPane`), and its panes as `dump waveview` lists them.
#include <string>
#include <utility>

#include "audio/playback.h"
#include "platform/files/folders.h"
#include "platform/platform_globals.h"
#include "platform/tasks/main_queue.h"
#include "platform/tasks/tasks.h"
#include "platform/windows/window_table.h"
#include "platform/windows/windows.h"
#include "shell/main_window.h"
#include "shell/waveview_window_controller.h"
#include "shell/window_menu.h"
#include "song/rip_list.h"
#include "song/song_clear.h"
#include "song/song_globals.h"
#include "song/track_types.h"
#include "waveview/unsaved_wave.h"
#include "waveview/view_control.h"
#include "waveview/waveview_rows.h"
#include "waveview/waveview_state.h"
#include "waveview/waveview_window.h"

namespace {

bool WindowExists() { return Window_IsReal(static_cast<HWND>(g_WaveviewState.WaveviewWindowHandle)); }

// No tracks, or one track filled from recorded or opened audio (bit 7 of its flag byte: shown as a
// pitch contour): the preview pane is hidden.
bool PreviewMustHide() {
  return g_TLTrackCount == 0 || (g_TLTrackCount == 1 && (g_TLTracks[0].flags & kTLTrackFlagSequence) != 0);
}

}  // namespace

void OpenWaveviewWindows() {
  Vel_Init();
  // The waveform window is the main window's document area: without the main window there is
  // nothing to show it in.
  if (!Window_IsReal(g_WaveWindow)) return;
  const bool exists = WindowExists();
  MainWindow_OrderFront(MainChildWindow::Waveview);
  WaveviewWindowController_WindowDidLoad();  // once
  if (exists) return;
  Waveview_SetWindow(g_WaveWindow);
  UpdateWaveviewScrollbars(0, 0, 1);
  ShowScorePreviewPane();
}

void ShowScorePreviewPane() {
  // The track store may add or remove tracks on a task: the window is laid out on the main queue.
  if (!Task_IsMainTask()) {
    MainQueue_Post(ShowScorePreviewPane);
    return;
  }
  if (!WindowExists()) return;
  if (!WaveviewWindowController_SetPreviewShown(!PreviewMustHide())) return;
  // The main window lays the panes out again: the divider back at the stored height, or the
  // preview pane and its scroller hidden.
  MainWindow_AdjustChildrenToFit();
}

bool WaveviewWindowController_Close() {
  if (!Window_IsReal(static_cast<HWND>(g_WaveviewState.WaveviewWindowHandle))) return false;
  if (!ConfirmDiscardUnsavedWave()) return false;  // `windowShouldClose:`
  // `windowWillClose:`. The waveform window is the main window's document area, so closing it
  // empties that area; the main window and the program stay.
  TLStopWavePlayback(1);
  TLStopMidiPlayback();
  ClearSong(false, false, 0, -1);
  TLSaveRipList(nullptr, true);
  if (Window_IsReal(g_MeterWindow)) Window_Close(g_MeterWindow);
  SetMeterWindow(0);
  setMainMenu();
  MainWindow_OrderFront(MainChildWindow::None);  // no document scrollers
  Waveview_SetWindow(0);
  WaveviewWindowController_Discard();  // the next `OpenWaveviewWindows` makes it anew
  return true;
}

std::string WaveviewWindow_DumpText() {
  std::string text;
  for (const auto& [section, name] :
       {std::pair{kSectionPerformance, "performance"}, std::pair{kSectionScorePreview, "preview"}}) {
    const FrameRect r = MainWindow_WaveviewPane(section);
    const TLWVToolbarView* strip = WaveviewWindowController_Strip(section);
    if (r.width <= 0 || r.height <= 0 || strip == nullptr) continue;
    text += std::string("pane ") + name + ": " + std::to_string(r.x) + "," + std::to_string(r.y) + " " +
            std::to_string(r.width) + "x" + std::to_string(r.height) + " play " +
            (strip->playImage.empty() ? "none" : strip->playImage) + " stop " + strip->stopImage + "\n";
  }
  // The score preview's rows: each track's row top and height in the pane's content, and the
  // pane's scroll.
  if (g_TLTrackCount > 0) {
    text += "preview rows:";
    for (uint32_t t = 0; t < g_TLTrackCount; ++t) {
      const int32_t track = static_cast<int32_t>(t);
      text += " " + std::to_string(GetTrackRowTop(track)) + "+" + std::to_string(GetTrackRowHeight(track));
    }
    text += " scroll " + std::to_string(g_WaveviewState.PreviewScroll) + "\n";
  }
  return text;
}
