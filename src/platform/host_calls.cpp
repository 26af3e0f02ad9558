// The platform's functions that the host layer calls (host/platform_calls.h), registered in the
// host's table while the program starts.
#include "host/platform_calls.h"
#include "platform/drawing/drawing.h"
#include "platform/files/files.h"
#include "platform/hooks.h"
#include "platform/input/cursors.h"
#include "platform/input/input_events.h"
#include "platform/input/keys.h"
#include "platform/messages/messages.h"
#include "platform/platform_globals.h"
#include "platform/system/system_services.h"
#include "platform/tasks/tasks.h"
#include "platform/text/text.h"
#include "platform/windows/scroll_bars.h"
#include "platform/windows/window_table.h"
#include "platform/windows/windows.h"

namespace {

bool FindWindowView(std::intptr_t handle, host::WindowView* view) {
  const EngineWindow* w = Window_Find(handle);
  if (w == nullptr) return false;
  view->handle = w->handle;
  view->nib = w->nib;
  view->title = w->title;
  view->left = w->left;
  view->top = w->top;
  view->width = w->width;
  view->height = w->height;
  view->titleBar = w->titleBar;
  view->visible = w->visible;
  view->parent = static_cast<std::intptr_t>(w->parent);
  view->toolPanel = w->toolPanel;
  view->horizontalValue = w->horizontal.value;
  view->horizontalKnob = w->horizontal.knob;
  view->verticalValue = w->vertical.value;
  view->verticalKnob = w->vertical.knob;
  return true;
}

bool DrawWindow(std::intptr_t handle, host::draw::Context* context, int width, int height) {
  EngineWindow* w = Window_Find(handle);
  if (w == nullptr || !w->draw) return false;
  host::draw::Context* previous = Gdi_GetCurrentContext();
  Gdi_SetCurrentContext(context);
  w->drawContext = context;
  w->draw(width, height);
  // The draw function may have closed the window: its record is looked up again.
  if (EngineWindow* still = Window_Find(handle)) still->drawContext = nullptr;
  Gdi_SetCurrentContext(previous);
  return true;
}

// A child window shown over the point whose view takes the pointer itself, with the point in
// its view; null when none.
const EngineWindow* ViewChildAt(std::intptr_t handle, std::int32_t x, std::int32_t y, int* childX,
                                int* childY) {
  const EngineWindow* child = Window_Find(Window_ChildAt(handle, x, y, childX, childY));
  return child != nullptr && child->controller.viewMouseDown ? child : nullptr;
}

// The child window whose view took the last press (0 none): it gets the release.
HWND g_pressedChild = 0;

void ViewButtonDown(std::intptr_t handle, std::int32_t x, std::int32_t y) {
  int childX = 0, childY = 0;
  if (ViewChildAt(handle, x, y, &childX, &childY) != nullptr) return;  // the view records its press
  Mouse_NoteButtonDown(handle, x, y, kPressKindView);
}

void DispatchClick(std::intptr_t handle, std::int32_t x, std::int32_t y, host::ViewClick click) {
  int childX = 0, childY = 0;
  if (const EngineWindow* child = ViewChildAt(handle, x, y, &childX, &childY)) {
    g_pressedChild = child->handle;
    const auto mouseDown = child->controller.viewMouseDown;
    mouseDown(childX, childY, click == host::ViewClick::AdjustSingle, click == host::ViewClick::SelectDouble,
              Key_IsPressed(kKeyOption, true), Key_IsPressed(kKeyControl, true));
    return;
  }
  WimpMouseClickBlock block;
  block.window = handle;
  block.x = x;
  block.y = -y;
  block.buttons = click == host::ViewClick::SelectDouble   ? kClickSelectDouble
                  : click == host::ViewClick::AdjustSingle ? kClickAdjustSingle
                                                           : kClickSelectSingle;
  Event_DispatchMouseClick(block);
}

void PointerDragged(std::intptr_t handle, std::int32_t x, std::int32_t y) {
  Mouse_HandleDragged(handle, x, y, 0);
}

void ButtonUp(std::intptr_t handle) {
  if (const EngineWindow* child = Window_Find(g_pressedChild);
      child != nullptr && child->controller.viewMouseUp) {
    g_pressedChild = 0;
    const auto mouseUp = child->controller.viewMouseUp;
    mouseUp(Key_IsPressed(kKeyOption, true));
    return;
  }
  g_pressedChild = 0;
  Mouse_HandleButtonUp(handle);
  if (static_cast<HWND>(handle) == g_ViewPagesWindow && g_Hooks.viewPagesMouseUp) {
    const auto mouseUp = g_Hooks.viewPagesMouseUp;  // a copy: the hook may change the table
    mouseUp();
  }
  if (static_cast<HWND>(handle) == g_WaveWindow && g_Hooks.waveviewMouseUp) {
    const auto mouseUp = g_Hooks.waveviewMouseUp;  // a copy: the hook may change the table
    mouseUp();
  }
}

std::string ToolTipAt(std::intptr_t handle, std::int32_t x, std::int32_t y) {
  const EngineWindow* w = Window_Find(handle);
  if (w == nullptr || !w->controller.viewToolTip) return "";
  const auto toolTip = w->controller.viewToolTip;
  return Str_Utf16ToUtf8(toolTip(x, y));
}

bool PointerMoved(std::intptr_t handle, std::int32_t x, std::int32_t y) {
  int childX = 0, childY = 0;
  const EngineWindow* child = Window_Find(Window_ChildAt(handle, x, y, &childX, &childY));
  if (child == nullptr || !child->controller.viewMouseMoved) return false;
  const auto moved = child->controller.viewMouseMoved;
  moved(childX, childY);
  return true;
}

void FrameScrollerAction(std::intptr_t handle, const std::string& scroller, host::ScrollerPart part,
                         double value) {
  if (g_Hooks.frameScrollerAction) {
    const auto action = g_Hooks.frameScrollerAction;  // a copy: the action may change the table
    action(static_cast<HWND>(handle), scroller, part, value);
  }
}

// The wheel goes to the child window's view under the pointer; elsewhere in the window (the
// sidebar's lists) it goes to the window's own wheel handling, a notch (three steps) a line.
void ScrollWheel(std::intptr_t handle, std::int32_t x, std::int32_t y, double dx, double dy) {
  int childX = 0, childY = 0;
  const EngineWindow* child = Window_Find(Window_ChildAt(handle, x, y, &childX, &childY));
  if (child != nullptr && child->controller.viewScrollWheel) {
    const auto wheel = child->controller.viewScrollWheel;
    wheel(dx, dy, Key_IsPressed(kKeyShift, true));
    return;
  }
  if (dy != 0 && g_Hooks.viewWheel) g_Hooks.viewWheel(static_cast<HWND>(handle), x, y, dy / 3);
}

// The key goes to the shown child window that takes keys, else to the window's own view.
void KeyDown(std::intptr_t handle, int keyCode, char16_t character) {
  const EngineWindow* taker = Window_Find(Window_KeyChild(handle));
  if (taker == nullptr) taker = Window_Find(handle);
  if (taker == nullptr || !taker->controller.viewKeyDown) return;
  const auto keyDown = taker->controller.viewKeyDown;  // a copy: the view may close the window
  keyDown(keyCode, character);
}

bool PointerImageOf(int cursor, host::PointerImage* image) {
  const CursorShape* shape = Cursor_Shape(cursor);
  if (shape == nullptr) return false;
  image->systemName = shape->systemName;
  image->pngPath = shape->pngPath;
  image->hotX = shape->hotX;
  image->hotY = shape->hotY;
  return true;
}

bool OpenDroppedFiles(const std::vector<std::string>& paths, bool hasAddresses) {
  FileDropDrag drag;
  drag.sourceAllowsCopy = true;
  // Names that are not UTF-8 keep their bytes through the byte units of the file layer.
  for (const std::string& path : paths) drag.fileNames.push_back(File_FromSystemName(path));
  drag.hasAddresses = hasAddresses;
  if (FileDrop_CheckDrag(drag) == kFileDropNone) return false;
  return FileDrop_OpenFiles(drag);
}

void WindowDeminiaturized(std::intptr_t handle) {
  EngineWindow* w = Window_Find(handle);
  if (w == nullptr || !w->controller.windowDidDeminiaturize) return;
  // A copy: the controller may close the window.
  const auto deminiaturized = w->controller.windowDidDeminiaturize;
  deminiaturized();
}

void ApplicationActiveChanged(bool active) { g_Hooks.applicationActiveChanged(active); }

constexpr host::PlatformCalls kHostCalls = {
    .utf16ToUtf8 = Str_Utf16ToUtf8,
    .utf8ToUtf16 = Str_Utf8ToUtf16,
    .isMainTask = Task_IsMainTask,
    .findWindow = FindWindowView,
    .drawWindow = DrawWindow,
    .noteWindowFrame = Window_NoteFrame,
    .closeWindow = Window_Close,
    .scrollToFraction = Window_ScrollToFraction,
    .keyWindow = Window_KeyWindow,
    .windowOrderIndex = Window_OrderIndex,
    .setKeyState = Key_SetState,
    .releaseAllKeys = Key_ReleaseAll,
    .storePointerPosition = Mouse_StorePosition,
    .setPointerWindow = Mouse_SetPointerWindow,
    .viewButtonDown = ViewButtonDown,
    .dispatchClick = DispatchClick,
    .pointerDragged = PointerDragged,
    .buttonUp = ButtonUp,
    .pointerMoved = PointerMoved,
    .frameScrollerAction = FrameScrollerAction,
    .scrollWheel = ScrollWheel,
    .keyDown = KeyDown,
    .resourcesFolder = Msg_ResourcesFolder,
    .pointerImage = PointerImageOf,
    .openDroppedFiles = OpenDroppedFiles,
    .windowDeminiaturized = WindowDeminiaturized,
    .applicationActiveChanged = ApplicationActiveChanged,
    .toolTipAt = ToolTipAt,
};

// The host defines the table and reaches the platform only through it: it is filled here, during
// static initialisation, before any code of the host runs.
[[maybe_unused]] const bool g_hostCallsRegistered = [] {
  host::RegisterPlatformCalls(kHostCalls);
  return true;
}();

}  // namespace
