// Key translation, click routing and the drag protocol.
#include "platform/input/input_events.h"

#include <climits>
#include <cstdlib>

#include "host/main_loop.h"
#include "platform/input/keys.h"
#include "platform/platform_globals.h"
#include "platform/system/system_services.h"
#include "platform/windows/windows.h"

// Translates key words into engine or keypad codes, routes click blocks to the hooks by window
// handle, and runs the mouse drag over the shared g_Drag. A press is noted as pending; a later
// move in the same window may turn it into a drag, which is dispatched as a click block like any
// other click. Further moves run the update callback and the release runs the end callback, both
// with this mutex held. Hooks can be unset, so each is tested before it is called.
MutexHandle g_EngineMutex = nullptr;

namespace {

// The limit itself still counts as near: after a press at x = 100, a move to 103 is inside and 104
// is outside.
constexpr std::int32_t kDragDistance = 3;  // units either way around the press
constexpr std::int32_t kDragDelayCs = 20;

bool Shift() { return Key_IsPressed(kKeyShift, true); }
bool Command() { return Key_IsPressed(kKeyCommand, true); }
bool Option() { return Key_IsPressed(kKeyOption, true); }

// The digit of a main-row key, or 0.
int MainRowDigit(int key) {
  // The results are characters, so the 0 key gives '0' (48) and stays distinct from the 0 that
  // means no digit.
  switch (key) {
    case 18:
      return '1';
    case 19:
      return '2';
    case 20:
      return '3';
    case 21:
      return '4';
    case 23:
      return '5';
    case 22:
      return '6';
    case 26:
      return '7';
    case 28:
      return '8';
    case 25:
      return '9';
    case 29:
      return '0';
    default:
      return 0;
  }
}

// The listed engine code of a key, or -1 for a key that passes its character.
int WimpTableValue(int key) {
  switch (key) {
    case kKeyEquals:
      return 141;
    case kKeyReturn:
    case kKeyEnter:
      return 13;
    case kKeyTab:
      return 394;
    case kKeySpace:
      return 32;
    case kKeyDelete:
      return 8;
    case kKeyEscape:
      return 27;
    case 122:
      return 385;
    case 120:
      return 386;
    case 99:
      return 387;
    case 118:
      return 388;
    case 96:
      return 389;
    case 97:
      return 390;
    case 98:
      return 391;
    case 100:
      return 392;
    case 101:
      return 393;
    case 109:
      return 458;
    case 103:
      return 459;
    case 111:
      return 460;
    case 114:
      return 461;
    case kKeyHome:
      return 30;
    case 119:
      return 395;
    case 116:
      return 415;
    case 121:
      return 414;
    case kKeyForwardDelete:
      return 127;
    case 123:
      return 396;
    case 124:
      return 397;
    case 125:
      return 398;
    case 126:
      return 399;
    default:
      return -1;
  }
}

// A value that moves by modifier: plain, with Command, with Shift, with both.
int ByModifiers(int plain, int command, int shift, int both) {
  if (Command()) return Shift() ? both : command;
  return Shift() ? shift : plain;
}

// The step is called unchecked, so the caller must rule out null first.
void RunLocked(void (*step)()) {
  Mutex_Lock(&g_EngineMutex, kWaitForever);
  step();
  Mutex_Unlock(&g_EngineMutex);
}

bool Hovered() { return g_Hooks.scoreItemHovered && g_Hooks.scoreItemHovered(); }

bool BeingMoved(HWND window) { return g_Hooks.windowBeingMoved && g_Hooks.windowBeingMoved(window); }

// The page-image window's double click on a hovered item.
void HoveredDoubleClick() {
  if (Hovered() && g_Hooks.pageImageDoubleClick) g_Hooks.pageImageDoubleClick();
}

// The slot must hold a real window before handles are compared; equal values alone are not a
// match.
bool Is(HWND window, HWND slot) { return Window_IsReal(slot) && window == slot; }

}  // namespace

// The character is only the starting value: a main-row digit or a listed code replaces it by key
// position. The range the value then falls in decides how the modifiers change it.
int Key_ToWimpCode(int keyWord) {
  const int key = (keyWord >> 8) & 0xFF;
  const int character = keyWord & 0xFF;
  int value = character;
  if (const int digit = MainRowDigit(key); digit != 0) {
    value = digit;  // whatever character the platform reported
  } else if (const int listed = WimpTableValue(key); listed >= 0) {
    value = listed;
  }
  // These keys return at once because their results must not reach the ranges below: Command-Space
  // gives 48, which would be taken for the digit '0'.
  switch (key) {
    case kKeyReturn:
    case kKeyEnter:
      return ByModifiers(13, 29, 45, 61);
    case kKeySpace:
      return ByModifiers(32, 48, 64, 80);
    case kKeyForwardDelete:
      return ByModifiers(127, 143, 159, 175);
    case kKeyEquals:
      return ByModifiers(141, 140, 144, 143);
    default:
      break;
  }
  // The offsets add up: the 1 key gives 49, with Command 129, with Shift 181, with both 261.
  if (value >= '0' && value <= '9') {
    if (Command()) value += 80;
    if (Shift()) value += 132;
    return value;
  }
  // Letters are folded to capitals, so Shift makes no difference. Command turns A to Z into 1 to
  // 26.
  if (value >= 'a' && value <= 'z') value -= 'a' - 'A';
  if (value >= 'A' && value <= 'Z') return Command() ? value - 'A' + 1 : value;
  // F1 gives 385, with Shift 401, with Command 417, with both 433.
  if (value >= 385 && value <= 461) {
    if (Shift()) value += 16;
    if (Command()) value += 32;
    return value;
  }
  // The key is tested too, since another key's character could also have the value 30.
  if (value == 30 && key == kKeyHome && Command()) return 62;
  return value;
}

