// The Windows-style and Wimp-style window calls the engine is written against, over the window
// table (window_table.h): geometry, visibility, redraw requests, moving, sizing and ordering,
// the document windows' extents and scroll offsets, the window state queries, which document
// window is shown and active, titles, menus and the pointer.
//
// Every call does nothing (returns 0 or false, leaves its output untouched) for handle 0 and for
// the pseudo-ids 1 to 9, so engine code may address a main window before it exists.
//
// Coordinates: `Rect` and `IntRect` (shapes.h) are top, left, bottom, right with y downwards on
// the screen. Work areas (extents, redraw rectangles) have y upwards, so everything below a
// window's top edge has negative y.
//
// Global records (wimp_calls.cpp): the extents and scroll offsets of the document windows, the
// pointer position and window, and the assertion log; `Wimp_ResetForTests` puts them back.
// Main task unless a function says otherwise.
#pragma once

#include <cstdint>
#include <string>

#include "platform/drawing/shapes.h"
#include "platform/text/tchar.h"
#include "platform/windows/window_table.h"

// ---- Geometry ---------------------------------------------------------------------------------

// The window's rectangle on the screen: top is the top of its content area (below the title
// bar), bottom, left and right the frame's edges. Window 0: the visible area (without menu bar
// and dock) of the screen of `forWindow`, or of the main screen; zeros without a screen. A
// pseudo-id writes nothing. A real window with a real `forWindow` is an assertion failure and
// writes nothing. Fields are cut to 16 bits.
void GetWindowRect(HWND window, Rect* out, HWND forWindow);
// The content rectangle: top 0, left 0, bottom its height, right its width; window 0 as
// `GetWindowRect`.
void GetWindowContentRect(HWND window, Rect* out, HWND forWindow);
// The same widened to 32 bits; a pseudo-id leaves `out` unchanged.
void Window_GetRect(HWND window, IntRect* out);
void Window_GetContentRect(HWND window, IntRect* out, HWND forWindow = 0);

// ---- Window control ---------------------------------------------------------------------------

bool Window_IsVisible(HWND window);
bool Window_IsVisibleRef(HWND window);
// The drawing context of the window: the host draws a window only in its drawing passes, so this
// is the context of the pass running for the window, valid until that pass ends. Null between
// passes (nothing drawn outside one would be shown), and for 0, pseudo-ids, unknown handles and
// the keypad palette's window (`g_KeypadWindow`).
host::draw::Context* GetWindowCGContext(HWND window);
// Posts a whole-window redraw to the main queue (the window's controller marks its views, else
// the content view is marked). Any thread; 0.
int Window_Invalidate(HWND window);
// Closes the window: its controller's close handling runs, then it leaves the table.
void Window_Close(HWND window);
// Brings the window in front of the others without making it key.
void Window_OrderFront(HWND window);
// Flags of `Window_SetPosition`.
inline constexpr int kWindowKeepPosition = 1;
inline constexpr int kWindowKeepSize = 2;
inline constexpr int kWindowKeepOrder = 4;
inline constexpr int kWindowNotKey = 8;
// Sizes (unless kWindowKeepSize; the frame's bottom edge stays), moves (unless
// kWindowKeepPosition; (x, y) is the frame's top-left corner on the screen), orders (unless
// kWindowKeepOrder: kinds 1 to 3 in front, 4 to 6 behind the others) and makes key (unless
// kWindowNotKey) the window.
void Window_SetPosition(HWND window, int orderKind, int x, int y, int width, int height, int flags);
// Orders the window out and activates the next document window. Any thread: off the main task
// the two steps are posted to the main queue.
void Window_Hide(HWND window);

// Selects one of the interface fonts by style number (0 to 4, 16, 17; others are ignored).
void Font_SelectUIFont(int styleNumber);

// Icons of the Wimp status windows: nothing on this platform.
void Icon_SetText(HWND window, int icon, const TCHAR* text);
void Icon_GetText(HWND window, int icon, TCHAR* buffer);
void Icon_SetNumber(HWND window, int icon, int value);
int Icon_GetNumber(HWND window, int icon);  // always 0

// An item of an emulated dialog.
struct DialogItem {
  std::intptr_t dialog = 0;
  int item = 0;
};
// Selects the whole text of the item when `Dlg_IsDialogHandle` accepts the dialog; no emulated
// dialog has items with text on this platform, so nothing changes.
void Dlg_SelectItemText(const DialogItem& item);

