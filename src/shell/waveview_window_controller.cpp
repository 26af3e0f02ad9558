// The waveform window's controller: the strips of its panes and their actions, whether the
// preview pane is shown, the panes' presses, and the engine's way to the play buttons.
#include "shell/waveview_window_controller.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "audio/playback.h"
#include "editing/editing_globals.h"
#include "editing/pointer_hit_test.h"
#include "editing/selection_clearing.h"
#include "editing/time_selection.h"
#include "editing/waveview_mouse_down.h"
#include "platform/input/keys.h"
#include "platform/platform_globals.h"
#include "platform/windows/scroll_bars.h"
#include "platform/windows/windows.h"
#include "score/score_globals.h"
#include "shell/wave_control_clicks.h"
#include "song/audio_records.h"
#include "song/note_operations.h"
#include "song/note_selections.h"
#include "song/song_globals.h"
#include "song/track_types.h"
#include "song/waveview_view_state.h"
#include "waveview/frequency_axis.h"
#include "waveview/view_control.h"
#include "waveview/waveview_rows.h"
#include "waveview/waveview_state.h"

namespace {

// The scroller's hit parts that its actions read.
enum : int32_t {
  kScrollerNoPart = 0,
  kScrollerPageUp = 1,
  kScrollerKnob = 2,
  kScrollerPageDown = 3,
  kScrollerKnobSlot = 6,
};

struct WaveviewWindowController {
  bool loaded = false;
  // The pane views' press state (`WaveviewView`): the last left press was a double click
  // (`lastDblClicked`), began on a note (`PressOnNote`), and a release left the play to the next
  // key release (`PendingKeyPlay`).
  bool lastDblClicked = false;
  bool pressOnNote = false;
  bool pendingKeyPlay = false;
  bool previewShown = true;
  int32_t pointerPane = 0;  // the pane under the pointer (`WaveviewSection` 1 or 2), 0 none
  TLWVToolbarView performancePlaybackToolbar;
  TLWVToolbarView scorePreviewPlaybackToolbar;
};

// Lives for the whole program: the strips' posted play states find them.
WaveviewWindowController g_Controller;

// A pane's x in the work area: with the time scroll, formed in single precision and cut.
int32_t WorkAreaX(int32_t x) {
  return static_cast<int32_t>(std::trunc(static_cast<float>(x) + g_WaveviewTimeScroll));
}

void Redraw() { Window_Invalidate(static_cast<HWND>(g_WaveviewState.WaveviewWindowHandle)); }

}  // namespace

void WaveviewWindowController_WindowDidLoad() {
  if (g_Controller.loaded) return;
  g_Controller.loaded = true;
  TLWVToolbarView_Init(&g_Controller.performancePlaybackToolbar, WaveviewWindowController_PlayPerformance,
                       WaveviewWindowController_Stop, false);
  TLWVToolbarView_Init(&g_Controller.scorePreviewPlaybackToolbar, WaveviewWindowController_PlayScorePreview,
                       WaveviewWindowController_Stop, false);
  ShowScorePreviewPane();
}

TLWVToolbarView* WaveviewWindowController_Strip(int32_t section) {
  if (!g_Controller.loaded) return nullptr;
  if (section == kSectionPerformance) return &g_Controller.performancePlaybackToolbar;
  if (section == kSectionScorePreview) return &g_Controller.scorePreviewPlaybackToolbar;
  return nullptr;
}

void WaveviewWindowController_Discard() { g_Controller = WaveviewWindowController{}; }

bool WaveviewWindowController_PreviewShown() { return g_Controller.previewShown; }

bool WaveviewWindowController_SetPreviewShown(bool shown) {
  const bool changed = shown != g_Controller.previewShown;
  g_Controller.previewShown = shown;
  return changed;
}

void SetWavePlayButton(int32_t strip, uint32_t state) {
  if (!g_Controller.loaded) return;
  if (strip == 0) TLWVToolbarView_UpdatePlayButton(&g_Controller.performancePlaybackToolbar, state);
  if (strip == 1) TLWVToolbarView_UpdatePlayButton(&g_Controller.scorePreviewPlaybackToolbar, state);
}

