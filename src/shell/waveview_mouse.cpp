// Presses and drags in the waveform window's panes, measured against the view.
#include "shell/waveview_mouse.h"

#include <algorithm>
#include <cmath>

#include "dialogs/dialogs_globals.h"
#include "dialogs/instrument_chooser.h"
#include "editing/barline_drag.h"
#include "editing/edit_frame.h"
#include "editing/editing_globals.h"
#include "editing/pointer_hit_test.h"
#include "editing/rubber_band.h"
#include "editing/time_selection.h"
#include "editing/waveview_drags.h"
#include "editing/waveview_mouse_down.h"
#include "editing/waveview_note_drags.h"
#include "platform/hooks.h"
#include "platform/input/cursors.h"
#include "platform/input/input_events.h"
#include "platform/input/keys.h"
#include "platform/platform_globals.h"
#include "platform/tasks/null_events.h"
#include "platform/tasks/tasks.h"
#include "platform/windows/window_table.h"
#include "platform/windows/windows.h"
#include "shell/context_menus.h"
#include "shell/waveview_pointer.h"
#include "shell/waveview_scrolling.h"
#include "shell/waveview_window_controller.h"
#include "song/song_globals.h"
#include "song/time_base.h"
#include "song/track_editing.h"
#include "song/waveview_records.h"
#include "song/waveview_view_state.h"
#include "waveview/frequency_axis.h"
#include "waveview/preview_records.h"
#include "waveview/view_control.h"
#include "waveview/waveview_state.h"

