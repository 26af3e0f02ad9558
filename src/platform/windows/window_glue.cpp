// Which document window is shown and active: opening, showing, twins, activation, closing,
// titles, menus and the redraw conveniences.
#include "host/ui.h"
#include "platform/hooks.h"
#include "platform/messages/messages.h"
#include "platform/platform_globals.h"
#include "platform/tasks/tasks.h"
#include "platform/windows/windows.h"

namespace {

bool IsDocumentWindow(HWND window) {
  return window == g_OutputWindow || window == g_ScannedWindow || window == g_InkmarksWindow ||
         window == g_WaveWindow;
}

// Orders the twin out, marking it as the window being hidden while it goes.
void OrderOutTwin(HWND twin) {
  g_WindowBeingHidden = twin;
  Window_SetVisible(twin, false);
  g_WindowBeingHidden = 0;
}

}  // namespace

int Wimp_OpenWindow(HWND* window) {
  if (*window == 0) return 0;
  if (*window == g_OutputWindow) {
    if (g_Hooks.createScoreWindows) g_Hooks.createScoreWindows();
    *window = g_OutputWindow;
    Wimp_SetScroll(*window);
  } else if (*window == g_WaveWindow) {
    *window = g_WaveWindow;
    Wimp_SetScroll(*window);
  } else {
    Window_BringToFront(*window);
    Window_OrderFront(*window);
    Wimp_SetScroll(*window);
  }
  return 0;
}

void Window_Show(HWND window) {
  Window_HideTwin(window);
  HWND copy = window;
  Wimp_OpenWindow(&copy);
  Window_InstallMainMenu(window);
}

void Window_BringToFront(HWND window) {
  if (Window_Find(window) == nullptr) return;
  Window_HideTwin(window);
  Window_OrderFront(window);
  Window_InstallMainMenu(window);
}

void Window_HideTwin(HWND window) {
  // A window not made yet hides nothing: the score window is made as the main window's child.
  if (window == 0 || !Window_IsReal(window)) return;
  // A twin that holds the window as its child (the main window, named by the wave window's slot,
  // holds the score window) stays: the child is shown inside it.
  if (const EngineWindow* w = Window_Find(window);
      w != nullptr && w->parent != 0 && w->parent == g_WaveWindow)
    return;
  if (window == g_OutputWindow && Window_IsReal(g_WaveWindow) && g_WaveWindow != window) {
    OrderOutTwin(g_WaveWindow);
  } else if (window == g_WaveWindow && Window_IsReal(g_OutputWindow) && g_OutputWindow != window) {
    OrderOutTwin(g_OutputWindow);
  }
}

void Window_InstallMainMenu(HWND window) {
  const EngineWindow* w = Window_Find(window);
  if (w == nullptr || w->controller.mainMenu == 0) return;
  Window_InstallMenu(w->controller.mainMenu);
}

void Window_ActivateNext(HWND window) {
  if (window == 0 || !IsDocumentWindow(window)) return;
  for (const HWND candidate : {g_OutputWindow, g_ScannedWindow, g_InkmarksWindow, g_WaveWindow}) {
    if (Window_IsReal(candidate) && candidate != window && Window_Find(candidate) != nullptr) {
      Window_SetVisible(candidate, true);
      Window_MakeKey(candidate);
      EngineWindow* w = Window_Find(candidate);
      if (w->controller.windowDidBecomeKey) w->controller.windowDidBecomeKey();
      Window_InstallMainMenu(candidate);
      return;
    }
  }
}

int Window_CloseOrHide(HWND window) {
  if (!Window_IsReal(window)) return 0;
  if (IsDocumentWindow(window)) {
    Window_Close(window);
  } else {
    Window_Hide(window);
  }
  return 0;
}

void Window_SetTitle(HWND window, const TCHAR* title) {
  EngineWindow* w = Window_Find(window);
  if (w == nullptr || title == nullptr || !Task_IsMainTask()) return;
  w->title = title;
  host::ui::CurrentBackend().WindowChanged(window);
}

int Window_RedrawIfVisible(HWND window) {
  if (Window_IsVisible(window)) Window_Invalidate(window);
  return 0;
}

void Window_RedrawPageWindows() {
  Window_RedrawIfVisible(g_ScannedWindow);
  Window_Invalidate(g_ViewPagesWindow);
}

// Posted redraws run soon enough; there is nothing to force.
void Window_Update(HWND) {}

// This program has no status hint line.
void Msg_ShowHint(const char*) {}