// Modifiers are not read here. Main-row digits come first, then the keys listed by position; what
// remains gives its character, with 'a' to 'z' as capitals.
int Key_ToKeypadCode(int keyWord) {
  const int key = (keyWord >> 8) & 0xFF;
  int character = keyWord & 0xFF;
  if (const int digit = MainRowDigit(key); digit != 0) return digit;
  switch (key) {
    case kKeyEquals:
    case 69:
      return 69;
    case kKeyReturn:
      return 36;
    case kKeySpace:
      return 32;
    case kKeyEscape:
      return 27;
    case 65:
    case 67:
    case 71:
    case 75:
    case 76:
    case 78:
    case 81:
    case 82:
    case 83:
    case 84:
    case 85:
    case 86:
    case 87:
    case 88:
    case 89:
    case 91:
    case 92:
      return key;
    case 122:
      return 112;
    case 120:
      return 113;
    case 99:
      return 114;
    case 118:
      return 115;
    case 96:
      return 116;
    case 97:
      return 117;
    case 98:
    case 100:
    case 101:
    case 109:
    case 103:
    case 111:
      return key;
    case 116:
      return 116;
    case 121:
      return 121;
    case kKeyForwardDelete:
      return 5000;
    case kKeyDelete:
      return 5010;
    case 125:
      return 5013;
    case kKeyHome:
      return 5016;
    case 114:
    case 119:
      return 5017;
    case 123:
      return 5018;
    case 124:
      return 5026;
    case 126:
      return 5028;
    case kKeyTab:
      return 5029;
    default:
      break;
  }
  if (character >= 'a' && character <= 'z') character -= 'a' - 'A';
  return character;
}

bool Event_DispatchMouseClick(const WimpMouseClickBlock& block) {
  const HWND window = block.window;
  const Hooks& hooks = g_Hooks;
  // This hook's result does not end the routing; the click goes on through the tests below.
  if (Is(window, g_ScannedWindow) && hooks.scannedWindowClick) hooks.scannedWindowClick(block);
  // Blocks carry y negated, so it is turned back for the keypad: view y 40 arrives as -40 and is
  // passed as 40. Other buttons fall through.
  if (Is(window, g_KeypadWindow) && block.buttons == kClickSelectSingle)
    return hooks.keypadMouseDown ? hooks.keypadMouseDown(block.x, -block.y) : false;
  if (Is(window, g_OutputWindow)) {
    if (hooks.scoreClickPrepare) hooks.scoreClickPrepare();
    return hooks.scoreMouseDown ? hooks.scoreMouseDown(block) : false;
  }
  if (Is(window, g_InkmarksWindow) && hooks.inkmarksWindowClick) hooks.inkmarksWindowClick(block);
  if (Is(window, g_ViewPagesWindow) && hooks.viewPagesMouseDown) return hooks.viewPagesMouseDown(block);
  if (Is(window, g_PageImageWindow)) {
    if (block.buttons == kClickSelectSingle) {
      // The hover state may be out of date at the click, so it is refreshed when nothing is
      // hovered and then asked again.
      if (!Hovered() && hooks.updateScoreHover) hooks.updateScoreHover();
      if (Hovered()) {
        Window_Invalidate(g_PageImageWindow);
        Window_Invalidate(g_OutputWindow);
      }
    } else if (block.buttons == kClickSelectDouble) {
      HoveredDoubleClick();
    }
    return true;
  }
  if (Is(window, g_ToolWindow1) && !BeingMoved(window) && block.buttons == kClickSelectDouble)
    HoveredDoubleClick();
  if (Is(window, g_ToolWindow2) && !BeingMoved(window) && block.buttons != kClickSelectDrag &&
      hooks.clickEmptyToolWindow) {
    hooks.clickEmptyToolWindow(block);
  }
  if (Is(window, g_MeterWindow) && !BeingMoved(window) && block.buttons != kClickSelectDrag) {
    // Adjust with Command is tested first, otherwise it would count as a plain adjust click and
    // could open the preferences.
    if (block.buttons == kClickAdjustSingle && Command()) {
      if (hooks.resizeMeterToStoredSize) hooks.resizeMeterToStoredSize();
    } else if ((block.buttons == kClickAdjustSingle || block.buttons == kClickSelectDouble) &&
               hooks.meterClicksOpenPreferences && hooks.meterClicksOpenPreferences()) {
      if (hooks.requestPreferencesDialog) hooks.requestPreferencesDialog(10);
    }
  }
  if (Is(window, g_WaveWindow)) return hooks.waveviewMouseDown ? hooks.waveviewMouseDown(block) : false;
  return false;
}

