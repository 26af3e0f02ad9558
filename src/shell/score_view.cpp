// The score view: painting the current page and handing pointer, wheel and keys to the engine.
#include "shell/score_view.h"

#include <cmath>
#include <string>

#include "platform/drawing/drawing.h"
#include "platform/hooks.h"
#include "platform/input/drag_state.h"
#include "platform/input/input_events.h"
#include "platform/input/keys.h"
#include "platform/platform_globals.h"
#include "platform/windows/windows.h"
#include "render/glyph_map.h"
#include "render/render_globals.h"
#include "render/score_draw_state.h"
#include "render/score_page_draw.h"
#include "render/score_zoom.h"
#include "render/staff_names.h"
#include "score/commands/score_editor.h"
#include "score/files/score_backup.h"
#include "score/files/score_undo_slot.h"
#include "score/keypad/keypad_palette.h"
#include "score/pointer/placement_mode.h"
#include "score/pointer/score_hover.h"
#include "score/pointer/score_mouse_editing.h"
#include "score/score_globals.h"
#include "score/view/score_view.h"
#include "shell/score_window.h"
#include "shell/score_window_strip.h"

// Paints the score window's content and turns its pointer, wheel and key events into calls on the
// score engine. The strip at the top comes first for presses and pointer movement; after that
// GetScoreViewTopOffset is taken off y, so the engine sees positions below the strip. Painting
// applies the same offset along with the scroll offsets, which keeps what is drawn and what is
// clicked aligned.
void OutputView_Draw(int width, int height) {
  if (!ScoreFontsReady()) {
    std::string error;
    InitScoreFonts(&error);  // without the font the page is drawn without its glyphs
  }
  // Measuring mode may still be on from another pass, and this one is meant to paint.
  SetScoreMeasuring(false);
  // The engine's clip rectangle: top, left, bottom, right of the view.
  const int clip[4] = {0, 0, height, width};
  if (g_WindowBeingHidden == g_OutputWindow) return;
  DrawScorePage(-g_OutputScroll.scrollX, g_OutputScroll.scrollY - GetScoreViewTopOffset(), nullptr, clip, 0,
                nullptr);
  // Painted after the page, so the strip lies over any part of the page scrolled beneath it.
  ScoreWindowStrip_Draw(height);
}

ViewSize OutputView_FrameSize(ViewSize minimum, ViewSize superview) {
  return {minimum.width > superview.width ? minimum.width : superview.width,
          minimum.height > superview.height ? minimum.height : superview.height};
}

// For example 0.1 gives 1.6 + 0.5, cut to 2, and -0.1 gives -2; a delta of 0.03 is too small and
// gives 0.
int32_t ScoreWheelStep(double delta) { return static_cast<int32_t>(delta * 16 + (delta > 0 ? 0.5 : -0.5)); }

bool OutputView_ScrollWheel(double dx, double dy, bool shift) {
  if (dx == 0 && dy != 0 && shift) {
    dx = dy;
    dy = 0;
  }
  // One axis: scrolls when the view can move that way.
  const auto axis = [](double delta, int32_t offset, int32_t range, void (*scrollBy)(int32_t)) {
    const int32_t step = delta != 0 ? ScoreWheelStep(delta) : 0;
    // A positive step moves back towards offset 0, a negative one towards the end of the range. At
    // offset 100 a delta of 2 gives step 32 and scrolls by -32, to 68; at offset 0 it does nothing
    // and reports no movement.
    if (!((step < 0 && offset < range) || (step > 0 && offset > 0))) return false;
    scrollBy(-step);
    return true;
  };
  const bool movedH = axis(dx, g_OutputScroll.scrollX, g_OutputScroll.maxScrollX, ScrollScoreByH);
  const bool movedV = axis(dy, g_OutputScroll.scrollY, g_OutputScroll.maxScrollY, ScrollScoreByV);
  // Both axes have already run by this point; calling them inside the `||` would skip the vertical
  // one whenever the horizontal one moved.
  const bool moved = movedH || movedV;
  if (moved) Window_Invalidate(g_OutputWindow);
  return moved;
}

int32_t ScoreViewClickButtons(bool rightButton, bool doubleClick, bool option, bool control) {
  if (rightButton) return -1;
  // Tested before Control, so a double click with Control held still counts as a double click.
  if (doubleClick) return option ? 1 : kClickSelectDouble;
  if (control) return 2;
  return option ? kClickAdjustSingle : kClickSelectSingle;
}

void OutputView_MouseDown(int x, int y, bool rightButton, bool doubleClick, bool option, bool control) {
  // The strip gets y before the offset is taken off, and only for single left presses; one it
  // handles never reaches the score.
  if (!rightButton && !doubleClick && ScoreWindowStrip_MouseDown(x, y)) return;
  y -= GetScoreViewTopOffset();
  if (!rightButton && !doubleClick) Mouse_NoteButtonDown(g_OutputWindow, x, y, kPressKindView);
  WimpMouseClickBlock block;
  block.x = x;
  // The click block's y has the opposite sign to the view's, while the staff name lookup below
  // takes the view's own y.
  block.y = -y;
  block.buttons = ScoreViewClickButtons(rightButton, doubleClick, option, control);
  block.window = g_OutputWindow;
  // A staff name's region: its row + 4.
  const int nameRow = FindStaffNameLabel(x, y);
  // Row 0 gives icon 4 and row 2 gives 6; -1 means no staff name was hit.
  block.icon = nameRow >= 0 ? nameRow + 4 : -1;
  Event_DispatchMouseClick(block);
}

void OutputView_MouseUp(bool option) {
  if (g_ScoreViewFacts.performanceMode) LeavePerformanceMode();
  // Tested before Mouse_HandleButtonUp ends the drag, so a release that finishes a drag keeps the
  // selection.
  if (HoveredScoreItem() == -1 && !Mouse_Dragging() && !option) DropScoreSelectionAndCaret();
  Mouse_HandleButtonUp(g_OutputWindow);
}

void OutputView_MouseMoved(int x, int y) {
  // The window tells no entering of its own: the first movement inside is the entering.
  if (!g_ScoreHover.pointerInside) ScorePointerEntered();
  ScoreWindowStrip_PointerMoved(x, y);
  AutoSaveScore(false, false);
  y -= GetScoreViewTopOffset();
  // Takes y first, then x, each cut to 16 bits.
  Mouse_StorePosition(static_cast<int16_t>(y), static_cast<int16_t>(x));
  Mouse_SetPointerWindow(g_OutputWindow);
  Mouse_HandleDragged(g_OutputWindow, x, y, -1);
  UpdateScoreHover(0, 1);
}

void OutputView_KeyDown(int keyCode, char16_t character) {
  // Key code in the high byte, character in the low one: key code 0 with 'a' gives 0x0061.
  const int code = ((keyCode << 8) | (character & 0xFF)) & 0xFFFF;
  // Clearing bit 0x20 folds lower case onto upper case, so 'a' (97) becomes 65 and one range test
  // covers both.
  const int letter = character & 0xDF;
  // A key the keypad takes stops here: neither the score's key handler nor the palette update runs
  // for it.
  if (!(letter >= 65 && letter <= 90) && KeypadHandleKey(Key_ToKeypadCode(code))) return;
  HandleScoreKey(Key_ToWimpCode(code));
  // The palette lights what the key selected (an object waiting for its placing click keeps it).
  if (!g_PlacementMode) UpdateKeypadFromSelection();
}
