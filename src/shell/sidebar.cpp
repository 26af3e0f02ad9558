// The view-pages sidebar: placing, painting, clicking and dumping the two lists of rips.
#include "shell/sidebar.h"

#include <algorithm>

#include "host/ui.h"
#include "platform/drawing.h"
#include "platform/keys.h"
#include "platform/null_events.h"
#include "platform/platform_globals.h"
#include "platform/windows.h"
#include "render/view_pages.h"

namespace {

constexpr int kMinUpperHeight = 60;

FrameRect g_splitView;  // the sidebar's split view in the main window's content

// The list (1 upper, 2 lower) under (x, y) of the content, with the point in its view; 0 none.
int ListAt(int x, int y, int* listX, int* listY) {
  const SidebarLists lists = Sidebar_ListsIn(g_splitView);
  for (int list = 1; list <= 2; ++list) {
    const FrameRect& r = list == 1 ? lists.upper : lists.lower;
    if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) {
      *listX = x - r.x;
      *listY = y - r.y;
      return list;
    }
  }
  return 0;
}

void LayOut() {
  const SidebarLists lists = Sidebar_ListsIn(g_splitView);
  LayoutViewPagesLists(lists.upper.width, lists.upper.height, lists.lower.height);
}

bool FollowPointer(NullEventBlock* event, std::int64_t) {
  if (event == nullptr || event->window == 0 || static_cast<HWND>(event->window) != g_ViewPagesWindow)
    return false;
  std::int32_t x = 0, y = 0;
  Mouse_GetPosition(&x, &y);
  Sidebar_PointerAt(x, y);
  return true;
}

}  // namespace

void Sidebar_SetArea(const FrameRect& split) { g_splitView = split; }

SidebarLists Sidebar_ListsIn(const FrameRect& split) {
  SidebarLists lists;
  const int usable = std::max(0, split.height - kSidebarDividerHeight);
  int upper = usable * 2 / 5;
  if (upper < kMinUpperHeight) upper = std::min(kMinUpperHeight, usable);
  lists.upper = {split.x, split.y, split.width, upper};
  lists.lower = {split.x, split.y + upper + kSidebarDividerHeight, split.width, usable - upper};
  return lists;
}

void Sidebar_Paint() {
  const FrameRect& split = g_splitView;
  if (split.width <= 0 || split.height <= 0) return;
  LayOut();
  const SidebarLists lists = Sidebar_ListsIn(split);
  DrawViewPagesList(1, lists.upper.x, lists.upper.y);
  DrawViewPagesList(2, lists.lower.x, lists.lower.y);
  Gdi_SetColour(Gdi_RGB(190, 190, 204));
  Gdi_FillRect(split.x, -(lists.upper.y + lists.upper.height + kSidebarDividerHeight), split.width,
               kSidebarDividerHeight, nullptr);
}

bool Sidebar_MouseDown(const WimpMouseClickBlock& block) {
  int listX = 0, listY = 0;
  const int list = ListAt(block.x, -block.y, &listX, &listY);
  if (list == 0) {
    const auto& wave = g_WindowHooks.waveviewMouseDown;
    return wave ? wave(block) : false;
  }
  LayOut();
  const bool taken = ViewPagesMouseClick(listX, listY, block.buttons, list, Key_IsPressed(kKeyCommand, false),
                                         Key_IsPressed(kKeyShift, false));
  Window_Invalidate(g_ViewPagesWindow);
  return taken;
}

void Sidebar_Wheel(HWND window, int x, int y, double deltaY) {
  int listX = 0, listY = 0;
  const int list = window == g_ViewPagesWindow ? ListAt(x, y, &listX, &listY) : 0;
  if (list == 0) return;
  LayOut();
  const int before = g_ViewPagesState.scroll[list];
  ScrollViewPagesWheel(list, deltaY);
  if (g_ViewPagesState.scroll[list] != before) Window_Invalidate(g_ViewPagesWindow);
}

void Sidebar_PointerAt(int x, int y) {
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
  if (ListAt(x, y, &listX, &listY) == 0) return "no list of the sidebar at that point";
  Sidebar_PointerAt(x, y);
  return "";
}

std::string Sidebar_DumpText() {
  const SidebarLists lists = Sidebar_ListsIn(g_splitView);
  const auto place = [](const char* name, const FrameRect& r) {
    return std::string(name) + " list: " + std::to_string(r.x) + "," + std::to_string(r.y) + " " +
           std::to_string(r.width) + "x" + std::to_string(r.height) + "\n";
  };
  LayOut();
  return "window sidebar\n" + place("upper", lists.upper) + place("lower", lists.lower) + ViewPagesDumpText();
}

bool Sidebar_SaveImage(const std::string& path) {
  const FrameRect& split = g_splitView;
  if (!Window_IsReal(g_ViewPagesWindow) || split.width <= 0 || split.height <= 0) return false;
  host::ui::ViewArea area;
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
