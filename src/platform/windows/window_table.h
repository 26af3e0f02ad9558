// The engine's windows: handles, the well-known window slots and the table of real windows.
//
// A window handle (`HWND` for the Windows-style calls, `window_handle` for the Wimp-style ones)
// is pointer-sized: 0 is no window, 1 to 9 are pseudo-ids of main windows not created yet, and
// real windows are numbered from 11 (10 is never issued). Every window operation does nothing
// for 0 and the pseudo-ids.
//
// The table holds every real window as a record (its frame, visibility, title, scroll view and
// controller); the installed user-interface backend (host/ui.h) is told of every change and
// shows it (GTK), or keeps nothing more (headless). It holds at most `kMaxEngineWindows`; a
// further window is refused with a message.
//
// Global records (window_table.cpp): the table, the front-to-back order, the key window, the
// installed main menu, the screen, the window slots and the emulated dialogs' handles (the slots
// and handles declared in platform_globals.h).
// `Window_ResetForTests` destroys every window and puts the slots back to 0. Main task only,
// except where a function says otherwise.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/windows/window_handle.h"

namespace host::draw {
class Context;
}

inline constexpr HWND kFirstRealWindow = 11;
inline constexpr int kMaxEngineWindows = 32;

// The pseudo-ids of the document windows.
inline constexpr HWND kPseudoOutputWindow = 1;
inline constexpr HWND kPseudoScannedWindow = 2;
inline constexpr HWND kPseudoWaveWindow = 3;
inline constexpr HWND kPseudoInkmarksWindow = 4;

// True for a handle that may name a real window (11 and up).
inline bool Window_IsReal(HWND window) { return window >= kFirstRealWindow; }

// A rectangle of a view, y downwards, in pixels.
struct ViewRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

// What a window's controller implements; an empty function is a method it lacks.
struct WindowController {
  std::function<void()> setViewNeedsDisplay;
  std::function<void(const ViewRect&)> setViewNeedsDisplayInRect;
  std::function<void()> windowDidBecomeKey;
  std::function<void()> windowWillClose;
  std::function<void()> windowDidDeminiaturize;
  // The window was shown (true) or ordered out (false) (a child window's parent follows it).
  std::function<void(bool visible)> visibilityChanged;
  // A view that takes the pointer, the wheel and the keys itself (a child window's view: the
  // score view), in its own coordinates (pixels, y downwards); empty: the window layer's own
  // handling. The modifiers are those held (Option = Alt, Control = the real Control key).
  std::function<void(int x, int y, bool rightButton, bool doubleClick, bool option, bool control)>
      viewMouseDown;
  std::function<void(bool option)> viewMouseUp;
  std::function<void(int x, int y)> viewMouseMoved;
  std::function<void(double dx, double dy, bool shift)> viewScrollWheel;
  std::function<void(int keyCode, char16_t character)> viewKeyDown;
  // The user moved or resized the window (the desktop's note of its new frame).
  std::function<void()> windowDidMove;
  // The tooltip of the view at (x, y) of the content (y downwards); empty for none.
  std::function<std::u16string(int x, int y)> viewToolTip;
  int mainMenu = 0;  // the menu to install while the window is active; 0: none
};

// A scroller of a window's controller: its value (0 to 1) and knob proportion (0 to 1).
struct Scroller {
  double value = 0;
  double knob = 1;
};

// One real window.
struct EngineWindow {
  HWND handle = 0;
  std::string nib;  // the interface file it was made from ("TLMainWindow"); may be empty
  std::u16string title;
  int left = 0;  // frame's top-left corner on the screen, y downwards
  int top = 0;
  int width = 0;  // frame size
  int height = 0;
  int titleBar = 0;  // frame height less content height
  bool visible = false;
  // The scroll view of its content: present, and whether its document view is an output view.
  bool hasScrollView = false;
  bool documentIsOutputView = false;
  int documentMinWidth = 0;
  int documentMinHeight = 0;
  int documentWidth = 0;  // the document view's frame, at least its minimum and the content
  int documentHeight = 0;
  Scroller vertical;
  Scroller horizontal;
  WindowController controller;
  // Draws the content (content coordinates, y downwards) into the drawing layer's current
  // context; may be empty.
  std::function<void(int width, int height)> draw;
  // The context of the drawing pass running for this window (the host's draw of it); null
  // between passes. Not owned.
  host::draw::Context* drawContext = nullptr;
  // The window whose content it is drawn in (a child window kept inside the main window: the
  // parent paints it over its own content, and the backend makes no window of its own for it);
  // 0 for a window of its own.
  HWND parent = 0;
  // A floating tool panel (`QMFloatingToolPanel`): it never becomes the key window, so that
  // clicking it leaves the document window key, and it has no zoom or minimise button.
  bool toolPanel = false;
};

