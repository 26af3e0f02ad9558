// The view-pages sidebar's engine side: the two lists of the rip list that the sidebar at the
// main window's left shows (the upper list: rips queued or being ripped; the lower list: finished
// rips), their drawing, the row under the pointer with its opened form and buttons, and the
// clicks that select rows, open a rip's project or score, cancel a rip or delete it. Lists are
// numbered 1 (upper) and 2 (lower); positions are in the list's view, y downwards from its top.
//
// Global record (view_pages.cpp): `g_ViewPagesState` (the hover, the lists' sizes and scroll
// offsets, the hit rectangles of the opened row). Main task only; the rip list is read under
// its lock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/text/tchar.h"
#include "render/render_globals.h"

inline constexpr int kViewPagesHeaderHeight = 20;
inline constexpr int kViewPagesRowHeight = 16;
inline constexpr int kViewPagesOpenedRowHeight = 48;

// The parts of a row under the pointer.
enum class RipRowPart { Body = 0, ProjectButton = 1, ScoreButton = 2, CancelIcon = 3, DeleteIcon = 4 };

// Row kinds by the rip's status: 1 queued (255) or ripping (0..99), upper list; 4 finished with
// note tracks (101); 3 every other finished status (100, 102..254). Lower list for 3 and 4.
int ViewPagesRowKind(std::uint8_t status);
// The progress bar of a row: 0 queued, the percentage while ripping, -1 (none) when finished.
int ViewPagesRowProgress(std::uint8_t status);

// One row of a list as it is drawn.
struct ViewPagesRow {
  std::int32_t rip = -1;  // index in the rip list
  int kind = 1;
  int progress = -1;
  std::u16string name;
  bool selected = false;
  bool currentProject = false;
  bool hasProject = false;  // a project path, or the current project rip
  bool hasScore = false;    // a score path
};
// The rows of list `list` (1 or 2), in rip-list order.
std::vector<ViewPagesRow> ViewPagesRows(int list);

struct ViewPagesRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool Contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

// A list's scroller as the sidebar shows it: its value (0..1 over the scroll range) and its knob's
// share of the slot (0..1: the visible height / (visible height + range)).
struct ViewPagesScroller {
  double value = 0;
  double knobProportion = 1;
};

struct ViewPagesState {
  int hoverList = 0;  // the list of the row under the pointer (0 none)
  int hoverRow = -1;  // its index in that list
  RipRowPart hoverPart = RipRowPart::Body;
  int width = 320;                // the lists' width
  int height[3] = {};             // [1], [2]: the lists' view heights
  int scroll[3] = {};             // [1], [2]: scroll offsets, 0..content height
  int contentHeight[3] = {};      // [1], [2]: the height of the rows: the scroll range
  ViewPagesScroller scroller[3];  // [1], [2]: the lists' scrollers
  // The opened row's buttons and the hovered row's icon, in its list's view.
  ViewPagesRect projectButton, scoreButton, cancelIcon, deleteIcon;
};

// Lays both lists out for views `width` wide, the upper `upperHeight` and the lower
// `lowerHeight` high (`PageList_Relayout` then).
void LayoutViewPagesLists(int width, int upperHeight, int lowerHeight);
// `PageList_Relayout`: the content heights (scroll ranges) from the rows, both offsets kept within
// 0..range, and both scrollers' values (offset / range, `SetViewPagesScroll`; 0 for an empty list)
// and knob proportions (visible / (visible + range), `SetViewPagesKnobProportion`; the visible
// height is the view's below its header).
void PageList_Relayout();

// The scroller of list `list` (1 upper, 2 lower); any other list is an internal error
// ("Unsupported scroller", through the platform's assertion handler) and gives null.
ViewPagesScroller* GetViewPagesScroller(int list);
// Scrolling a list (its scroller's value runs from 0 to 1 over the scroll range):
// to `fraction` of the range (clamped; NaN does nothing); the offset is range x fraction + 0.5,
// truncated; the scroller gets the clamped fraction. No redraw.
void SetViewPagesScroll(int list, double fraction);
// The knob's share of the list's scroller slot (NaN does nothing). No redraw.
void SetViewPagesKnobProportion(int list, double proportion);
// `scrollSection:to:`: the list's offset becomes range x `value` + 0.5, truncated (the scroller
// already shows `value`); the sidebar is redrawn. An unsupported list changes nothing (internal
// error "Unsupported scroller"); so does NaN.
void ScrollViewPagesSectionTo(int list, double value);
// By `delta` of the scroller's value, kept within 0..1, then `ScrollViewPagesSectionTo`.
void ScrollViewPagesSectionBy(int list, double delta);
// By a page up or down: the view's height less 60 (upper list) or 25 (lower list), at least 0.
// No redraw.
void ScrollViewPagesPage(int list, bool down);

// The parts of a scroller a person works.
enum class ViewPagesScrollerPart {
  None,
  DecrementPage,
  IncrementPage,
  Knob,
  KnobSlot,
  DecrementLine,
  IncrementLine
};
// `scansScroll:` (list 1) and `scoresScroll:` (list 2): the scroller was worked at `part`; for the
// knob and the knob slot `value` is where the scroller's value went (0..1). A page part steps a page
// (`ScrollViewPagesPage`), the knob and the slot scroll to the value (`ScrollViewPagesSectionTo`);
// each redraws the sidebar. No part does nothing; a line part is an internal error ("Unhandled
// scroller part") and changes nothing.
void ViewPagesScrollerAction(int list, ViewPagesScrollerPart part, double value);
// By a wheel's vertical movement: each unit moves 16 units of the list, a positive movement
// towards its top; none does nothing.
void ScrollViewPagesWheel(int list, double deltaY);

// `DrawViewPagesList`: draws list `list` (1 the upper list, 2 the lower) into the current drawing
// context with its view's top left corner at (left, top) of the window (y downwards).
void DrawViewPagesList(int list, int left, int top);

// `ViewPagesMouseMoved`: the pointer moved to (x, y) of list `list`'s view: the row and part under
// it. True when that changed what the lists show (the caller requests the redraw). While a press
// is active (`PageListPressedState`) the hover stays where the press was, and nothing changes.
bool ViewPagesMouseMoved(int x, int y, int list);
// The mouse button went up after a press in the sidebar: no press is active any more.
void PageList_ReleasePress();

// Click kinds as the sidebar's views pass them.
inline constexpr int kViewPagesSingleClick = 1024;
inline constexpr int kViewPagesSingleClickOption = 256;
inline constexpr int kViewPagesDoubleClick = 4;
inline constexpr int kViewPagesDoubleClickOption = 1;
// A click of kind `kind` at (x, y) of list `list`'s view, with `command` and `shift` held: by the
// part under the pointer, selects rows, opens the rip's project or score, cancels or deletes the
// rip. Other kinds are ignored. True when it was taken. A click on a row makes the part it went
// down on the pressed one (`PageListPressedState`), until the button goes up.
bool ViewPagesMouseClick(int x, int y, int kind, int list, bool command, bool shift);

// The name fitted to `room` units as `width` measures it: too wide, its extension goes, then
// trailing spaces, then the part before its trailing digits is cut back one character at a time
// with an ellipsis (U+2026) at its end, the digits kept.
std::u16string FitRipName(const std::u16string& name, int room, int (*width)(const std::u16string&));

// The lists as text for the scripted user's `dump sidebar`: one line per row with its list,
// name, state and the current-project mark.
std::string ViewPagesDumpText();

void ResetViewPagesForTests();
