// The view-pages sidebar: placing, painting, clicking and dumping the two lists of rips.
#include "shell/sidebar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "host/ui.h"
#include "platform/drawing/drawing.h"
#include "platform/input/cursors.h"
#include "platform/input/input_events.h"
#include "platform/input/keys.h"
#include "platform/platform_globals.h"
#include "platform/tasks/null_events.h"
#include "platform/windows/windows.h"
#include "render/view_pages.h"

namespace {

// Places two lists one above the other in the split view's rectangle, each with a scroller at its
// right and a divider between them, and turns window points into points of a list for the
// view-pages code. `Sidebar_SetArea` supplies the rectangle; the places are worked out from it
// afresh at each use, so only the divider's height and the drag are kept in `g_sidebar`. Painting,
// clicks, wheel and hover run `LayOut` first, which hands the list sizes to the view-pages state
// and reports changed scrollers to the backend. Drags change the upper height or `SidebarWidth`,
// then call the relayout callback.
constexpr int kMinUpperHeight = 60;

// What a press in the sidebar outside its lists moves.
enum class SidebarDrag { None, Divider, Edge };

// Lists are numbered 1 and 2 throughout, so row 0 of `told` is only a filler that keeps the list
// number usable as the index.
struct SidebarRecord {
  FrameRect splitView;   // the sidebar's split view in the main window's content
  int upperHeight = -1;  // the upper list's height once the divider was moved (-1: not moved)
  void (*relayout)() = nullptr;
  SidebarDrag drag = SidebarDrag::None;
  int pressX = 0, pressY = 0;  // where the drag's press was
  int widthAtPress = 0, upperAtPress = 0;
  SidebarDrag pointerOver = SidebarDrag::None;  // the resize shape shown
  // The scrollers as the backend was told last (value, knob); NaN: not told yet.
  double told[3][2] = {{0, 0}, {NAN, NAN}, {NAN, NAN}};
};
SidebarRecord g_sidebar;

// The list (1 upper, 2 lower) under (x, y) of the content, with the point in its view; 0 none.
int ListAt(int x, int y, int* listX, int* listY) {
  // The scrollers and the divider lie outside both list rectangles and give 0. The two outputs are
  // written only on a hit, so callers set them beforehand.
  const SidebarLists lists = Sidebar_Lists();
  for (int list = 1; list <= 2; ++list) {
    const FrameRect& r = list == 1 ? lists.upper : lists.lower;
    if (r.Contains(x, y)) {
      *listX = x - r.x;
      *listY = y - r.y;
      return list;
    }
  }
  return 0;
}

// The divider or the resize edge under (x, y) of the content.
SidebarDrag HandleAt(int x, int y) {
  const FrameRect& split = g_sidebar.splitView;
  if (split.width <= 0 || split.height <= 0) return SidebarDrag::None;
  if (Sidebar_Lists().divider.Contains(x, y)) return SidebarDrag::Divider;
  // The resize edge is the strip between the split view's right side and `SidebarWidth`: a split
  // view at x 0, 310 wide, in a sidebar of 320 leaves 10 pixels to take hold of.
  const FrameRect edge = {split.x + split.width, split.y, SidebarWidth - (split.x + split.width),
                          split.height};
  return edge.Contains(x, y) ? SidebarDrag::Edge : SidebarDrag::None;
}

// The backend shows each list's scroller as the lists' state has it, told only of a change.
void TellScrollers() {
  for (int list = 1; list <= 2; ++list) {
    const ViewPagesScroller& scroller = g_ViewPagesState.scroller[list];
    double* told = g_sidebar.told[list];
    // NaN equals nothing, itself included, so a scroller marked as not told fails this test and is
    // reported even when its value is 0.
    if (told[0] == scroller.value && told[1] == scroller.knobProportion) continue;
    told[0] = scroller.value;
    told[1] = scroller.knobProportion;
    if (Window_IsReal(g_ViewPagesWindow)) {
      host::ui::CurrentBackend().FrameScrollerChanged(
          g_ViewPagesWindow, list == 1 ? kSidebarUpperScroller : kSidebarLowerScroller, scroller.value,
          scroller.knobProportion);
    }
  }
}

// One width serves both lists, since `Sidebar_ListsIn` gives them the same. The scrollers are told
// last, so that they are read after the new sizes are in. Repeating the call is cheap for the
// backend, which hears only of changes.
void LayOut() {
  const SidebarLists lists = Sidebar_Lists();
  LayoutViewPagesLists(lists.upper.width, lists.upper.height, lists.lower.height);
  TellScrollers();
}

bool FollowPointer(NullEventBlock* event, std::int64_t) {
  if (event == nullptr || event->window == 0 || static_cast<HWND>(event->window) != g_ViewPagesWindow)
    return false;
  std::int32_t x = 0, y = 0;
  Mouse_GetPosition(&x, &y);
  Sidebar_PointerAt(x, y);
  return true;
}

// The pointer moved with the button held after a press on the divider or the edge.
void FollowDrag() {
  std::int32_t x = 0, y = 0;
  Mouse_GetPosition(&x, &y);
  // The new size is counted from the press, not from the previous step, so clamping on the way
  // adds up no error: pressed at y 200 with an upper height of 150, the pointer at 230 gives 180,
  // and back at 200 gives 150 again.
  if (g_sidebar.drag == SidebarDrag::Divider) {
    Sidebar_SplitViewDidResizeSubviews(g_sidebar.upperAtPress + (y - g_sidebar.pressY));
  } else if (g_sidebar.drag == SidebarDrag::Edge) {
    Sidebar_WindowDidResize(g_sidebar.widthAtPress + (x - g_sidebar.pressX));
  }
}

int EndDrag() {
  // The last position is applied while `drag` still names the handle; once it is `None`,
  // `FollowDrag` does nothing.
  FollowDrag();
  g_sidebar.drag = SidebarDrag::None;
  return 0;
}

}  // namespace