// The release that ends a drag clears both, so they have to be set again for the next one. Either
// may be null.
void Drag_SetCallbacks(DragUpdateCallback update, DragEndCallback end) {
  g_Drag.update = update;
  g_Drag.end = end;
}

void Mouse_NoteButtonDown(HWND window, std::int32_t x, std::int32_t y, int buttonKind) {
  g_Drag.window = window;
  g_Drag.x = x;
  g_Drag.y = y;
  g_Drag.pressCs = Time_Centiseconds();
  g_Drag.kind = buttonKind;
  g_Drag.pending = true;
  g_Drag.dragging = false;
}

bool Mouse_HandleDragged(HWND window, std::int32_t x, std::int32_t y, std::int32_t icon) {
  // A move reported for another window gives up the press and ends a running drag without calling
  // its end callback.
  if (window != g_Drag.window) {
    g_Drag.pending = false;
    g_Drag.dragging = false;
    return false;
  }
  // False here as well, because true is kept for the move that starts the drag.
  if (g_Drag.dragging) {
    if (g_Drag.update != nullptr) RunLocked(g_Drag.update);
    return false;
  }
  if (!g_Drag.pending) return false;
  const bool near = std::abs(x - g_Drag.x) <= kDragDistance && std::abs(y - g_Drag.y) <= kDragDistance;
  // Both conditions must hold to wait: after a press at (100, 50), a move to (103, 53) after 10
  // centiseconds is ignored, while one to (104, 50), or any move once 20 have passed, starts the
  // drag.
  if (near && Time_Centiseconds() - g_Drag.pressCs < kDragDelayCs) return false;
  // The flags change before the dispatch, so the handler already sees a running drag, and a reset
  // made during it (an alert does this) is not overwritten afterwards.
  g_Drag.pending = false;
  g_Drag.dragging = true;
  WimpMouseClickBlock block;
  // The block carries the place of the press, not the pointer's present one, so the drag picks up
  // what was pressed.
  block.window = g_Drag.window;
  block.x = g_Drag.x;
  block.y = -g_Drag.y;
  block.icon = icon;
  if (g_Drag.kind == kPressKindView) block.buttons = Option() ? kClickAdjustDrag : kClickSelectDrag;
  Event_DispatchMouseClick(block);
  return true;
}

void Mouse_HandleButtonUp(HWND window) {
  g_Drag.pending = false;
  if (g_Drag.dragging) {
    // The drag still counts as running while its end callback works; the flag and callbacks are
    // cleared only afterwards.
    if (g_Drag.end != nullptr) {
      Mutex_Lock(&g_EngineMutex, kWaitForever);
      g_Drag.end();
      Mutex_Unlock(&g_EngineMutex);
    }
    g_Drag.dragging = false;
    g_Drag.update = nullptr;
    g_Drag.end = nullptr;
    if (g_Hooks.resetScoreClickState) g_Hooks.resetScoreClickState();
    return;
  }
  // Without a drag the release ends a plain click: the click state is reset first, then the score
  // window gets its own end call.
  if (g_Hooks.resetScoreClickState) g_Hooks.resetScoreClickState();
  if (Is(window, g_OutputWindow) && g_Hooks.endScoreDrag) g_Hooks.endScoreDrag();
}

// A matching event counts as handled even when no hook is set.
int Event_HandleAppEvent(const AppEvent& event) {
  if (event.eventClass != kAppEventClass || event.kind != kAppEventOpenPendingRip) return kEventNotHandledErr;
  if (g_Hooks.openPendingRip) g_Hooks.openPendingRip();
  return kNoErr;
}

void Event_PostAppEvent(int kind) {
  // The kind is captured by value, as the event is handled after this call's arguments are gone.
  host::MainLoop_Post([kind] { Event_HandleAppEvent(AppEvent{kAppEventClass, kind}); });
}

bool Help_Open(const TCHAR* pathOrAddress) {
  Shell_Open(pathOrAddress);
  return true;
}

void Palette_OpenKeypad() {
  if (Window_Find(g_KeypadWindow) == nullptr) return;
  Window_BringToFront(g_KeypadWindow);
  Window_SetVisible(g_KeypadWindow, true);
}

bool Dlg_IsDialogHandle(std::intptr_t value) {
  // Rejecting small values first keeps 0 from matching a table entry that holds 0.
  if (value < 10) return false;
  for (const HWND dialog : g_EmulatedDialogs) {
    if (dialog == value) return true;
  }
  return false;
}

// Clears the whole record, including the window and callbacks that Mouse_ResetDragState leaves in
// place.
void Input_ResetForTests() { g_Drag = DragState{}; }
