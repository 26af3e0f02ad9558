// `WaveviewMouseDown`'s decisions on the track editor's state: what a press in the waveform window
// selects (notes, barlines, a time position, a whole bar, track marks), what a pending paste
// pastes, and which drag a press that starts a drag begins. The shell measures the press (its
// time and frequency, the hit-test of waveview_hit_test.h that shell/waveview_pointer.h runs) and
// carries out what is returned
// that needs the view: the drags' callbacks, the context menus, the track switch.
//
// Global records read and written: the hover state (`g_WaveviewHoverState`), the current
// selection and the waveview selection state (editing_globals.h), `g_TLTrackMarks`,
// `TimeRangeMode`, `g_TimeSelectionShown`. Main thread only; takes the track lock.
#pragma once

#include <cstdint>

// The button codes of the waveview's click translation.
inline constexpr int32_t kWaveClickSingle = 1024;
inline constexpr int32_t kWaveClickOption = 256;  // Option-click, or another button
inline constexpr int32_t kWaveClickControl = 1026;
inline constexpr int32_t kWaveClickContext = 2;
inline constexpr int32_t kWaveClickDouble = 4;
inline constexpr int32_t kWaveClickOptionDouble = 1;
inline constexpr int32_t kWaveClickDrag = 64;
inline constexpr int32_t kWaveClickOptionDrag = 16;

// One press as the shell measured it.
struct WaveviewClick {
  int32_t code = kWaveClickSingle;
  int32_t section = 1;  // 1 performance pane, 2 score preview, else the waveform pane
  float time = -1;      // J: seconds under the press (0 .. track length), -1 left of the notes
  float frequency = 0;  // Hz under the press in the performance pane, 0 none
  int32_t workX = -1;   // work-area x of the press (the frequency axis scrolls to the note there)
  bool shift = false;
  bool command = false;
  bool option = false;
};

// What the shell does after the engine's part of a press.
enum class WaveviewPressAction : uint8_t {
  None,
  NoteDrag,          // `dragKind` 1, 2, 3 or 6 (`BeginNoteDrag` ran) or 4 (a barline, prepared): start it
  Band,              // a rubber band (its base saved); install the band's callbacks
  Pan,               // panning; install the pan callbacks
  TrackRowDrag,      // a track-row drag (`BeginTrackRowDrag` ran): install its callbacks
  ContextMenu,       // pop up the notes menu (performance pane) or the project menu
  SwitchTrack,       // make `row` the current track (`SelectCurrentTrack`, keeping the pointer)
  ChooseInstrument,  // open the instrument chooser for the current track
};
struct WaveviewPress {
  WaveviewPressAction action = WaveviewPressAction::None;
  int32_t dragKind = 0;
  int32_t row = -1;
};

// The pointer entered or left a pane of the waveform window (the pane views' entry and exit): each
// restores the arrow pointer, which the hit-test of the next move over a pane changes as it finds.
void WaveviewPointerEntered();
void WaveviewPointerLeft();

// Steps 7 to 13 of a press (`WaveviewMouseDown`) after the hit-test of the press point:
// the selection changes of a single, Shift-, Command- or double click, the paste of a pending
// clipboard, and the drag or menu to start. Nothing while a drag, a band or a pan runs.
WaveviewPress WaveviewMouseDownAt(const WaveviewClick& click);
