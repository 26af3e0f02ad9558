// The waveform window's controller (`WaveviewWindowController`) as the main window holds it: the
// play/stop strips of its two panes, whether the score-preview pane is shown, the strips' actions,
// the pane views' clicks and wheel (`WaveviewView`), and the functions through which the engine
// reaches the play buttons.
//
// Global records: the controller (waveview_window_controller.cpp, reset by
// `ResetWaveviewWindowControllerForTests`). Main thread, except `SetWavePlayButton`, which any
// thread may call.
#pragma once

#include <cstdint>
#include <string>

#include "shell/play_stop_strip.h"

// `WaveviewSection`: the pane a view shows.
enum : uint8_t { kSectionPerformance = 1, kSectionScorePreview = 2 };

// `windowDidLoad` (once, while the main window shows the waveform window): the two strips,
// the performance pane's playing `playPerformance:`, the score preview's `playScorePreview:`,
// both stopping with `stop:`; then `ShowScorePreviewPane`.
void WaveviewWindowController_WindowDidLoad();
// The strip of a pane (section 1 or 2), or null for another section.
TLWVToolbarView* WaveviewWindowController_Strip(int32_t section);
// Whether the score-preview pane is shown (`ShowScorePreviewPane`, waveview_window_opening.cpp,
// decides and sets it; the setter says whether it changed).
bool WaveviewWindowController_PreviewShown();
bool WaveviewWindowController_SetPreviewShown(bool shown);
// File > Close of the waveform window: nothing when the window does not exist; otherwise
// `windowShouldClose:` asks whether the song's unsaved audio may go (`ConfirmDiscardUnsavedWave`)
// and, when it may, `windowWillClose:` stops playback, clears the song, saves the rip list, closes
// the level meter, puts back the launch menu and leaves the main window open with no document
// shown. True when the window was closed.
bool WaveviewWindowController_Close();
// The controller back to its start, as the next opening of the window makes it.
void WaveviewWindowController_Discard();

// `SetWavePlayButton`: `updatePlayButton:` of strip 0 (performance) or 1 (score preview); any
// other strip number does nothing. Any thread.
void SetWavePlayButton(int32_t strip, uint32_t state);
// Sets strip `strip`'s play state (`SetWavePlayButton`) and redraws the waveform window when it
// is visible. Main thread.
void ShowWavePlayButton(int32_t strip, int32_t state);

// The strip actions: `playPerformance:`, `playScorePreview:`, `playOriginal:` and `stop:`.
void WaveviewWindowController_PlayPerformance();
void WaveviewWindowController_PlayScorePreview();
void WaveviewWindowController_PlayOriginal();
void WaveviewWindowController_Stop();

// The scroller actions `performanceScroll:`, `scorePreviewScroll:` and `waveviewScroll:` for
// `WaveviewScroller` `which` (0, 1, 2): the hit part 1 pages up (left) and 3 down (right) by the
// pane's height, or for the time axis by the visible width less the time-axis origin (at least
// 0); 2 (knob) and 6 (knob slot) take the scroller's `value` (0..1) times the range, rounded to
// whole pixels for the panes and plus half a pixel for the time axis; a redraw follows each of
// these. Part 0 does nothing; any other part is reported ("Unhandled scroller part") and changes
// nothing. True when the waveform window exists (the action is its).
bool WaveviewWindowController_ScrollerAction(int32_t which, int32_t part, double value);

// A left press at (x, y) of a pane (section 1 or 2, y down from the pane's top): the strip's
// button under it takes it, else in the performance pane the slider or the instrument label
// under it (`Btn_Click`; `dragStart`: the press became a drag, which only the slider takes).
// True when taken.
bool WaveviewView_MouseDown(int32_t section, int32_t x, int32_t y, bool dragStart = false);
// What a button or key release does with the note selection (`eitherMouseUp:`, `keyUp:`):
// nothing, leave the playing to the next key release, or play the current track's performance
// for the selection (with the selection node, or without it after a double click).
enum class ReleasePlay : uint8_t { Nothing, Pending, PlaySelection, PlayWithoutNode };
// A left press that no strip took: every one clears `lastDblClicked`, a double click sets it; a
// single press sets `PressOnNote` from the note under the pointer.
void WaveviewView_LeftPress(bool doubleClick);
// The release after a press: while tracks play only a selection play continues, and only after a
// press on a note (without one nothing); an empty selection plays nothing; with Command or Shift
// held the play waits for the key release (`PendingKeyPlay`).
ReleasePlay WaveviewView_MouseUpPlay(bool doubleClick, bool command, bool shift);
// A key release: plays what a release left pending once Command and Shift are up (without the
// node after a double click or during a score drag); the pending play stays until then.
ReleasePlay WaveviewView_KeyUpPlay(bool command, bool shift);
// Plays as decided: `TLPlayTrackAudio` for the performance, with the current track's
// from-audio flag choosing the wave.
void WaveviewView_Play(ReleasePlay play);
// The release in the window, with the keys held now (the release of a double click plays without
// the node).
void WaveviewView_MouseUp();

// The pointer at (x, y) of a pane (section 0: outside every pane): the strips' buttons follow it,
// the arrow comes back as it enters or leaves a pane (`WaveviewPointerEntered`,
// `WaveviewPointerLeft`), and the hit-test follows it. True when a button's highlight changed.
bool WaveviewView_PointerMoved(int32_t section, int32_t x, int32_t y);
// The lines of `dump waveview` that the window adds: each shown pane's place in the main window's
// content and its strip's images ("pane performance: 320,62 625x370 play tb_play stop tb_stop").
std::string WaveviewWindow_DumpText();

// The controller back to its start (no strips, the pane shown).
void ResetWaveviewWindowControllerForTests();
