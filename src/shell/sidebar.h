// The view-pages sidebar in the main window: its split view at the window's left holds the two
// lists of rips (render/view_pages.h), the upper one above a divider and the lower one below it.
// The shell places the lists, paints them with the window, hands clicks and pointer movement in
// their area to them, and gives the scripted user its `click`, `dump` and `screenshot` of the
// sidebar. Coordinates are the sidebar's own: y downwards from the top of the main window's
// content, x from its left edge.
//
// Global record (sidebar.cpp): the split view's area, set by the main window's layout (the lists'
// state is render's `g_ViewPagesState`). Main task only.
#pragma once

#include <string>

#include "platform/window_hooks.h"
#include "shell/main_window_layout.h"

// The divider between the two lists, pixels.
inline constexpr int kSidebarDividerHeight = 4;

// Where the two lists lie in the sidebar's split view `split` (content coordinates): the upper
// list takes two fifths of the height (at least 60 pixels while there is room), the divider, then
// the lower list.
struct SidebarLists {
  FrameRect upper;
  FrameRect lower;
};
SidebarLists Sidebar_ListsIn(const FrameRect& split);

// The main window laid its content out: the sidebar's split view is `split` (content
// coordinates); empty when the window is gone.
void Sidebar_SetArea(const FrameRect& split);

// Lays the lists out for the main window's current layout and paints them (DrawMainWindow).
void Sidebar_Paint();

// A click in the main window (installed as the window hooks' viewPagesMouseDown): one in the
// sidebar goes to its list; any other goes on to the waveform view's click.
bool Sidebar_MouseDown(const WimpMouseClickBlock& block);

// The wheel turned over (x, y) of `window`'s content (the window hooks' viewWheel): a list under
// it scrolls, 16 pixels a line.
void Sidebar_Wheel(HWND window, int x, int y, double deltaY);

// The pointer is at (x, y) of the main window's content: the lists' hover follows; the window is
// redrawn when that changed what they show.
void Sidebar_PointerAt(int x, int y);

// The scripted user's `click sidebar X Y`, before the click: the pointer comes to (X, Y) (the
// row under it opens). Empty when the point lies in a list; otherwise why it cannot be clicked.
std::string Sidebar_PointerArrives(int x, int y);

// `dump sidebar`: the lists' rows.
std::string Sidebar_DumpText();

// `screenshot sidebar FILE.png`: the sidebar's area of the main window as the window shows it.
bool Sidebar_SaveImage(const std::string& path);

// Registers the null-event handler that follows the pointer over the sidebar (the main window's
// start) and removes it again.
void Sidebar_StartHoverTracking();
void Sidebar_StopHoverTracking();