// What a new window looks like.
struct WindowSpec {
  std::string nib;
  std::u16string title;
  int left = 0;
  int top = 0;
  int width = 400;
  int height = 300;
  int titleBar = 22;
  bool hasScrollView = false;
  bool documentIsOutputView = false;
  WindowController controller;
  std::function<void(int width, int height)> draw;
  HWND parent = 0;         // see EngineWindow::parent
  bool toolPanel = false;  // see EngineWindow::toolPanel
};

// The screen: its full frame and the visible area without menu bar and dock, y downwards.
struct ScreenInfo {
  bool present = true;
  int width = 1440;
  int height = 900;
  int visibleLeft = 0;
  int visibleTop = 22;
  int visibleRight = 1440;
  int visibleBottom = 878;
};

// The shown child window of `parent` whose frame holds the point (x, y) of the parent's content
// (y downwards), with the point in the child's content; 0 when none.
HWND Window_ChildAt(HWND parent, int x, int y, int* childX, int* childY);
// The shown child window of `parent` that takes keys (its view has viewKeyDown); 0 when none.
HWND Window_KeyChild(HWND parent);

// Makes a window (hidden, behind the others); its handle, or 0 with the message
// "Window_Create() - Too many windows" when the table is full.
HWND Window_Create(const WindowSpec& spec);
// Removes the window from the table and the backend (no controller is told); the slots that
// named it keep their value. Unknown handles are ignored.
void Window_Destroy(HWND window);
// The record of a real window; null for 0, pseudo-ids and unknown handles. Valid until the
// window is destroyed.
EngineWindow* Window_Find(HWND window);
// Number of real windows.
int Window_Count();

// Front-to-back order: brings the window in front, or sends it behind every other.
void Window_OrderToFront(HWND window);
void Window_OrderToBack(HWND window);
// Index of the window in the front-to-back order (0 frontmost), -1 when not in the table.
int Window_OrderIndex(HWND window);
// Makes the window key (it also comes in front); the key window, 0 when none.
void Window_MakeKey(HWND window);
HWND Window_KeyWindow();
// The main menu installed last (0 none).
int Window_InstalledMenu();
void Window_InstallMenu(int menu);

// Shows or orders out the window (visibility only).
void Window_SetVisible(HWND window, bool visible);
// Moves the window's vertical or horizontal scroller to `value` and sizes its knob to `knob`
// (each 0..1; a negative one is left as it is).
void Window_ShowScroller(HWND window, bool vertical, double value, double knob);
// Sets the frame (top-left on the screen, y downwards, and size) and redisplays it.
void Window_SetFrame(HWND window, int left, int top, int width, int height);
// The backend's note that the user moved or resized the window (no backend call back); a change
// of the frame is told to the window's controller (`windowDidMove`).
void Window_NoteFrame(HWND window, int left, int top, int width, int height);

// The screen of a window: the main screen in this program.
ScreenInfo Window_Screen(HWND window);
void Window_SetScreen(const ScreenInfo& screen);

// The input meter's window slot (`g_MeterWindow`): set when the meter opens, 0 when it closes.
void SetMeterWindow(HWND window);

// Puts the slots back to their start-up values (all 0; the shell's reset gives the document
// windows their pseudo-ids), destroys every window and forgets the order, key window, menu and
// screen.
void Window_ResetForTests();

// ---- The window slots as the shell fills them (platform_globals.h)

// The slots at the program's start: the document windows' pseudo-ids, every other slot and the
// emulated dialogs' handles 0.
void Window_SetSlotsToStart();
void SetOutputWindow(HWND window);
void SetWaveWindow(HWND window);
void SetViewPagesWindow(HWND window);
void SetKeypadWindow(HWND window);
// Sets `g_WindowsBeingCreated` for its lifetime: the score and waveview windows are being created
// and first placed. It is clear again afterwards, whatever it was before.
class WindowsBeingCreatedScope {
 public:
  WindowsBeingCreatedScope();
  ~WindowsBeingCreatedScope();
  WindowsBeingCreatedScope(const WindowsBeingCreatedScope&) = delete;
  WindowsBeingCreatedScope& operator=(const WindowsBeingCreatedScope&) = delete;
};
