// The score view (`OutputView`): the content of the score window. It owns no score data: it
// paints the current page at the window's scroll offsets through `DrawScorePage` and hands the
// pointer, the clicks, the scroll wheel and the keys to the score engine, in view coordinates
// (pixels, y downwards, origin at the view's top left).
//
// Global records: none of its own (the scroll offsets are `g_OutputScroll`, the window is
// `g_OutputWindow`). Main task only.
#pragma once

#include <cstdint>

// `drawRect:`: paints the current page into the drawing layer's current context, `width` x
// `height` pixels of the view.
void OutputView_Draw(int width, int height);

// `setFrameSize:`: each side is the view's minimum when that is larger than the superview's,
// else the superview's.
struct ViewSize {
  int width = 0;
  int height = 0;
  bool operator==(const ViewSize&) const = default;
};
ViewSize OutputView_FrameSize(ViewSize minimum, ViewSize superview);

// The pixels one wheel delta scrolls by: delta x 16, rounded half away from zero and cut toward
// zero.
int32_t ScoreWheelStep(double delta);
// `scrollWheel:`: scrolls by the wheel's deltas (Shift turns a vertical wheel into a horizontal
// one); true when the view moved (and was marked for redrawing).
bool OutputView_ScrollWheel(double dx, double dy, bool shift);

// The buttons value of a click (`eitherMouseDown:button:`): -1 for the right button; for the left
// one 1 (double click with Option), 4 (double click), 2 (Control), 256 (Option) or 1024.
int32_t ScoreViewClickButtons(bool rightButton, bool doubleClick, bool option, bool control);
// A press at (x, y) of the view: hands the click to the engine's click dispatcher.
void OutputView_MouseDown(int x, int y, bool rightButton, bool doubleClick, bool option, bool control);
// The release: a click on empty paper (nothing hovered, no drag, no Option) clears the selection
// and the caret; then the click or drag ends.
void OutputView_MouseUp(bool option);
// The pointer moved (or dragged) to (x, y) of the view.
void OutputView_MouseMoved(int x, int y);
// `keyDown:`: the key code (macOS virtual code) and the key's character without modifiers:
// non-letters go first to the keypad's shortcuts, then every key to the score's key dispatcher.
void OutputView_KeyDown(int keyCode, char16_t character);