namespace {

// Pixels the time axis moves per update while a drag holds the pointer past an edge.
constexpr int32_t kAutoScrollStep = 32;

// The work-area x of pane x: the label columns left of the time origin do not scroll.
int32_t WorkX(int32_t x) {
  const int32_t origin = WaveviewTimeOrigin();
  return x < origin ? x : static_cast<int32_t>(std::trunc(static_cast<float>(x) + g_WaveviewTimeScroll));
}

float TimeAtWorkX(int32_t v, int32_t extra) {
  return static_cast<float>((v - WaveviewTimeOrigin() + extra) / WaveviewPixelsPerSecond());
}

// Where the pane of the last press lies in the window's content: the drags read the pointer in
// the window and measure it from there.
int32_t g_paneLeft = 0, g_paneTop = 0;

// The pointer in the pressed pane's coordinates (outside it too).
void PointerInPane(int32_t* x, int32_t* y) {
  int32_t mx = 0, my = 0;
  Mouse_GetPosition(&mx, &my);
  *x = mx - g_paneLeft;
  *y = my - g_paneTop;
}

// A drag's update works at most once a tick of the centisecond clock: false when `takeTick` (the
// drag record's) finds this tick processed already; else the pointer is read.
bool NextTickPointer(bool (*takeTick)(int32_t), int32_t* x, int32_t* y) {
  if (!takeTick(Time_Centiseconds())) return false;
  PointerInPane(x, y);
  return true;
}

int32_t VisibleWidth() {
  IntRect visible;
  GetWaveviewVisibleArea(0, &visible);
  return visible.right;
}

// The time axis moved by `step` pixels (not below 0 nor past its range); true when it moved.
bool ScrollTimeBy(int32_t step) {
  if (step == 0) return false;
  const int32_t range = g_WaveviewLayout.TimeScrollRange;
  const float scroll = std::clamp(std::round(g_WaveviewTimeScroll) + static_cast<float>(step), 0.0f,
                                  static_cast<float>(std::max(range, 0)));
  if (scroll == g_WaveviewTimeScroll) return false;
  SetWaveviewTimeScroll(scroll);
  if (range > 0) SetWaveScroll(kWaveviewScroller, scroll / range);
  return true;
}

// The auto-scroll step for the pointer at pane x: left of the note area or right of the visible
// area (less `rightInset`).
int32_t EdgeStep(int32_t x, int32_t rightInset) {
  if (x < WaveviewTimeOrigin() - 2) return -kAutoScrollStep;
  if (x > VisibleWidth() - rightInset) return kAutoScrollStep;
  return 0;
}

// A pitch drawing's update: the frequency under the pointer, kept inside the pane's frequency
// range, at the time under it; the frequency axis follows the drawn pitch.
void DrawPitch(int32_t x, int32_t y) {
  FrequencyScale scale;
  ComputeFrequencyScale(&scale);
  const float hz = std::clamp(WaveviewFrequencyAt(y), scale.lowestFrequency, scale.highestFrequency);
  if (ApplyPitchDraw(TimeAtWorkX(WorkX(x), 1), hz)) {
    const int32_t axisY = y + g_WaveviewFreqScroll;
    ScrollFrequencyToRange(axisY, axisY, false);
  }
  ScrollTimeBy(EdgeStep(x, 2));
  RefreshWaveviewIf(0);
}

// The update the drag in progress installed, which the timer's tick runs too.
DragUpdateCallback g_tickedUpdate = nullptr;

// On each tick of the null-event timer while the button is held, the drag's update runs as on a
// movement: a pointer held still past an edge keeps the view scrolling. The tick goes once that
// drag has ended (at the release, or by Escape or an alert, which end it without its callbacks).
bool DragTick(NullEventBlock*, int64_t) {
  if (!Mouse_Dragging() || g_Drag.update != g_tickedUpdate || g_tickedUpdate == nullptr) {
    Event_DeregisterHandler(kNullEventKind, g_WaveWindow, kNullEventWildcardIcon, DragTick);
    g_tickedUpdate = nullptr;
    return false;
  }
  Mutex_Lock(&g_EngineMutex, kWaitForever);
  g_tickedUpdate();
  Mutex_Unlock(&g_EngineMutex);
  return false;
}

// Installs a drag's callbacks; the update also runs on the timer's ticks.
void InstallTickedDrag(DragUpdateCallback update, DragEndCallback end) {
  Drag_SetCallbacks(update, end);
  g_tickedUpdate = update;
  Event_RegisterHandler(kNullEventKind, g_WaveWindow, kNullEventWildcardIcon, DragTick);
}

// At the release the update has a last pass of its own, so the drag ends where the pointer was
// let go even when the last movement came within the centisecond of the one before.
void FollowReleasePointer(void (*forgetTick)()) {
  Event_DeregisterHandler(kNullEventKind, g_WaveWindow, kNullEventWildcardIcon, DragTick);
  g_tickedUpdate = nullptr;
  if (g_Drag.update == nullptr) return;
  forgetTick();
  g_Drag.update();
}

int NoteDragEnd() {
  if (!g_WaveviewDragState.cancelled) FollowReleasePointer(ForgetDragTick);
  if (g_WaveviewDragInProgress == kDragBarline && !g_WaveviewDragState.cancelled) FinishBarlineDrag();
  WaveviewDragEnd();
  UpdateWaveviewPointerShape();
  return 0;
}

int SelectDragEnd() {
  FollowReleasePointer(ForgetRubberBandTick);
  WaveviewSelectDragEnd();
  return 0;
}

int PanDragEnd() {
  WaveviewPanDragEnd();
  return 0;
}

// Whether part `part` of a note lies between the band's two heights over [start, end].
bool BandCoversPart(const TLNote& note, int32_t part, float start, float end, int32_t top, int32_t bottom) {
  FrequencyScale scale;
  ComputeFrequencyScale(&scale);
  const int32_t transposition =
      g_TLCurrentTrack >= 0 ? g_TrackDisplayCache.tracks[g_TLCurrentTrack].transposition : 0;
  int32_t lower = 0, upper = 0;
  GetNoteVerticalExtent(&note, part, &lower, &upper, transposition, start, end, scale.pixelsPerLogUnit,
                        scale.logOfLowest, scale.height, scale.lowPosition, scale.highPosition);
  return std::max(lower, upper) >= top && std::min(lower, upper) <= bottom;
}

// A track-row drag's move: the pointer's depth below the score preview's top picks the target
// row and scrolls the preview when it leaves the pane; the rows are redrawn in their new places.
void TrackRowDragUpdate() {
  const WaveviewDragState& d = g_WaveviewDragState;
  int32_t x = 0, y = 0;
  if (!NextTickPointer(TakeDragTick, &x, &y) || y == d.lastDy) return;
  SetDragLastOffsets(d.lastDx, y);
  if (TrackRowDragTo(y)) RedrawWaveview();
}

void StartPan(int32_t workX, int32_t y) {
  StartWaveviewPan(workX, y);
  Drag_SetCallbacks(WaveviewPanDragUpdate, PanDragEnd);
}

}  // namespace

