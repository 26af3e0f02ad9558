// The table of real windows, their order and the window slots.
#include "platform/windows/window_table.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <vector>

#include "host/ui.h"
#include "platform/messages/message_box.h"
#include "platform/platform_globals.h"
#include "platform/text/text.h"

// Real windows live in a fixed array of slots, found by handle, with a separate list for their
// front-to-back order. The global slots name windows by role and hold only handles, so destroying
// a window does not clear them. Changes to order, visibility, frame or scrollers are made in the
// record first and then reported to the UI backend, which can read the new state. Controller
// callbacks run from inside some of these calls and may change the table.
HWND g_OutputWindow = 0;
HWND g_ScannedWindow = 0;
HWND g_WaveWindow = 0;
HWND g_InkmarksWindow = 0;
HWND g_PageImageWindow = 0;
HWND g_ViewPagesWindow = 0;
HWND g_KeypadWindow = 0;
HWND g_MeterWindow = 0;
HWND g_ToolWindow1 = 0;
HWND g_ToolWindow2 = 0;
HWND g_EmulatedDialogs[kEmulatedDialogCount] = {};
bool g_WindowsBeingCreated = false;
// Nonzero only while a window is being ordered out as a twin.
HWND g_WindowBeingHidden = 0;

namespace {

struct WindowTable {
  // Records stay in place in the array, so a pointer from Window_Find holds until that window is
  // destroyed or the table is reset.
  std::array<std::optional<EngineWindow>, kMaxEngineWindows> slots;
  std::vector<HWND> order;  // front first
  // Handles only count up, so a late request with a closed window's handle cannot hit a newer
  // window. Only the test reset starts them again.
  HWND nextHandle = kFirstRealWindow;
  HWND keyWindow = 0;
  int menu = 0;
  ScreenInfo screen;
};

WindowTable& Table() {
  // Built at first use, so it does not depend on the order in which globals are initialised.
  static WindowTable table;
  return table;
}

host::ui::Backend& Backend() { return host::ui::CurrentBackend(); }

}  // namespace

void SetMeterWindow(HWND window) { g_MeterWindow = window; }

HWND Window_ChildAt(HWND parent, int x, int y, int* childX, int* childY) {
  const EngineWindow* holder = Window_Find(parent);
  if (holder == nullptr) return 0;
  // Children are tried in slot order, not front to back, so the first match wins where two
  // overlap.
  for (const auto& slot : Table().slots) {
    if (!slot || slot->parent != parent || !slot->visible) continue;
    // Both corners are made relative to the parent's content. A parent at left 100, top 50 with
    // title bar 20 and a child at 110, 90 give 10, 20, so point 15, 30 becomes 5, 10 in the child.
    // Without a hit the outputs stay unwritten.
    const int left = slot->left - holder->left;
    const int top = slot->top - (holder->top + holder->titleBar);
    if (x < left || y < top || x >= left + slot->width || y >= top + slot->height - slot->titleBar) continue;
    *childX = x - left;
    *childY = y - top;
    return slot->handle;
  }
  return 0;
}

// Finds the first visible child, in slot order, whose controller takes key presses; 0 when there
// is none.
HWND Window_KeyChild(HWND parent) {
  for (const auto& slot : Table().slots)
    if (slot && slot->parent == parent && slot->visible && slot->controller.viewKeyDown) return slot->handle;
  return 0;
}