void WaveviewWindowController_PlayPerformance() {
  if (TLIsInputBusy()) return;
  TLPlayTrackAudio(false, nullptr, true, false, -1.0f, -1.0f);
}

void WaveviewWindowController_PlayScorePreview() {
  if (TLIsInputBusy()) {
    TLStopInput(false);
    return;
  }
  TLPlayPauseScorePreview(false, nullptr, -1.0f, -1.0f);
}

void WaveviewWindowController_PlayOriginal() { TLPlayOriginalAudio(); }

void WaveviewWindowController_Stop() {
  bool stoppedInput = false;
  if (TLIsInputBusy()) {
    TLStopInput(false);
    stoppedInput = true;
  }
  if (TLIsPlaying(true)) {
    TLStopWavePlayback(1);
    TLStopMidiPlayback();
    SetWavePlayButton(0, 0);
    SetWavePlayButton(1, 0);
    return;
  }
  SetWavePlayButton(0, 0);
  SetWavePlayButton(1, 0);
  if (stoppedInput) return;
  // Stop while idle clears the note selection and the time selection.
  ClearAllWaveviewSelections();
  Redraw();
}

bool WaveviewWindowController_ScrollerAction(int32_t which, int32_t part, double value) {
  if (!Window_IsReal(static_cast<HWND>(g_WaveviewState.WaveviewWindowHandle))) return false;
  const WaveviewLayout& l = g_WaveviewLayout;
  int32_t page = 0;
  float scroll = 0;
  int32_t range = 0;
  switch (which) {
    case kPerformanceScroller:
      page = PerformanceViewHeight();
      scroll = static_cast<float>(g_WaveviewFreqScroll);
      range = g_WaveviewFreqScrollRange;
      break;
    case kScorePreviewScroller:
      page = ScorePreviewHeight();
      scroll = static_cast<float>(g_WaveviewState.PreviewScroll);
      range = l.PreviewScrollRange;
      break;
    case kWaveviewScroller: {
      IntRect area;
      GetWaveviewVisibleArea(0, &area);
      page = std::max(0, area.right - area.left - WaveviewTimeOrigin());
      scroll = g_WaveviewTimeScroll;
      range = l.TimeScrollRange;
      break;
    }
    default:
      return false;
  }
  switch (part) {
    case kScrollerNoPart:
      return true;
    case kScrollerPageUp:
    case kScrollerPageDown: {
      // The fraction in single precision, as the scroller computes it.
      const float moved =
          part == kScrollerPageUp ? scroll - static_cast<float>(page) : scroll + static_cast<float>(page);
      SetWaveScroll(which, static_cast<double>(moved / static_cast<float>(range)));
      break;
    }
    case kScrollerKnob:
    case kScrollerKnobSlot:
      if (which == kPerformanceScroller) {
        SetWaveviewFreqScroll(static_cast<int32_t>(std::trunc(value * range + 0.5)));
      } else if (which == kScorePreviewScroller) {
        SetWaveviewPreviewScroll(static_cast<int32_t>(std::trunc(value * range + 0.5)));
      } else {
        SetWaveviewTimeScroll(static_cast<float>(value * range + 0.5));
        SetWaveScrollX(g_WaveviewTimeScroll);
      }
      break;
    default:
      Window_AssertionFailed("WaveviewWindowController", "Unhandled scroller part");
      return true;
  }
  Redraw();
  return true;
}

void WaveviewView_LeftPress(bool doubleClick) {
  g_Controller.lastDblClicked = doubleClick;
  if (!doubleClick) g_Controller.pressOnNote = g_WaveviewPointerNote >= 0;
}

namespace {

bool SelectionEmpty() { return g_NoteSelectionList == nullptr || g_NoteSelectionList->count == 0; }

}  // namespace

ReleasePlay WaveviewView_MouseUpPlay(bool doubleClick, bool command, bool shift) {
  // While tracks play, a release replays only a selection play.
  if (TLIsPlaying(true) && !TLIsPlayingSelection()) return ReleasePlay::Nothing;
  if (!g_Controller.pressOnNote || SelectionEmpty()) return ReleasePlay::Nothing;
  if (command || shift) {
    g_Controller.pendingKeyPlay = true;
    return ReleasePlay::Pending;
  }
  return doubleClick ? ReleasePlay::PlayWithoutNode : ReleasePlay::PlaySelection;
}