int32_t WaveviewClickCode(int32_t buttons) {
  const bool option = Key_IsPressed(kKeyOption, false);
  switch (buttons) {
    case kClickSelectSingle:
      if (Key_IsPressed(kKeyControl, false)) return kWaveClickControl;
      return option ? kWaveClickOption : kWaveClickSingle;
    case kClickAdjustSingle:
      return kWaveClickOption;
    case kClickSelectDouble:
      return option ? kWaveClickOptionDouble : kWaveClickDouble;
    case kClickSelectDrag:
      return kWaveClickDrag;
    case kClickAdjustDrag:
      return kWaveClickOptionDrag;
    default:
      return 0;
  }
}

bool WaveviewMouseDown(int32_t section, int32_t x, int32_t y, int32_t code,
                       const WimpMouseClickBlock& block) {
  if (g_WaveviewDragInProgress != 0 || g_WaveviewBandState.bandFlag != 0 || g_WaveviewBandState.panFlag != 0)
    return false;
  if (x < g_WaveviewLayout.LeftMargin || x >= VisibleWidth() - g_WaveviewLayout.RightMargin) return false;
  // A press on an offered scroll target scrolls and is taken (the drag that may follow it starts
  // nothing more).
  const bool drag = code == kWaveClickDrag || code == kWaveClickOptionDrag;
  if (g_WaveviewHoverState.scrollTarget != 0 && (drag || ScrollToHoverTarget())) return true;
  TrackWaveviewPointer(static_cast<intptr_t>(g_WaveWindow), x, y, section);
  if (g_TLCurrentTrack < 0 || static_cast<uint32_t>(g_TLCurrentTrack) >= g_TLTrackCount) return false;
  const WaveviewHoverState& h = g_WaveviewHoverState;
  g_paneLeft = block.x - x;
  g_paneTop = -block.y - y;
  const int32_t workX = WorkX(x);
  WaveviewClick click;
  click.code = code;
  click.section = section;
  const float length = static_cast<float>(TLGetTrackDuration(g_TLCurrentTrack));
  click.time = x < WaveviewTimeOrigin() ? -1.0f : std::clamp(TimeAtWorkX(workX, 1), 0.0f, length);
  click.frequency = section == 1 ? WaveviewFrequencyAt(y) : 0;
  click.workX = workX;
  click.shift = Key_IsPressed(kKeyShift, false);
  click.command = Key_IsPressed(kKeyCommand, false);
  click.option = Key_IsPressed(kKeyOption, false);
  const WaveviewPress press = WaveviewMouseDownAt(click);
  bool taken = false;
  switch (press.action) {
    case WaveviewPressAction::NoteDrag:
      StartNoteDrag(press.dragKind, workX, y, h.hitNote, h.joinedEdge != 0 ? h.neighbourNote : -1,
                    click.frequency);
      InstallTickedDrag(WaveviewNoteDragUpdate, NoteDragEnd);
      break;
    case WaveviewPressAction::Band:
      StartRubberBand(workX, y + g_WaveviewFreqScroll, !(section == 1 && h.overNotes != 0));
      InstallTickedDrag(WaveviewSelectDragUpdate, SelectDragEnd);
      break;
    case WaveviewPressAction::Pan:
      StartPan(workX, y);
      break;
    case WaveviewPressAction::TrackRowDrag:
      InstallTickedDrag(TrackRowDragUpdate, NoteDragEnd);
      break;
    case WaveviewPressAction::ContextMenu:
      section == 1 ? PopUpWaveNotesMenu(block) : PopUpWaveProjectMenu(block);
      taken = true;
      break;
    case WaveviewPressAction::SwitchTrack:
      SelectCurrentTrack(press.row, 1);
      break;
    case WaveviewPressAction::ChooseInstrument:
      RunInstrumentChooser(kInstModeCurrentTrack);
      break;
    case WaveviewPressAction::None:
      break;
  }
  UpdateWaveviewPointerShape();
  return taken;
}

