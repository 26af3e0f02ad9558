// Input events in the engine's forms: key events become engine key codes or keypad codes,
// clicks become click blocks routed to the window they hit, and a press followed by movement
// becomes a drag with callbacks. Also the handler of the program's own event class, the Help
// entry and the keypad palette's opening.
//
// A key event word is (virtual key code << 8) | character: the key position code (US layout:
// 18 is the 1 key, 36 Return, 122 F1) and the low 8 bits of the key's first character without
// modifiers. Modifiers are read from the key map (keys.h) when a word is translated.
//
// Global records (input_events.cpp): `g_EngineMutex` (platform_globals.h); the drag state is drag_state.h's
// `g_Drag`, which `Input_ResetForTests` clears. Main task only.
#pragma once

#include <cstdint>

#include "platform/hooks.h"
#include "platform/input/drag_state.h"
#include "platform/tasks/tasks.h"
#include "platform/text/tchar.h"

// Virtual key codes the translations name.
inline constexpr int kKeyReturn = 36;
inline constexpr int kKeyTab = 48;
inline constexpr int kKeySpace = 49;
inline constexpr int kKeyDelete = 51;
inline constexpr int kKeyEnter = 76;
inline constexpr int kKeyEquals = 24;
inline constexpr int kKeyForwardDelete = 117;
inline constexpr int kKeyHome = 115;

// The engine key code of a key event word.
int Key_ToWimpCode(int keyWord);
// The keypad palette's code of a key event word.
int Key_ToKeypadCode(int keyWord);

// Routes a click block to the window it names; true when that window's handler took it.
bool Event_DispatchMouseClick(const WimpMouseClickBlock& block);

// The button kind the views report for every press.
inline constexpr int kPressKindView = 104;
void Drag_SetCallbacks(DragUpdateCallback update, DragEndCallback end);
// A press at (x, y) (view coordinates, y downwards) in `window`: a drag may start from it.
void Mouse_NoteButtonDown(HWND window, std::int32_t x, std::int32_t y, int buttonKind);
// A movement with the button held; true when this move started a drag: the pointer left the
// 3-unit square around the press, or 20 centiseconds passed since it.
bool Mouse_HandleDragged(HWND window, std::int32_t x, std::int32_t y, std::int32_t icon);
void Mouse_HandleButtonUp(HWND window);

// The program's own event class 'QMev' and its kinds.
inline constexpr std::uint32_t kAppEventClass = 0x514D6576;  // 'QMev'
inline constexpr int kAppEventOpenPendingRip = 101;
inline constexpr int kNoErr = 0;
inline constexpr int kEventNotHandledErr = -9874;
struct AppEvent {
  std::uint32_t eventClass = kAppEventClass;
  int kind = 0;
};
// Kind 101 opens a finished rip (noErr); everything else is not handled.
int Event_HandleAppEvent(const AppEvent& event);
// Posts an event of the program's own class to the main queue. Any thread.
void Event_PostAppEvent(int kind);

// Opens a help document or web address in its default application; true.
bool Help_Open(const TCHAR* pathOrAddress);
// Brings the keypad palette to the front and shows it, when it exists.
void Palette_OpenKeypad();
// True when `value` is the handle of one of the emulated dialogs (never below 10).
bool Dlg_IsDialogHandle(std::intptr_t value);

void Input_ResetForTests();
