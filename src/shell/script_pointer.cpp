// The scripted user's hand on the pointer: clicks, drags, pointer moves and the wheel.
#include "shell/script_pointer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <sstream>
#include <string_view>
#include <vector>

#include "host/host_globals.h"
#include "host/main_loop.h"
#include "host/platform_calls.h"
#include "platform/input/keys.h"
#include "platform/platform_globals.h"
#include "platform/windows/windows.h"
#include "shell/main_window.h"
#include "shell/score_view.h"
#include "shell/sidebar.h"

namespace {

// How long each step of a scripted drag waits (milliseconds): past the next centisecond tick.
constexpr int kDragStepMs = 12;

// A click of the select button at (x, y) (view coordinates, y downwards) of the main window
// ("main"), the waveform window ("waveview") or the sidebar
// ("sidebar", where the pointer first comes to the point), as the desktop hands it over: button
// down, the click, button up. Empty when it was made; otherwise why not.
std::string ClickInWindow(const std::string& window, int x, int y) {
  if (window == "sidebar") {
    Script_Settle(0);  // the lists laid out for the window as it is shown
    const std::string refused = Sidebar_PointerArrives(x, y);
    if (!refused.empty()) return refused;
  }
  const HWND handle = window == "sidebar" ? g_ViewPagesWindow : Script_WindowNamed(window);
  if (handle == 0) return "no window " + window;
  if (!Window_IsVisible(handle)) return "the " + window + " window is not shown";
  const host::PlatformCalls& calls = host::g_PlatformCalls;
  calls.storePointerPosition(static_cast<int16_t>(y), static_cast<int16_t>(x));
  calls.setPointerWindow(handle);
  calls.viewButtonDown(handle, x, y);
  calls.dispatchClick(handle, x, y, host::ViewClick::SelectSingle);
  calls.buttonUp(handle);
  return "";
}

// A modifier key's name after a pointer action, and its engine key code.
struct ModifierName {
  std::string_view word;
  int key;
};
// The score view's: "ctrl" for Command, "alt" for Option, "super" for Control.
constexpr ModifierName kScoreModifiers[] = {
    {"shift", kKeyShift}, {"ctrl", kKeyCommand}, {"alt", kKeyOption}, {"super", kKeyControl}};
// The main window's: "ctrl" and "cmd" for Command, "alt" for Option; the wheel's take no "shift".
constexpr ModifierName kWheelModifiers[] = {{"ctrl", kKeyCommand}, {"cmd", kKeyCommand}, {"alt", kKeyOption}};
constexpr ModifierName kWindowModifiers[] = {
    {"ctrl", kKeyCommand}, {"cmd", kKeyCommand}, {"alt", kKeyOption}, {"shift", kKeyShift}};

// The modifier keys named in `words`, in `keys`; the first word that names none ("" when all did).
std::string ParseModifiers(const std::string& words, std::span<const ModifierName> names,
                           std::vector<int>* keys) {
  std::istringstream in(words);
  for (std::string word; in >> word;) {
    const auto name = std::find_if(names.begin(), names.end(),
                                   [&](const ModifierName& named) { return named.word == word; });
    if (name == names.end()) return word;
    keys->push_back(name->key);
  }
  return "";
}

// The modifier keys held down while it lives.
class HeldKeys {
 public:
  explicit HeldKeys(const std::vector<int>& keys) : keys_(keys) {
    for (int key : keys_) Key_SetState(key, true);
  }
  ~HeldKeys() {
    for (int key : keys_) Key_SetState(key, false);
  }
  HeldKeys(const HeldKeys&) = delete;
  HeldKeys& operator=(const HeldKeys&) = delete;