void Sidebar_SetArea(const FrameRect& split) { g_sidebar.splitView = split; }

void Sidebar_SetRelayout(void (*relayout)()) {
  g_sidebar.relayout = relayout;
  // A new window's scrollers are told afresh.
  for (int list = 1; list <= 2; ++list) g_sidebar.told[list][0] = g_sidebar.told[list][1] = NAN;
}

SidebarLists Sidebar_ListsIn(const FrameRect& split, int upperHeight) {
  SidebarLists lists;
  const int usable = std::max(0, split.height - kSidebarDividerHeight);
  int upper = 0;
  if (upperHeight >= 0) {
    // Only the result is capped, not the stored height: a divider set at 400 shows as 300 while
    // 300 pixels are usable and returns to 400 when the window grows again.
    upper = std::min(upperHeight, usable);
  } else {
    // An unmoved divider gives the upper list two fifths. With 500 usable that is 200 and the
    // lower list gets 300; with 100 the 40 is raised to 60; with 50 the upper list takes all 50
    // and the lower one none.
    upper = usable * 2 / 5;
    if (upper < kMinUpperHeight) upper = std::min(kMinUpperHeight, usable);
  }
  // A split view narrower than a scroller gives the scroller its whole width and leaves the lists
  // 0, not a negative width.
  const int scroller = std::min(kScrollerWidth, split.width);
  const int width = split.width - scroller;
  const int lowerTop = split.y + upper + kSidebarDividerHeight;
  lists.upper = {split.x, split.y, width, upper};
  lists.lower = {split.x, lowerTop, width, usable - upper};
  lists.upperScroller = {split.x + width, split.y, scroller, upper};
  lists.lowerScroller = {split.x + width, lowerTop, scroller, usable - upper};
  lists.divider = {split.x, split.y + upper, split.width, split.height > 0 ? kSidebarDividerHeight : 0};
  return lists;
}

SidebarLists Sidebar_Lists() { return Sidebar_ListsIn(g_sidebar.splitView, g_sidebar.upperHeight); }

void Sidebar_SplitViewDidResizeSubviews(int upperHeight) {
  // A negative height means "not moved", so a drag above the top must stop at 0 or the divider
  // would jump back to its two-fifths place.
  g_sidebar.upperHeight = std::max(0, upperHeight);
  if (g_sidebar.relayout != nullptr) g_sidebar.relayout();  // the scrollers' places follow
  // Runs after the relayout, so that a rectangle set by the callback is the one laid out.
  LayOut();
  Window_Invalidate(g_ViewPagesWindow);
}