void WaveviewNoteDragUpdate() {
  const WaveviewDragState& d = g_WaveviewDragState;
  int32_t x = 0, y = 0;
  if (!NextTickPointer(TakeDragTick, &x, &y)) return;
  if (g_WaveviewDragInProgress == kDragPitchDraw) {
    DrawPitch(x, y);
    return;
  }
  if (g_WaveviewDragInProgress == kDragBarline) {
    const int32_t dx = WorkX(x) - d.startX;
    if (dx != d.lastDx && ApplyBarlineDrag(static_cast<float>(dx / WaveviewPixelsPerSecond())))
      RefreshWaveviewIf(1);
    SetDragLastOffsets(dx, d.lastDy);
    ScrollTimeBy(EdgeStep(x, 2));
    return;
  }
  NoteDragPointer p;
  p.dx = WorkX(x) - d.startX;
  p.dy = y - d.startY;
  p.dtSeconds = static_cast<float>(p.dx / WaveviewPixelsPerSecond());
  p.frequency = WaveviewFrequencyAt(y);
  p.option = Key_IsPressed(kKeyOption, false);
  // A pitch move keeps the note in view on the frequency axis.
  if (ApplyNoteDrag(p) && d.pitchLock != 0 && CurrentDragHitNote() >= 0)
    KeepNoteInFrequencyView(CurrentDragHitNote(), false);
  UpdateWaveviewPointerShape();
  ScrollTimeBy(EdgeStep(x, 2));
  RefreshWaveviewIf(0);
}

void WaveviewSelectDragUpdate() {
  const WaveviewBandState& b = g_WaveviewBandState;
  int32_t x = 0, y = 0;
  if (!NextTickPointer(TakeRubberBandTick, &x, &y)) return;
  int32_t step = EdgeStep(x, 4);
  if (step < 0 && g_WaveviewTimeScroll <= 0) step = 0;
  const bool scrolled = ScrollTimeBy(step);
  // A band over the notes keeps the pointer's pitch in view; a band over the rows selects time only.
  if (b.byBars == 0) ScrollFrequencyToRange(y + g_WaveviewFreqScroll, y + g_WaveviewFreqScroll, false);
  const int32_t workX = WorkX(x);
  const int32_t axisY = y + g_WaveviewFreqScroll;
  if (!scrolled && workX == b.lastX && axisY == b.lastY) return;
  SetRubberBandPointer(workX, axisY);
  const int32_t top = std::min(b.anchorY, axisY), bottom = std::max(b.anchorY, axisY);
  ApplyRubberBand(TimeAtWorkX(b.anchorX, 1), TimeAtWorkX(workX, 0), Key_IsPressed(kKeyOption, false),
                  [&](const TLNote& note, int32_t part, float start, float end) {
                    return BandCoversPart(note, part, start, end, top, bottom);
                  });
  UpdateWaveviewPointerShape();
}

void WaveviewPanDragUpdate() {
  const WaveviewBandState& b = g_WaveviewBandState;
  Cursor_SetSlot(CURSOR_HAND);
  int32_t x = 0, y = 0;
  PointerInPane(&x, &y);
  x = std::clamp(x, 2, std::max(2, VisibleWidth() - 2));
  y = std::clamp(y, 2, std::max(2, PerformancePaneHeight() - 2));
  const int32_t workX = static_cast<int32_t>(std::trunc(static_cast<float>(x) + g_WaveviewTimeScroll));
  if (workX != b.panLastX) ScrollTimeBy(b.panLastX - workX);
  SetWaveviewPanPointer(static_cast<int32_t>(std::trunc(static_cast<float>(x) + g_WaveviewTimeScroll)), y);
  RefreshWaveviewIf(0);
}
