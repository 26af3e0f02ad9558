// The Window menu's actions, the launch main menu and the keypad palette's following of the
// program's activation.
#include "shell/window_menu.h"

#include <utility>

#include "host/ui.h"
#include "platform/platform_globals.h"
#include "platform/windows/window_table.h"
#include "platform/windows/windows.h"
#include "shell/shell_globals.h"

// Sends the window commands of the Window and View menus to their windows and keeps the keypad
// palette in step with the program's activation. Miniaturise, zoom and full screen pass through
// one check to the host layer, while the other actions hand a stored handle to the window layer.
// The activation handlers share `ApplicationActiveFlag`, which starts at 1.
uint8_t ApplicationActiveFlag = 1;

namespace {

// The main window is named by the waveform window's slot while it is the one document window
// (shell/main_window.h).
HWND MainWindowHandle() { return g_WaveWindow; }

void PerformOnMainWindow(host::ui::WindowCommand command) {
  // The handle must be in the window table before it reaches the host layer; with no main window
  // the command does nothing.
  if (Window_Find(MainWindowHandle()) == nullptr) return;
  host::ui::PerformWindowCommand(MainWindowHandle(), command);
}

}  // namespace

void menuWindowMiniaturize() { PerformOnMainWindow(host::ui::WindowCommand::Miniaturize); }
void menuWindowZoom() { PerformOnMainWindow(host::ui::WindowCommand::Zoom); }
void menuViewFullScreen() { PerformOnMainWindow(host::ui::WindowCommand::FullScreen); }

// `Window_BringToFront` ignores empty and symbolic handles itself.
void menuWindowOutput() { Window_BringToFront(g_OutputWindow); }
void menuWindowWaveView() { Window_BringToFront(g_WaveWindow); }
void menuWindowScannedPage() { Window_BringToFront(g_ScannedWindow); }
void menuWindowInkmarks() { Window_BringToFront(g_InkmarksWindow); }

bool Shell_PerformWindowMenuAction(const std::string& action) {
  static const std::pair<const char*, void (*)()> kActions[] = {
      {"menuWindowMiniaturize:", menuWindowMiniaturize}, {"menuWindowZoom:", menuWindowZoom},
      {"menuWindowOutput:", menuWindowOutput},           {"menuWindowWaveView:", menuWindowWaveView},
      {"menuWindowScannedPage:", menuWindowScannedPage}, {"menuWindowInkmarks:", menuWindowInkmarks},
  };
  // The whole name must match, trailing colon included. Full screen is not in the table, so its
  // action name returns false.
  for (const auto& [name, perform] : kActions) {
    if (action == name) {
      perform();
      return true;
    }
  }
  return false;
}

void setMainMenu() { Window_InstallMenu(kLaunchMainMenu); }

void applicationDidResignActive() {
  if (Window_Find(g_KeypadWindow) != nullptr) Window_Hide(g_KeypadWindow);
  ApplicationActiveFlag = 0;
}

void applicationDidBecomeActive() {
  // A palette hidden on deactivation comes back only if both conditions hold now; the flag is set
  // either way.
  if (Window_IsVisible(g_OutputWindow) && g_ShellSettings.viewPalette) Window_BringToFront(g_KeypadWindow);
  ApplicationActiveFlag = 1;
}

void ResetWindowMenuForTests() { ApplicationActiveFlag = 1; }

void ApplicationActiveChanged(bool active) {
  if (active) {
    applicationDidBecomeActive();
  } else {
    applicationDidResignActive();
  }
}