// ---- Wimp-style document window state ---------------------------------------------------------

// Scroll state of a document window: how far the view is scrolled down and right, and the
// largest offsets, pixels.
struct WindowScroll {
  std::int32_t scrollY = 0;
  std::int32_t scrollX = 0;
  std::int32_t maxScrollY = 0;
  std::int32_t maxScrollX = 0;
};

struct WaveExtent {
  std::int64_t x0 = 0, y1 = 0, x1 = 0, minusY0 = 0;
};

inline constexpr std::uint32_t kWindowOpenFlag = 1u << 16;

struct WindowStateBlock {
  std::int64_t window = 0;
  std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // visible area
  std::int32_t scrollX = 0, scrollY = 0;
  std::int64_t behind = 0;  // not filled
  std::uint32_t flags = 0;
};

struct WindowInfoBlock {
  std::int64_t window = 0;
  std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  std::int32_t scrollX = 0, scrollY = 0;
  std::int64_t behind = 0;
  std::uint32_t flags = 0;
  std::uint8_t colours[8] = {};
  std::int32_t extentX0 = 0, extentY0 = 0, extentX1 = 0, extentY1 = 0;
};

struct PointerBlock {
  std::int32_t x = 0, y = 0;
  std::int32_t buttons = 0;  // not filled
  std::int64_t window = 0;
};

struct CaretBlock {
  std::int64_t window = 0;
  std::int32_t icon = 0, x = 0, y = 0, height = 0, index = 0;
};

// Stores the work-area extent of a document window (also while its slot holds the pseudo-id),
// then posts `Wimp_SetScroll` of the window. Any thread.
void Wimp_SetExtent(HWND window, std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1);
// Clamps the document window's scroll offsets to its extent (only the upper bound) and applies
// them to its scroll view and scrollers.
void Wimp_SetScroll(HWND window);
// Sets the score window's scroll offsets (`g_OutputScroll`); with `keepInRange` each is clamped
// to 0 .. its largest offset.
void Wimp_SetOutputScrollOffsets(std::int32_t horizontal, std::int32_t vertical, bool keepInRange);
// Asks for a redraw of a work-area rectangle; dropped off the main task and for windows that are
// not visible; the wave window is redrawn whole.
void Wimp_ForceRedraw(HWND window, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1);
int Wimp_ReadWindowState(HWND window, WindowStateBlock* block);
int Wimp_ReadWindowInfo(WindowInfoBlock* block);
int Window_GetInfo(HWND window, WindowInfoBlock* block);
int Wimp_RedrawWindow(WindowStateBlock* block, std::uint8_t* more);
int Wimp_GetRectangle(WindowStateBlock* block, std::uint8_t* more);
int Wimp_ReadPointer(PointerBlock* block);
int Wimp_GetCaretPosition(CaretBlock* block);
// The last mouse position in view coordinates (y downwards) and the window under the pointer,
// recorded by the views' mouse handlers.
void Mouse_StorePosition(std::int16_t v, std::int16_t h);
void Mouse_GetPosition(std::int32_t* x, std::int32_t* y);
void Mouse_SetPointerWindow(HWND window);

// ---- Document windows -------------------------------------------------------------------------

// Opens the window the variable names: the output and wave windows through the shell's creation
// hook (hooks.h; the wave window is not created there), others brought to the front; writes back. 0.
int Wimp_OpenWindow(HWND* window);
void Window_Show(HWND window);
void Window_BringToFront(HWND window);
// The output and wave windows exclude each other: showing one orders the other out.
void Window_HideTwin(HWND window);
void Window_InstallMainMenu(HWND window);
// Makes the first real document window other than `window` key (output, scanned-page, Inkmarks,
// wave), when `window` is a document window.
void Window_ActivateNext(HWND window);
int Window_CloseOrHide(HWND window);
// Main task only; ignored elsewhere.
void Window_SetTitle(HWND window, const TCHAR* title);
int Window_RedrawIfVisible(HWND window);
void Window_RedrawPageWindows();
void Window_Update(HWND window);

// ---- Assertions -------------------------------------------------------------------------------

// The platform's assertion handler: "<function>: <description>" on standard error, counted.
void Window_AssertionFailed(const char* function, const char* description);
int Window_AssertionCount();
std::string Window_LastAssertion();

void Wimp_ResetForTests();