ReleasePlay WaveviewView_KeyUpPlay(bool command, bool shift) {
  if (!g_Controller.pendingKeyPlay) return ReleasePlay::Nothing;
  if (TLIsPlaying(true) && !TLIsPlayingSelection()) return ReleasePlay::Nothing;
  if (command || shift || SelectionEmpty()) return ReleasePlay::Nothing;
  g_Controller.pendingKeyPlay = false;
  return g_ScoreDragInProgress || g_Controller.lastDblClicked ? ReleasePlay::PlayWithoutNode
                                                              : ReleasePlay::PlaySelection;
}

void WaveviewView_Play(ReleasePlay play) {
  if (play != ReleasePlay::PlaySelection && play != ReleasePlay::PlayWithoutNode) return;
  if (g_TLCurrentTrack < 0 || static_cast<uint32_t>(g_TLCurrentTrack) >= g_TLTrackCount) return;
  const bool fromAudio = (g_TLTracks[g_TLCurrentTrack].flags & kTLTrackFlagSequence) != 0;
  TLPlayTrackAudio(true, play == ReleasePlay::PlaySelection ? g_NoteSelectionList : nullptr, true, fromAudio,
                   -1.0f, -1.0f);
}

void WaveviewView_MouseUp() {
  WaveviewView_Play(WaveviewView_MouseUpPlay(g_Controller.lastDblClicked, Key_IsPressed(kKeyCommand, false),
                                             Key_IsPressed(kKeyShift, false)));
}

bool WaveviewView_MouseDown(int32_t section, int32_t x, int32_t y, bool dragStart) {
  TLWVToolbarView* strip = WaveviewWindowController_Strip(section);
  if (!dragStart && strip != nullptr && TLWVToolbarView_Click(strip, x, y)) {
    Redraw();
    return true;
  }
  // The controls drawn over the performance pane: the hover at the press, then the press.
  // A press they take is on no note: its release plays nothing.
  if (section != kSectionPerformance || !Btn_TrackHover(kWaveviewButtonGroup, 0, WorkAreaX(x), y, 0) ||
      !Btn_Click(kWaveviewButtonGroup, 0, dragStart)) {
    return false;
  }
  g_Controller.pressOnNote = false;
  g_Controller.pendingKeyPlay = false;
  return true;
}

bool WaveviewView_PointerMoved(int32_t section, int32_t x, int32_t y) {
  bool changed = false;
  for (int32_t pane : {kSectionPerformance, kSectionScorePreview}) {
    TLWVToolbarView* strip = WaveviewWindowController_Strip(pane);
    if (strip == nullptr) continue;
    const StripButton over = pane == section ? TLWVToolbarView_ButtonAt(*strip, x, y) : StripButton::None;
    changed = TLWVToolbarView_FollowPointer(strip, over) || changed;
  }
  if (changed) Redraw();
  // Entering and leaving a pane restore the arrow; the hit-test below then shapes it.
  if (section != g_Controller.pointerPane) {
    if (g_Controller.pointerPane != 0) WaveviewPointerLeft();
    g_Controller.pointerPane = section;
    if (section != 0) WaveviewPointerEntered();
  }
  const bool button =
      section == kSectionPerformance && Btn_TrackHover(kWaveviewButtonGroup, 0, WorkAreaX(x), y, 0);
  // The hit-test follows the pointer over the panes, and once more as it leaves them.
  const WaveviewHoverState& hover = g_WaveviewHoverState;
  if (section != 0 || hover.overNotes != 0 || hover.previewRow >= 0) {
    SetWaveviewHoverButton(button);
    TrackWaveviewPointer(static_cast<intptr_t>(g_WaveWindow), x, y, section);
  }
  return changed;
}

void ResetWaveviewWindowControllerForTests() { g_Controller = WaveviewWindowController{}; }

void ShowWavePlayButton(int32_t strip, int32_t state) {
  SetWavePlayButton(strip, static_cast<uint32_t>(state));
  Window_RedrawIfVisible(g_WaveWindow);
}