HWND Window_Create(const WindowSpec& spec) {
  WindowTable& table = Table();
  auto free = std::find_if(table.slots.begin(), table.slots.end(), [](const auto& s) { return !s; });
  if (free == table.slots.end()) {
    // The table is bounded: a program that leaked windows is told so instead of growing it.
    ReportError(0, u"Window_Create() - Too many windows", 0);
    return 0;
  }
  EngineWindow window;
  // A handle is used up only once a free slot has been found.
  window.handle = table.nextHandle++;
  window.nib = spec.nib;
  window.title = spec.title;
  window.left = spec.left;
  window.top = spec.top;
  window.width = spec.width;
  window.height = spec.height;
  // Held between 0 and the height, so that the content height cannot become negative.
  window.titleBar = std::clamp(spec.titleBar, 0, spec.height);
  window.hasScrollView = spec.hasScrollView;
  window.documentIsOutputView = spec.documentIsOutputView;
  window.controller = spec.controller;
  window.draw = spec.draw;
  window.parent = spec.parent;
  window.toolPanel = spec.toolPanel;
  free->emplace(std::move(window));
  const HWND handle = (*free)->handle;
  // A new window joins behind the others; bringing it forward is a separate call.
  table.order.push_back(handle);
  // Reported last, when the handle can already be found in the table and the order.
  Backend().WindowCreated(handle);
  return handle;
}

void Window_Destroy(HWND window) {
  WindowTable& table = Table();
  for (auto& slot : table.slots) {
    if (slot && slot->handle == window) {
      // The backend is told while the record still exists, so it can look the window up one last
      // time.
      Backend().WindowDestroyed(window);
      slot.reset();
      std::erase(table.order, window);
      // No successor is chosen; the key window stays 0 until a caller makes another one key.
      if (table.keyWindow == window) table.keyWindow = 0;
      return;
    }
  }
}

EngineWindow* Window_Find(HWND window) {
  // Handles that are not real, 0 among them, end here, so callers can pass a slot's value without
  // testing it first.
  if (!Window_IsReal(window)) return nullptr;
  for (auto& slot : Table().slots) {
    if (slot && slot->handle == window) return &*slot;
  }
  return nullptr;
}

int Window_Count() {
  const auto& slots = Table().slots;
  return static_cast<int>(
      std::count_if(slots.begin(), slots.end(), [](const auto& s) { return s.has_value(); }));
}

void Window_OrderToFront(HWND window) {
  if (Window_Find(window) == nullptr) return;
  std::vector<HWND>& order = Table().order;
  // Removed before it is inserted, so that each handle stands in the order once.
  std::erase(order, window);
  order.insert(order.begin(), window);
  Backend().WindowChanged(window);
}

void Window_OrderToBack(HWND window) {
  if (Window_Find(window) == nullptr) return;
  std::vector<HWND>& order = Table().order;
  std::erase(order, window);
  order.push_back(window);
  Backend().WindowChanged(window);
}

int Window_OrderIndex(HWND window) {
  const std::vector<HWND>& order = Table().order;
  auto found = std::find(order.begin(), order.end(), window);
  // 0 is the frontmost window; -1 means the handle is not in the table.
  return found == order.end() ? -1 : static_cast<int>(found - order.begin());
}

void Window_MakeKey(HWND window) {
  const EngineWindow* record = Window_Find(window);
  if (record == nullptr) return;
  if (record->toolPanel) {  // comes in front, the key window stays
    Window_OrderToFront(window);
    return;
  }
  // Set before the reordering, whose backend notice then already finds the new key window.
  Table().keyWindow = window;
  Window_OrderToFront(window);
}

HWND Window_KeyWindow() { return Table().keyWindow; }

int Window_InstalledMenu() { return Table().menu; }

void Window_InstallMenu(int menu) { Table().menu = menu; }

void Window_SetVisible(HWND window, bool visible) {
  EngineWindow* record = Window_Find(window);
  // Asking for the state it already has sends no notice and calls no handler, which also stops a
  // handler from looping by repeating the request.
  if (record == nullptr || record->visible == visible) return;
  record->visible = visible;
  if (!visible && Table().keyWindow == window) Table().keyWindow = 0;
  Backend().WindowChanged(window);
  if (record->controller.visibilityChanged) {
    // A copy: the controller may change the window's record.
    const auto changed = record->controller.visibilityChanged;
    changed(visible);
  }
}