void Sidebar_WindowDidResize(int width) {
  const EngineWindow* window = Window_Find(g_ViewPagesWindow);
  // The edge stays within the window, and wide enough to be taken again.
  const int widest = window != nullptr ? std::max(kSidebarCollapsedWidth, window->width - kScrollerWidth)
                                       : kSidebarCollapsedWidth;
  // `widest` is never below `kSidebarCollapsedWidth`, as `std::clamp` requires: its result is
  // undefined when the lower bound exceeds the upper. When no window is found both bounds are
  // equal and the sidebar takes the collapsed width.
  SidebarWidth = std::clamp(width, kSidebarCollapsedWidth, widest);
  if (g_sidebar.relayout != nullptr) g_sidebar.relayout();
}

void Sidebar_ScrollerAction(HWND window, const std::string& scroller, host::ScrollerPart part, double value) {
  if (window != g_ViewPagesWindow) return;
  const int list = scroller == kSidebarUpperScroller ? 1 : scroller == kSidebarLowerScroller ? 2 : 0;
  if (list == 0) return;
  // Indexed by the numeric value of `host::ScrollerPart`, so the entries must stay in that enum's
  // order. A value past the end is ignored below.
  static constexpr ViewPagesScrollerPart kParts[] = {
      ViewPagesScrollerPart::None,          ViewPagesScrollerPart::DecrementPage,
      ViewPagesScrollerPart::IncrementPage, ViewPagesScrollerPart::Knob,
      ViewPagesScrollerPart::KnobSlot,      ViewPagesScrollerPart::DecrementLine,
      ViewPagesScrollerPart::IncrementLine};
  const auto index = static_cast<std::size_t>(part);
  if (index >= std::size(kParts)) return;
  // The first layout lets the action work with the current list sizes; the second passes the
  // scroller's new value and knob on to the backend.
  LayOut();
  ViewPagesScrollerAction(list, kParts[index], value);
  LayOut();
}

void Sidebar_Paint() {
  const FrameRect& split = g_sidebar.splitView;
  if (split.width <= 0 || split.height <= 0) return;
  LayOut();
  const SidebarLists lists = Sidebar_Lists();
  DrawViewPagesList(1, lists.upper.x, lists.upper.y);
  DrawViewPagesList(2, lists.lower.x, lists.lower.y);
  Gdi_SetColour(Gdi_RGB(190, 190, 204));
  const FrameRect& d = lists.divider;
  // The rectangles count y downwards from the top, while this call takes the negated lower edge: a
  // divider at y 200, 8 high, is filled from -208.
  Gdi_FillRect(d.x, -(d.y + d.height), d.width, d.height, nullptr);
}

bool ViewPagesMouseDown(const WimpMouseClickBlock& block) {
  // A press on the divider or the edge is theirs; the drag it starts moves them.
  if (const SidebarDrag handle = HandleAt(block.x, -block.y); handle != SidebarDrag::None) {
    // Other clicks on a handle start nothing but still count as taken, so they reach neither a
    // list nor the waveform view.
    if (block.buttons == kClickSelectDrag) {
      g_sidebar.drag = handle;
      g_sidebar.pressX = block.x;
      g_sidebar.pressY = -block.y;
      g_sidebar.widthAtPress = SidebarWidth;
      // The height as laid out, not `g_sidebar.upperHeight`, which is -1 until the divider is
      // first moved and may exceed what the window has room for.
      g_sidebar.upperAtPress = Sidebar_Lists().upper.height;
      Drag_SetCallbacks(FollowDrag, EndDrag);
    }
    return true;
  }
  int listX = 0, listY = 0;
  const int list = ListAt(block.x, -block.y, &listX, &listY);
  if (list == 0 && g_sidebar.splitView.Contains(block.x, -block.y)) return true;  // on a scroller
  if (list == 0) {
    // A press outside the sidebar belongs to the waveform view; without its hook the press is
    // reported as not taken.
    const auto& wave = g_Hooks.waveviewMouseDown;
    return wave ? wave(block) : false;
  }
  LayOut();
  const bool taken = ViewPagesMouseClick(listX, listY, block.buttons, list, Key_IsPressed(kKeyCommand, false),
                                         Key_IsPressed(kKeyShift, false));
  Window_Invalidate(g_ViewPagesWindow);
  return taken;
}

void Sidebar_MouseUp() { PageList_ReleasePress(); }