 private:
  std::vector<int> keys_;
};

bool Holds(const std::vector<int>& keys, int key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// `drag WINDOW X1 Y1 X2 Y2 [X3 Y3 ...] [shift] [ctrl|cmd] [alt]`: the window, the points (at least
// two) and the modifier keys named.
struct WindowDrag {
  std::string window;
  std::vector<int> points;  // x and y of each
  std::vector<int> keys;
};

// Empty when the argument is a drag; otherwise why not.
std::string ParseDrag(const std::string& argument, WindowDrag* drag) {
  std::istringstream in(argument);
  in >> drag->window;
  std::string word;
  while (in >> word) {
    char* rest = nullptr;
    const long value = std::strtol(word.c_str(), &rest, 10);
    if (rest == word.c_str() || *rest != 0) break;
    drag->points.push_back(static_cast<int>(value));
    word.clear();
  }
  if (drag->points.size() < 4 || drag->points.size() % 2 != 0) return "not a drag";
  std::string modifiers = word;
  for (std::string more; in >> more;) modifiers += " " + more;
  if (const std::string bad = ParseModifiers(modifiers, kWindowModifiers, &drag->keys); !bad.empty())
    return "not a modifier: " + bad;
  return "";
}

// The select button pressed at the first point of the window's content, the pointer moved
// through the further points in small steps with the button held, and released at the last one,
// as the desktop hands the events over. Each step waits past the next tick of the centisecond
// clock, since a drag's update works at most once a tick.
void DragThrough(HWND handle, const std::vector<int>& points) {
  const host::PlatformCalls& calls = host::g_PlatformCalls;
  int x = points[0], y = points[1];
  calls.storePointerPosition(static_cast<int16_t>(y), static_cast<int16_t>(x));
  calls.setPointerWindow(handle);
  MainWindow_PointerAt(x, y);
  calls.viewButtonDown(handle, x, y);
  calls.dispatchClick(handle, x, y, host::ViewClick::SelectSingle);
  constexpr int kStepPixels = 4;
  auto moveTo = [&](int tx, int ty) {
    Script_Settle(kDragStepMs);
    calls.storePointerPosition(static_cast<int16_t>(ty), static_cast<int16_t>(tx));
    calls.pointerDragged(handle, tx, ty);
  };
  for (std::size_t p = 2; p + 1 < points.size(); p += 2) {
    const int x0 = x, y0 = y, x1 = points[p], y1 = points[p + 1];
    const int steps = std::clamp(std::max(std::abs(x1 - x0), std::abs(y1 - y0)) / kStepPixels, 1, 64);
    for (int i = 1; i <= steps; ++i) moveTo(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
    x = x1;
    y = y1;
  }
  moveTo(x, y);  // once more at the end: an update after the drag's start is sure to see it
  calls.buttonUp(handle);
}

}  // namespace

void Script_Settle(int ms) {
  host::MainLoop_PumpPending();
  host::MainLoop_PumpUntil([] { return false; }, ms);
}

HWND Script_WindowNamed(const std::string& name) {
  if (name == "main" || name == "waveview") return g_WaveWindow;
  if (name == "score") return g_OutputWindow;
  if (name == "meter") return g_MeterWindow;
  if (name == "keypad") return g_KeypadWindow;
  return 0;
}

std::string ScriptPointer_Click(const std::string& window, int x, int y, const std::string& modifiers) {
  std::vector<int> keys;
  const std::string bad = ParseModifiers(modifiers, kWindowModifiers, &keys);
  const HeldKeys held(keys);
  return bad.empty() ? ClickInWindow(window, x, y) : "not a modifier: " + bad;
}

std::string ScriptPointer_OnScore(const std::string& action, const std::string& argument) {
  std::istringstream words(argument);
  std::string window;
  int x = 0, y = 0, x2 = 0, y2 = 0;
  words >> window >> x >> y;
  if (action == "drag") words >> x2 >> y2;
  if (words.fail()) return "not a pointer action: " + argument;
  std::string modifiers;
  std::getline(words, modifiers);
  std::vector<int> keys;
  if (!ParseModifiers(modifiers, kScoreModifiers, &keys).empty()) return "not a modifier in: " + argument;
  if (window != "score") return "no pointer actions in the window " + window;
  if (!Window_IsVisible(g_OutputWindow)) return "the score window is not shown";
  const bool option = Holds(keys, kKeyOption), control = Holds(keys, kKeyControl);
  const HeldKeys held(keys);
  OutputView_MouseMoved(x, y);
  if (action == "doubleclick") {
    OutputView_MouseDown(x, y, false, false, option, control);
    OutputView_MouseUp(option);
    OutputView_MouseDown(x, y, false, true, option, control);
    OutputView_MouseUp(option);
  } else if (action == "drag") {
    OutputView_MouseDown(x, y, false, false, option, control);
    constexpr int kSteps = 8;
    for (int i = 1; i <= kSteps; ++i) {
      OutputView_MouseMoved(x + (x2 - x) * i / kSteps, y + (y2 - y) * i / kSteps);
      Script_Settle(0);
    }
    Script_Settle(600);  // held still while the drag's timer ticks
    OutputView_MouseUp(option);
  } else {
    OutputView_MouseDown(x, y, false, false, option, control);
    OutputView_MouseUp(option);
  }
  return "";
}

std::string ScriptPointer_Point(const std::string& window, int x, int y) {
  if (window == "score") {
    if (!Window_IsVisible(g_OutputWindow)) return "the score window is not shown";
    OutputView_MouseMoved(x, y);
    return "";
  }
  if (window != "main" && window != "waveview") return "no pointer tracking in the window " + window;
  const HWND handle = Script_WindowNamed(window);
  if (handle == 0 || !Window_IsVisible(handle)) return "the " + window + " window is not shown";
  const host::PlatformCalls& calls = host::g_PlatformCalls;
  calls.storePointerPosition(static_cast<int16_t>(y), static_cast<int16_t>(x));
  calls.setPointerWindow(handle);
  MainWindow_PointerAt(x, y);
  return "";
}

std::string ScriptPointer_Drag(const std::string& argument) {
  WindowDrag drag;
  if (const std::string refused = ParseDrag(argument, &drag); !refused.empty()) return refused;
  if (drag.window != "main" && drag.window != "waveview") return "no drags in " + drag.window;
  const HWND handle = Script_WindowNamed(drag.window);
  if (handle == 0 || !Window_IsVisible(handle)) return "the " + drag.window + " window is not shown";
  {
    const HeldKeys held(drag.keys);
    DragThrough(handle, drag.points);
  }
  MainWindow_PointerAt(drag.points[drag.points.size() - 2], drag.points.back());
  return "";
}

std::string ScriptPointer_Wheel(const std::string& argument) {
  char window[32] = {0};
  int x = 0, y = 0, end = 0;
  double dy = 0;
  if (std::sscanf(argument.c_str(), "%31s %d %d %lf%n", window, &x, &y, &dy, &end) != 4) return "not a wheel";
  std::vector<int> keys;
  if (const std::string bad =
          ParseModifiers(argument.substr(static_cast<std::size_t>(end)), kWheelModifiers, &keys);
      !bad.empty())
    return "not a modifier: " + bad;
  const HWND handle = Script_WindowNamed(window);
  if (handle == 0 || !Window_IsVisible(handle)) return std::string("the ") + window + " window is not shown";
  const host::PlatformCalls& calls = host::g_PlatformCalls;
  calls.storePointerPosition(static_cast<int16_t>(y), static_cast<int16_t>(x));
  calls.setPointerWindow(handle);
  const HeldKeys held(keys);
  calls.scrollWheel(handle, x, y, 0, dy);
  return "";
}