void Window_ShowScroller(HWND window, bool vertical, double value, double knob) {
  EngineWindow* record = Window_Find(window);
  if (record == nullptr) return;
  Scroller& scroller = vertical ? record->vertical : record->horizontal;
  // A negative value or knob means leave that one unchanged; anything above 1 is held at 1.
  if (value >= 0) scroller.value = std::min(value, 1.0);
  if (knob >= 0) scroller.knob = std::min(knob, 1.0);
  Backend().WindowChanged(window);
}

void Window_SetFrame(HWND window, int left, int top, int width, int height) {
  EngineWindow* record = Window_Find(window);
  if (record == nullptr) return;
  // Window_NoteFrame records the frame without telling the backend. A move handler therefore runs
  // before the notice below, which is sent even when the frame is the same.
  Window_NoteFrame(window, left, top, width, height);
  Backend().WindowChanged(window);
}

void Window_NoteFrame(HWND window, int left, int top, int width, int height) {
  EngineWindow* record = Window_Find(window);
  if (record == nullptr) return;
  // Compared with the values as they will be stored: with a title bar of 22, a height of 10 is
  // kept as 22, and asking for 10 again does not count as a change.
  const bool changed = record->left != left || record->top != top || record->width != std::max(0, width) ||
                       record->height != std::max(record->titleBar, height);
  record->left = left;
  record->top = top;
  record->width = std::max(0, width);
  record->height = std::max(record->titleBar, height);
  if (changed && record->controller.windowDidMove) {
    const auto moved = record->controller.windowDidMove;  // a copy: the handler may change the table
    moved();
  }
}

// The handle is ignored: one screen record serves all windows.
ScreenInfo Window_Screen(HWND) { return Table().screen; }

void Window_SetScreen(const ScreenInfo& screen) { Table().screen = screen; }

void Window_ResetForTests() {
  WindowTable& table = Table();
  // The backend and the controllers are not told; the records simply go.
  for (auto& slot : table.slots) slot.reset();
  table = WindowTable();
  g_OutputWindow = g_ScannedWindow = g_WaveWindow = g_InkmarksWindow = 0;
  g_PageImageWindow = g_ViewPagesWindow = g_KeypadWindow = g_MeterWindow = 0;
  g_ToolWindow1 = g_ToolWindow2 = 0;
  std::fill(std::begin(g_EmulatedDialogs), std::end(g_EmulatedDialogs), 0);
  g_WindowsBeingCreated = false;
  g_WindowBeingHidden = 0;
}

void Window_SetSlotsToStart() {
  // The pseudo handles tell the four document windows apart before they exist. Window_Find gives
  // null for them, so most calls on them do nothing.
  g_OutputWindow = kPseudoOutputWindow;
  g_ScannedWindow = kPseudoScannedWindow;
  g_WaveWindow = kPseudoWaveWindow;
  g_InkmarksWindow = kPseudoInkmarksWindow;
  g_PageImageWindow = g_ViewPagesWindow = g_KeypadWindow = g_MeterWindow = 0;
  g_ToolWindow1 = g_ToolWindow2 = 0;
  std::fill(std::begin(g_EmulatedDialogs), std::end(g_EmulatedDialogs), 0);
}

void SetOutputWindow(HWND window) { g_OutputWindow = window; }

void SetWaveWindow(HWND window) { g_WaveWindow = window; }

void SetViewPagesWindow(HWND window) { g_ViewPagesWindow = window; }

void SetKeypadWindow(HWND window) { g_KeypadWindow = window; }

// The flag stays set until the scope is left, early returns included. It is a flag and not a
// count, so the end of an inner scope clears it for an outer one too.
WindowsBeingCreatedScope::WindowsBeingCreatedScope() { g_WindowsBeingCreated = true; }

WindowsBeingCreatedScope::~WindowsBeingCreatedScope() { g_WindowsBeingCreated = false; }