void Sidebar_Wheel(HWND window, int x, int y, double deltaY) {
  int listX = 0, listY = 0;
  const int list = window == g_ViewPagesWindow ? ListAt(x, y, &listX, &listY) : 0;
  if (list == 0) return;
  LayOut();
  const int before = g_ViewPagesState.scroll[list];
  ScrollViewPagesWheel(list, deltaY);
  // At the end of its range a list does not move, and the repaint is left out.
  if (g_ViewPagesState.scroll[list] != before) Window_Invalidate(g_ViewPagesWindow);
}

void Sidebar_PointerAt(int x, int y) {
  // `mouseEntered:` and `mouseExited:` of the divider's and the edge's tracking areas.
  if (const SidebarDrag over = HandleAt(x, y);
      over != g_sidebar.pointerOver && g_sidebar.drag == SidebarDrag::None) {
    // Reached only when the shape has to change and no drag is running, so the resize shape stays
    // while a dragged handle lags behind the pointer.
    g_sidebar.pointerOver = over;
    if (over == SidebarDrag::None) {
      Cursor_SetArrow();
    } else {
      Cursor_SetSlot(over == SidebarDrag::Divider ? CURSOR_RESIZE_UPDOWN : CURSOR_RESIZE_LEFTRIGHT);
    }
  }
  int listX = 0, listY = 0;
  const int list = ListAt(x, y, &listX, &listY);
  LayOut();
  // Outside the lists the hover goes (a point outside every list's rows).
  const bool changed = list == 0 ? ViewPagesMouseMoved(-1, -1, 1) : ViewPagesMouseMoved(listX, listY, list);
  if (changed) Window_Invalidate(g_ViewPagesWindow);
}

std::string Sidebar_PointerArrives(int x, int y) {
  if (!Window_IsReal(g_ViewPagesWindow)) return "no window sidebar";
  int listX = 0, listY = 0;
  // Both failures are answered as text before the hover is touched; an empty answer means the
  // pointer was passed on.
  if (ListAt(x, y, &listX, &listY) == 0) return "no list of the sidebar at that point";
  Sidebar_PointerAt(x, y);
  return "";
}

std::string Sidebar_DumpText() {
  const SidebarLists lists = Sidebar_Lists();
  const auto place = [](const std::string& name, const FrameRect& r) {
    return name + ": " + std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) +
           "x" + std::to_string(r.height);
  };
  // Brings the scroll state in line with the current sizes before the offsets and knobs below are
  // read.
  LayOut();
  std::string text = "window sidebar\n";
  for (int list = 1; list <= 2; ++list) {
    const char* name = list == 1 ? "upper" : "lower";
    const ViewPagesScroller& scroller = g_ViewPagesState.scroller[list];
    char figures[96];
    std::snprintf(figures, sizeof figures, ", offset %d of %d, value %.3f, knob %.3f\n",
                  g_ViewPagesState.scroll[list], g_ViewPagesState.contentHeight[list], scroller.value,
                  scroller.knobProportion);
    text += place(std::string(name) + " list", list == 1 ? lists.upper : lists.lower) + "\n" +
            place(std::string(name) + " scroller", list == 1 ? lists.upperScroller : lists.lowerScroller) +
            figures;
  }
  return text + ViewPagesDumpText();
}

bool Sidebar_SaveImage(const std::string& path) {
  const FrameRect& split = g_sidebar.splitView;
  if (!Window_IsReal(g_ViewPagesWindow) || split.width <= 0 || split.height <= 0) return false;
  host::ui::ViewArea area;
  // Limits the image to the split view's rectangle; the resize edge beside it is left out.
  area.whole = false;
  area.x = split.x;
  area.y = split.y;
  area.width = split.width;
  area.height = split.height;
  return host::ui::CurrentBackend().SaveWindowAreaImage(g_ViewPagesWindow, area, path);
}

void Sidebar_StartHoverTracking() {
  Event_RegisterHandler(kNullEventKind, g_ViewPagesWindow, kNullEventWildcardIcon, FollowPointer);
}

void Sidebar_StopHoverTracking() {
  Event_DeregisterHandler(kNullEventKind, g_ViewPagesWindow, kNullEventWildcardIcon, FollowPointer);
}

// Forgets the rectangle, the relayout callback, a drag under way and the moved divider.
// `SidebarWidth` is not part of the record and keeps its value.
void ResetSidebarForTests() { g_sidebar = SidebarRecord(); }
