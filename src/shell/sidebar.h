// The view-pages sidebar in the main window: its split view at the window's left holds the two
// lists of rips (render/view_pages.h), the upper one above a divider and the lower one below it.
// The shell places the lists, paints them with the window, hands clicks and pointer movement in
// their area to them, and gives the scripted user its `click`, `dump` and `screenshot` of the
// sidebar. Coordinates are the sidebar's own: y downwards from the top of the main window's
// content, x from its left edge.
//
// Each list has a vertical scroller at its right (`scansScroller`, `scoresScroller`), shown by the
// backend among the main window's frame areas; the user's work on it comes back as the window
// hooks' frameScrollerAction. The divider moves with the pointer (`splitViewDidResizeSubviews:`)
// and so does the sidebar's right edge, the strip right of the split view (`windowDidResize:`:
// the width dragged to becomes `SidebarWidth`); over each the pointer shows its resize shape.
//
// Global record (sidebar.cpp): the split view's area, set by the main window's layout, the upper
// list's height once the divider was moved, the drag under way, the pointer shape's owner and the
// scrollers as the backend was told last (the lists' state is render's `g_ViewPagesState`). Main
// task only.
#pragma once

#include <string>

#include "host/platform_calls.h"
#include "platform/hooks.h"
#include "shell/main_window_layout.h"

// The divider between the two lists, pixels.
inline constexpr int kSidebarDividerHeight = 4;

// The scrollers' outlet names, which the frame areas carry.
inline constexpr const char* kSidebarUpperScroller = "scansScroller";
inline constexpr const char* kSidebarLowerScroller = "scoresScroller";

// Where the two lists lie in the sidebar's split view `split` (content coordinates): the upper
// list is `upperHeight` high (cut to the room there is), or with `upperHeight` below 0 two fifths
// of the height (at least 60 pixels while there is room); the divider, then the lower list. Each
// list's scroller takes `kScrollerWidth` at its right (less when the split is narrower).
struct SidebarLists {
  FrameRect upper;
  FrameRect lower;
  FrameRect upperScroller;
  FrameRect lowerScroller;
  FrameRect divider;
};
SidebarLists Sidebar_ListsIn(const FrameRect& split, int upperHeight);
// The lists as the sidebar lays them out now (the divider where it was moved to).
SidebarLists Sidebar_Lists();

// The main window laid its content out: the sidebar's split view is `split` (content
// coordinates); empty when the window is gone. `relayout` lays the main window out again after
// the sidebar's width changed (its edge was dragged).
void Sidebar_SetArea(const FrameRect& split);
void Sidebar_SetRelayout(void (*relayout)());

// `splitViewDidResizeSubviews:`: the upper list became `upperHeight` high; the lists are laid out
// again (`PageList_Relayout`), their scrollers told and the sidebar redrawn.
void Sidebar_SplitViewDidResizeSubviews(int upperHeight);
// `windowDidResize:`: the sidebar became `width` wide: `SidebarWidth`, kept for every later
// layout; the main window is laid out again.
void Sidebar_WindowDidResize(int width);

// A scroller of the main window's frame was worked (installed as the window hooks'
// frameScrollerAction): the sidebar's two act on their lists (`scansScroll:`, `scoresScroll:`);
// others are not the sidebar's.
void Sidebar_ScrollerAction(HWND window, const std::string& scroller, host::ScrollerPart part, double value);

// Lays the lists out for the main window's current layout and paints them (DrawMainWindow).
void Sidebar_Paint();

// `ViewPagesMouseDown`: a click in the main window (installed as the window hooks'
// viewPagesMouseDown): one in the sidebar goes to its list; any other goes on to the waveform
// view's click.
bool ViewPagesMouseDown(const WimpMouseClickBlock& block);
// `eitherMouseUp:` (installed as the window hooks' viewPagesMouseUp): the button went up after
// the press; the lists' pressed part is cleared (`PageListPressedState`), so their hover follows
// the pointer again.
void Sidebar_MouseUp();

// The wheel turned over (x, y) of `window`'s content (the window hooks' viewWheel): a list under
// it scrolls, 16 pixels a line.
void Sidebar_Wheel(HWND window, int x, int y, double deltaY);

// The pointer is at (x, y) of the main window's content: the lists' hover follows; the window is
// redrawn when that changed what they show. Over the divider the pointer shows the up-down resize
// shape, over the edge the left-right one, and the arrow again once it leaves them.
void Sidebar_PointerAt(int x, int y);

// The scripted user's `click sidebar X Y`, before the click: the pointer comes to (X, Y) (the
// row under it opens). Empty when the point lies in a list; otherwise why it cannot be clicked.
std::string Sidebar_PointerArrives(int x, int y);

// `dump sidebar`: the lists' places, their scrollers (value and knob) and their rows.
std::string Sidebar_DumpText();

// `screenshot sidebar FILE.png`: the sidebar's area of the main window as the window shows it.
bool Sidebar_SaveImage(const std::string& path);

// Registers the null-event handler that follows the pointer over the sidebar (the main window's
// start) and removes it again.
void Sidebar_StartHoverTracking();
void Sidebar_StopHoverTracking();

void ResetSidebarForTests();
