// The scripted user's actions.
#include "shell/script_run.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>
#include <vector>

#include "editing/waveview_modes.h"
#include "host/audio_input.h"
#include "host/dialog_runs.h"
#include "host/main_loop.h"
#include "host/menu_bar.h"
#include "host/platform_calls.h"
#include "host/print.h"
#include "host/ui.h"
#include "platform/keys.h"
#include "platform/platform_globals.h"
#include "platform/scroll_bars.h"
#include "platform/text.h"
#include "platform/window_table.h"
#include "platform/windows.h"
#include "render/score_printing.h"
#include "shell/context_menus.h"
#include "shell/document_open.h"
#include "shell/keypad_window.h"
#include "shell/main_window.h"
#include "shell/main_window_dump.h"
#include "shell/output_window_controller.h"
#include "shell/score_view.h"
#include "shell/shutdown.h"
#include "shell/sidebar.h"
#include "shell/waveview_window_controller.h"
#include "song/ripping_jobs.h"
#include "song/song_globals.h"
#include "song/waveview_records.h"
#include "waveview/view_control.h"
#include "waveview/waveview_state.h"
#include "waveview/waveview_window.h"

namespace {

constexpr int kLongestWaitMs = 10000;
// How long `wait-file` waits at most for the hand outside (milliseconds), and how long it lets
// the events sent before the file settle.
constexpr int kLongestHandMs = 60000;
constexpr int kHandSettleMs = 150;
// How long each step of a scripted drag waits (milliseconds): past the next centisecond tick.
constexpr int kDragStepMs = 12;
// How long `wait-rips` waits at most (milliseconds), and without an argument.
constexpr int kLongestRipWaitMs = 600000;
constexpr int kDefaultRipWaitMs = 180000;

int PartNamed(const std::string& name) {
  if (name == "left" || name == "up") return kPartLineUp;
  if (name == "right" || name == "down") return kPartLineDown;
  if (name == "page-left" || name == "page-up") return kPartPageUp;
  if (name == "page-right" || name == "page-down") return kPartPageDown;
  return 0;
}

// `scroll [WINDOW] PART`: the waveform window's time scroller (no window named), or a scroller of
// the score window ("score"): up, down, page-up and page-down its vertical one, left, right,
// page-left and page-right its horizontal one. False for an argument that names no scroller.
struct ScrollTarget {
  bool score = false;
  int control = 0;
  int part = 0;
};
bool ParseScroll(const std::string& argument, ScrollTarget* target) {
  const std::size_t space = argument.find(' ');
  if (space == std::string::npos) {
    *target = {false, kWaveBarTime, PartNamed(argument)};
    return target->part != 0;
  }
  const std::string part = argument.substr(argument.find_first_not_of(' ', space));
  if (argument.substr(0, space) != "score" || PartNamed(part) == 0) return false;
  const bool vertical = part.find("up") != std::string::npos || part.find("down") != std::string::npos;
  *target = {true, vertical ? kBarVertical : kBarHorizontal, PartNamed(part)};
  return true;
}

// The window a script names: "main" and "waveview" the main window, "score" the score window.
HWND WindowNamed(const std::string& name) {
  if (name == "main" || name == "waveview") return g_WaveWindow;
  if (name == "score") return g_OutputWindow;
  if (name == "meter") return g_MeterWindow;
  if (name == "keypad") return g_KeypadWindow;
  return 0;
}

// `input FILE.wav [fast] [fail-after SECONDS]`: the file played as the input device, in real time
// or as fast as possible, disappearing after the given seconds of its sound.
bool ParseInput(const std::string& argument, host::audio::InputFileOptions* options) {
  std::istringstream words(argument);
  if (!(words >> options->path)) return false;
  for (std::string word; words >> word;) {
    if (word == "fast") {
      options->pacing = host::audio::InputPacing::kAsFastAsPossible;
    } else if (double seconds = 0; word == "fail-after" && (words >> seconds) && seconds >= 0) {
      const std::optional<uint32_t> rate = host::audio::InputFile_Rate(options->path);
      if (!rate) return false;
      options->failAfterFrames = static_cast<int64_t>(seconds * *rate);
    } else {
      return false;
    }
  }
  return true;
}

// The action and the argument of a script line ("" for a line that is empty or a comment).
struct ScriptLine {
  std::string action;
  std::string argument;
};

ScriptLine SplitLine(std::string line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  const std::size_t start = line.find_first_not_of(' ');
  if (start == std::string::npos || line[start] == '#') return {};
  const std::size_t space = line.find(' ', start);
  if (space == std::string::npos) return {line.substr(start), ""};
  return {line.substr(start, space - start), line.substr(line.find_first_not_of(' ', space))};
}

// Lets the main loop run: posted work, redraws and the desktop's events.
void Settle(int ms) {
  host::MainLoop_PumpPending();
  host::MainLoop_PumpUntil([] { return false; }, ms);
}

// A click of the select button at (x, y) (view coordinates, y downwards) of the main window
// ("main"), the waveform window ("waveview") or the sidebar
// ("sidebar", where the pointer first comes to the point), as the desktop hands it over: button
// down, the click, button up. Empty when it was made; otherwise why not.
std::string ClickInWindow(const std::string& window, int x, int y) {
  if (window == "sidebar") {
    Settle(0);  // the lists laid out for the window as it is shown
    const std::string refused = Sidebar_PointerArrives(x, y);
    if (!refused.empty()) return refused;
  }
  const HWND handle = window == "sidebar" ? g_ViewPagesWindow : WindowNamed(window);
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

// The modifier keys named after a pointer action ("shift", "ctrl" for Command, "alt" for Option,
// "super" for Control), as engine key codes; false when a word is not one of them.
bool ParseModifiers(std::istringstream& words, std::vector<int>* keys) {
  for (std::string word; words >> word;) {
    if (word == "shift") {
      keys->push_back(kKeyShift);
    } else if (word == "ctrl") {
      keys->push_back(kKeyCommand);
    } else if (word == "alt") {
      keys->push_back(kKeyOption);
    } else if (word == "super") {
      keys->push_back(kKeyControl);
    } else {
      return false;
    }
  }
  return true;
}

bool Holds(const std::vector<int>& keys, int key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// The score view's pointer actions, as a person's hand makes them, with the modifier keys held:
// `click score X Y [MODS]`, `doubleclick score X Y [MODS]` (the pointer comes to the point, the
// button goes down and up), `drag score X1 Y1 X2 Y2 [MODS]` (down at the first point, moved in
// steps to the second, held there while the drag's ticks run, released). View coordinates, y
// downwards. Empty when it was made; otherwise why not.
std::string PointerOnScore(const std::string& action, const std::string& argument) {
  std::istringstream words(argument);
  std::string window;
  int x = 0, y = 0, x2 = 0, y2 = 0;
  words >> window >> x >> y;
  if (action == "drag") words >> x2 >> y2;
  std::vector<int> keys;
  if (words.fail()) return "not a pointer action: " + argument;
  if (!ParseModifiers(words, &keys)) return "not a modifier in: " + argument;
  if (window != "score") return "no pointer actions in the window " + window;
  if (!Window_IsVisible(g_OutputWindow)) return "the score window is not shown";
  const bool option = Holds(keys, kKeyOption), control = Holds(keys, kKeyControl);
  for (int key : keys) Key_SetState(key, true);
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
      Settle(0);
    }
    Settle(600);  // held still while the drag's timer ticks
    OutputView_MouseUp(option);
  } else {
    OutputView_MouseDown(x, y, false, false, option, control);
    OutputView_MouseUp(option);
  }
  for (int key : keys) Key_SetState(key, false);
  return "";
}

// `point WINDOW X Y`: the pointer moved to (X, Y) of the main window's content ("main" or
// "waveview") or of the score view ("score"), as the null events that follow it see it.
std::string PointInWindow(const std::string& window, int x, int y) {
  if (window == "score") {
    if (!Window_IsVisible(g_OutputWindow)) return "the score window is not shown";
    OutputView_MouseMoved(x, y);
    return "";
  }
  if (window != "main" && window != "waveview") return "no pointer tracking in the window " + window;
  const HWND handle = WindowNamed(window);
  if (handle == 0 || !Window_IsVisible(handle)) return "the " + window + " window is not shown";
  const host::PlatformCalls& calls = host::g_PlatformCalls;
  calls.storePointerPosition(static_cast<int16_t>(y), static_cast<int16_t>(x));
  calls.setPointerWindow(handle);
  MainWindow_PointerAt(x, y);
  return "";
}

// The modifier keys named in `words` ("ctrl" and "cmd" the Command key, "alt" Option, and with
// `withShift` "shift"), in `keys`; the first word that names none ("" when all did).
std::string ParseModifiers(const std::string& words, bool withShift, std::vector<int>* keys) {
  std::istringstream in(words);
  for (std::string word; in >> word;) {
    if (word == "ctrl" || word == "cmd") {
      keys->push_back(kKeyCommand);
    } else if (word == "alt") {
      keys->push_back(kKeyOption);
    } else if (word == "shift" && withShift) {
      keys->push_back(kKeyShift);
    } else {
      return word;
    }
  }
  return "";
}

// `drag WINDOW X1 Y1 X2 Y2 [X3 Y3 ...] [shift] [ctrl|cmd] [alt]`: the select button pressed at
// (X1, Y1) of the main window's content ("main" or "waveview"), the pointer moved through the
// further points in small steps with the button held, and released at the last one, the modifier
// keys named held throughout, as the desktop hands the events over. Each step waits past the next
// tick of the centisecond clock, since a drag's update works at most once a tick. Empty when it
// was made; otherwise why not.
std::string DragInWindow(const std::string& argument) {
  std::istringstream in(argument);
  std::string window;
  in >> window;
  std::vector<int> points;
  std::string word;
  while (in >> word) {
    char* rest = nullptr;
    const long value = std::strtol(word.c_str(), &rest, 10);
    if (rest == word.c_str() || *rest != 0) break;
    points.push_back(static_cast<int>(value));
    word.clear();
  }
  if (points.size() < 4 || points.size() % 2 != 0) return "not a drag";
  std::string modifiers = word;
  for (std::string more; in >> more;) modifiers += " " + more;
  std::vector<int> keys;
  if (const std::string bad = ParseModifiers(modifiers, true, &keys); !bad.empty())
    return "not a modifier: " + bad;
  if (window != "main" && window != "waveview") return "no drags in " + window;
  const HWND handle = WindowNamed(window);
  if (handle == 0 || !Window_IsVisible(handle)) return "the " + window + " window is not shown";
  const host::PlatformCalls& calls = host::g_PlatformCalls;
  for (int key : keys) Key_SetState(key, true);
  int x = points[0], y = points[1];
  calls.storePointerPosition(static_cast<int16_t>(y), static_cast<int16_t>(x));
  calls.setPointerWindow(handle);
  MainWindow_PointerAt(x, y);
  calls.viewButtonDown(handle, x, y);
  calls.dispatchClick(handle, x, y, host::ViewClick::SelectSingle);
  constexpr int kStepPixels = 4;
  auto moveTo = [&](int tx, int ty) {
    Settle(kDragStepMs);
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
  for (int key : keys) Key_SetState(key, false);
  MainWindow_PointerAt(x, y);
  return "";
}

// `wheel WINDOW X Y DY [ctrl] [alt]`: the wheel turned by DY steps (positive: towards the top of
// the content) over (X, Y) of the window's content, with the modifier keys named held, as the
// toolkit delivers it.
std::string WheelInWindow(const std::string& argument) {
  char window[32] = {0};
  int x = 0, y = 0, end = 0;
  double dy = 0;
  if (std::sscanf(argument.c_str(), "%31s %d %d %lf%n", window, &x, &y, &dy, &end) != 4) return "not a wheel";
  std::vector<int> keys;
  if (const std::string bad = ParseModifiers(argument.substr(static_cast<std::size_t>(end)), false, &keys);
      !bad.empty())
    return "not a modifier: " + bad;
  const HWND handle = WindowNamed(window);
  if (handle == 0 || !Window_IsVisible(handle)) return std::string("the ") + window + " window is not shown";
  const host::PlatformCalls& calls = host::g_PlatformCalls;
  calls.storePointerPosition(static_cast<int16_t>(y), static_cast<int16_t>(x));
  calls.setPointerWindow(handle);
  for (int key : keys) Key_SetState(key, true);
  calls.scrollWheel(handle, x, y, 0, dy);
  for (int key : keys) Key_SetState(key, false);
  return "";
}

// `scale staff|log`: the performance view's frequency axis on the staff or on the logarithmic
// frequency scale, as the waveform window's scale mode button shows it.
bool ShowScale(const std::string& argument) {
  if (argument != "staff" && argument != "log") return false;
  SetScaleMode(argument == "staff" ? kScaleModeStaff : kScaleModeLog, 0);
  UpdateWaveviewScrollbars(1, 0, 1);
  return true;
}

// `mode notes|pitch-bend`: the waveform window shows the notes or their pitch curves, as its note
// mode button switches them.
bool ShowNoteMode(const std::string& argument) {
  if (argument != "notes" && argument != "pitch-bend") return false;
  if ((argument == "notes") != (g_WaveviewNoteMode == kNoteModeNotes)) ToolbarToggleNoteMode();
  return true;
}

// `panel PATH [FORMAT]`: the last word is the format when it is a short run of letters and
// digits (an extension such as "mid") and a path stands before it.
bool QueuePanelAnswer(const std::string& argument) {
  if (argument.empty()) return false;
  const std::size_t space = argument.find_last_of(' ');
  std::string path = argument;
  std::string format;
  if (space != std::string::npos) {
    const std::string last = argument.substr(space + 1);
    const bool word =
        !last.empty() && last.size() <= 4 &&
        std::all_of(last.begin(), last.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
    if (word) {
      path = argument.substr(0, argument.find_last_not_of(' ', space) + 1);
      format = last;
    }
  }
  host::ui::Headless_QueuePanelAnswer(path, format);
  return true;
}

// `option NAME VALUE`: VALUE on, off, true, false, yes, no, 1 or 0.
bool QueuePanelOption(const std::string& argument) {
  const std::size_t space = argument.find(' ');
  if (space == std::string::npos) return false;
  const std::string name = argument.substr(0, space);
  const std::string value = argument.substr(argument.find_first_not_of(' ', space));
  const bool on = value == "on" || value == "true" || value == "yes" || value == "1";
  const bool off = value == "off" || value == "false" || value == "no" || value == "0";
  if (!on && !off) return false;
  host::ui::Headless_QueuePanelOption(name, on);
  return true;
}

// `print PATH.pdf [FROM TO]`: answers the coming print panel with the file and range (every page
// without one) and prints the current score as the score window's Print does. Empty when the file was
// written; otherwise why not.
std::string PrintThroughMenu(const std::string& argument) {
  // The range is the last two words when both are numbers; the path may hold spaces.
  std::string path = argument;
  int first = 0, last = 0;
  const std::size_t lastSpace = argument.find_last_of(' ');
  const std::size_t rangeSpace = lastSpace == std::string::npos || lastSpace == 0
                                     ? std::string::npos
                                     : argument.find_last_of(' ', lastSpace - 1);
  const auto isNumber = [](const std::string& word) {
    return !word.empty() &&
           std::all_of(word.begin(), word.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
  };
  if (rangeSpace != std::string::npos &&
      isNumber(argument.substr(rangeSpace + 1, lastSpace - rangeSpace - 1)) &&
      isNumber(argument.substr(lastSpace + 1))) {
    first = std::atoi(argument.c_str() + rangeSpace + 1);
    last = std::atoi(argument.c_str() + lastSpace + 1);
    path = argument.substr(0, rangeSpace);
    if (first < 1 || last < first) return "print takes PATH.pdf and an optional page range FROM TO";
  }
  std::error_code error;
  host::print::Headless_QueuePrintAnswer(path, first, last);
  // The score window's Print (its File menu item and toolbar item), on the current score.
  std::string refused;
  switch (PrintScore()) {
    case PrintOutcome::Printed:
      if (!std::filesystem::exists(path, error)) refused = "nothing was printed to " + path;
      break;
    case PrintOutcome::Cancelled:
      refused = "there is no score to print";
      break;
    case PrintOutcome::NoPrinter:
      refused = "the print could not be written to " + path;
      break;
  }
  if (host::print::Headless_QueuedPrintAnswers() > 0) host::print::Headless_ResetPrintForTests();
  return refused;
}

// `keypad show|hide`: the palette shown or hidden as View > Keypad does; `keypad press WHAT`: a
// click on the current page's button that shows WHAT (a function code, a glyph name, tab1-5,
// voice1-4 or layout). Empty when done; otherwise why not.
std::string KeypadAction(const std::string& argument) {
  if (argument == "show" || argument == "hide") {
    if (!Window_IsReal(g_KeypadWindow)) return "there is no keypad window";
    if (Window_IsVisible(g_KeypadWindow) == (argument == "show")) return "";
    return host::ui::CurrentBackend().ChooseMenuItem("menuViewKeypad:") ? "" : "View > Keypad is disabled";
  }
  if (argument.rfind("press ", 0) == 0)
    return Keypad_PressNamed(argument.substr(argument.find_first_not_of(' ', 6)));
  return "keypad takes show, hide or press WHAT";
}

// Whether the argument starts with a dialog's name (a word ending in "Dialog", as the dialogs'
// nib names do: "AboutDialog", "RipOptionsDialog"); the name in `dialog`.
bool IsDialogName(const std::string& argument, std::string* dialog) {
  const std::string word = argument.substr(0, argument.find(' '));
  constexpr std::string_view kSuffix = "Dialog";
  if (word.size() <= kSuffix.size() ||
      word.compare(word.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0 ||
      word.find('/') != std::string::npos)
    return false;
  *dialog = word;
  return true;
}

}  // namespace

void Shell_QueueStartUpAnswers(const std::string& path) {
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    const ScriptLine parsed = SplitLine(line);
    if (parsed.action.empty()) continue;
    if (parsed.action != "answer" || parsed.argument.empty()) return;
    host::ui::Headless_QueueAnswerByTitle(Str_Utf8ToUtf16(parsed.argument));
  }
}

int Shell_RunScript(const std::string& path, std::FILE* err) {
  std::ifstream file(path);
  if (!file) {
    std::fprintf(err, "melograver: %s: the script cannot be read\n", path.c_str());
    return 2;
  }
  int status = 0;
  bool startUpAnswers = true;  // still in the answers queued before start-up
  std::size_t refusals = host::ui::Headless_DialogRefusals(nullptr);
  // A question that the script left without an answer line: no one is there to answer it, so the
  // run ends there with status 1 (start-up's questions and the files' before the first action).
  const auto unanswered = [&](int number) {
    std::string question;
    if (host::ui::Script_UnansweredQuestions(&question) == 0) return false;
    const std::string where =
        number > 0 ? path + ":" + std::to_string(number) : path + ": before the first action";
    std::fprintf(err, "melograver: %s: %s\n", where.c_str(), question.c_str());
    return true;
  };
  if (unanswered(0)) return 1;
  std::string line;
  for (int number = 1; std::getline(file, line); ++number) {
    const auto [action, argument] = SplitLine(line);
    if (action.empty()) continue;
    if (action == "answer" && !argument.empty()) {
      if (!startUpAnswers) host::ui::Headless_QueueAnswerByTitle(Str_Utf8ToUtf16(argument));
      continue;
    }
    startUpAnswers = false;
    auto fail = [&](const char* what) {
      std::fprintf(err, "melograver: %s:%d: %s\n", path.c_str(), number, what);
      status = 1;
    };
    if (action == "quit") {
      // As the user's Quit: the program's questions may keep it running.
      const bool ending = Shell_ShouldTerminate();
      if (unanswered(number)) return 1;
      if (ending) break;
      std::fprintf(err, "melograver: %s:%d: the quit was cancelled\n", path.c_str(), number);
      Settle(0);
      continue;
    }
    if (action == "dialog") {
      // The answer to the next dialog, given before the action that shows it.
      host::ui::DialogAnswer answer;
      if (!host::ui::ParseDialogAnswer(argument, &answer)) {
        std::fprintf(err, "melograver: %s:%d: not an action: %s\n", path.c_str(), number, line.c_str());
        return 2;
      }
      host::ui::Headless_QueueDialogAnswer(answer);
      continue;
    }
    if (action == "panel" || action == "option") {
      // The answers to the next panel, given before the action that shows it.
      if (!(action == "panel" ? QueuePanelAnswer(argument) : QueuePanelOption(argument))) {
        std::fprintf(err, "melograver: %s:%d: not an action: %s\n", path.c_str(), number, line.c_str());
        return 2;
      }
      continue;
    }
    if (action == "open" && !argument.empty()) {
      if (!Shell_OpenDocument(argument)) status = 1;
    } else if (action == "drop" && !argument.empty()) {
      if (!host::ui::DropFiles({argument})) fail("the drop was refused");
    } else if (ScrollTarget scroll; action == "scroll" && ParseScroll(argument, &scroll)) {
      if (!Window_HandleScrollBarAction(scroll.score ? g_OutputWindow : g_WaveWindow, scroll.control,
                                        scroll.part))
        fail("nothing to scroll");
    } else if (int x = 0, y = 0, taken = 0;
               action == "context" && std::sscanf(argument.c_str(), "%*s %d %d %n", &x, &y, &taken) == 2 &&
               taken > 0 && argument.size() > static_cast<std::size_t>(taken)) {
      // context WINDOW X Y ITEM: the item's title may hold spaces.
      const std::string refused =
          ContextMenu_ClickAndChoose(argument.substr(0, argument.find(' ')), x, y, argument.substr(taken));
      if (!refused.empty()) fail(refused.c_str());
    } else if (action == "choose" && !argument.empty()) {
      // choose ITEM: the item of the pop-up menu a key has shown (the score keys K and L).
      if (!ContextMenu_Shown().shown) {
        fail("no pop-up menu is shown");
      } else if (!ContextMenu_ChooseItem(argument)) {
        fail(("the pop-up menu has no enabled item " + argument).c_str());
      }
    } else if (action == "wait-rips") {
      // Until the workers have ripped everything queued and the rip poll has opened the results.
      const int ms = argument.empty() ? kDefaultRipWaitMs
                                      : std::clamp(std::atoi(argument.c_str()), 0, kLongestRipWaitMs);
      if (!host::MainLoop_PumpUntil(TLRipsSettled, ms)) {
        fail("the rips did not finish in time");
      } else if (TLRipsLost()) {
        fail("a rip lost its job and was not ripped");
      }
    } else if (action == "print" && !argument.empty()) {
      const std::string refused = PrintThroughMenu(argument);
      if (!refused.empty()) fail(refused.c_str());
    } else if (host::audio::InputFileOptions microphone;
               action == "input" && ParseInput(argument, &microphone)) {
      // The file that plays as the input device from now on, as a microphone plugged in.
      host::audio::Input_SelectBackend(host::audio::InputBackend::kFile, microphone);
    } else if (action == "wait") {
      Settle(std::clamp(std::atoi(argument.c_str()), 0, kLongestWaitMs));
    } else if (action == "wait-file" && !argument.empty()) {
      // wait-file PATH: the program runs as the user's hand works it (real pointer and keys from
      // outside) until the file PATH appears; "waiting: PATH" tells the hand that it may start.
      host::ui::Script_HandAtWork();
      std::fprintf(Shell_OutputStream(), "waiting: %s\n", argument.c_str());
      std::fflush(Shell_OutputStream());
      std::error_code error;
      const std::string path = argument;  // a lambda may not capture a structured binding (C++17)
      if (!host::MainLoop_PumpUntil([&] { return std::filesystem::exists(path, error); }, kLongestHandMs))
        fail("the file did not appear in time");
      Settle(kHandSettleMs);  // the events the hand sent before the file are handled
    } else if (action == "menu" && !argument.empty()) {
      // As a person's choice, through the window's menus: a disabled item cannot be chosen.
      host::ui::MenuItem item;
      if (!host::ui::MenuBar_FindValidated(argument, &item)) {
        fail(("no such menu item: " + argument).c_str());
      } else if (!host::ui::CurrentBackend().ChooseMenuItem(argument)) {
        fail(("the menu item is disabled: " + argument).c_str());
      }
    } else if (host::ui::KeyChord chord;
               action == "key" && argument.rfind("waveview ", 0) == 0 &&
               host::ui::ParseKeyChord(argument.substr(argument.find_first_not_of(' ', 9)), &chord)) {
      // The waveform window's keys reach the main window, whose document area it is.
      if (!Window_IsVisible(g_WaveWindow)) {
        fail("the waveview window is not shown");
      } else if (host::ui::CurrentBackend().PressKeys(g_WaveWindow, chord) ==
                 host::ui::KeyPressResult::Unknown) {
        fail(("not a key: " + argument).c_str());
      }
    } else if (host::ui::KeyChord chord; action == "key" && host::ui::ParseKeyChord(argument, &chord)) {
      // Pressed in the key window, as a person's fingers press it.
      switch (host::ui::CurrentBackend().PressKeys(Window_KeyWindow(), chord)) {
        case host::ui::KeyPressResult::DisabledMenuItem:
          fail(("the key's menu item is disabled: " + argument).c_str());
          break;
        case host::ui::KeyPressResult::Unknown:
          fail(("not a key: " + argument).c_str());
          break;
        default:
          break;
      }
    } else if ((action == "click" || action == "doubleclick" || action == "drag") &&
               argument.rfind("score ", 0) == 0) {
      const std::string refused = PointerOnScore(action, argument);
      if (!refused.empty()) fail(refused.c_str());
    } else if (int x = 0, y = 0, end = 0;
               action == "click" && std::sscanf(argument.c_str(), "%*s %d %d%n", &x, &y, &end) == 2) {
      // With the modifier keys named after the point held around the click.
      std::vector<int> keys;
      const std::string window = argument.substr(0, argument.find(' '));
      const std::string bad = ParseModifiers(argument.substr(static_cast<std::size_t>(end)), true, &keys);
      for (int key : keys) Key_SetState(key, true);
      const std::string refused = bad.empty() ? ClickInWindow(window, x, y) : "not a modifier: " + bad;
      for (int key : keys) Key_SetState(key, false);
      if (!refused.empty()) fail(refused.c_str());
    } else if (action == "drag") {
      const std::string refused = DragInWindow(argument);
      if (!refused.empty()) fail(refused.c_str());
    } else if (int x = 0, y = 0, end = 0; action == "point" &&
                                          std::sscanf(argument.c_str(), "%*s %d %d%n", &x, &y, &end) == 2 &&
                                          static_cast<std::size_t>(end) == argument.size()) {
      const std::string refused = PointInWindow(argument.substr(0, argument.find(' ')), x, y);
      if (!refused.empty()) fail(refused.c_str());
    } else if (action == "dump" && argument == "main") {
      Settle(0);
      std::fputs(Shell_DumpMainWindow().c_str(), Shell_OutputStream());
      std::fflush(Shell_OutputStream());
    } else if (action == "wheel" && !argument.empty()) {
      const std::string refused = WheelInWindow(argument);
      if (!refused.empty()) fail(refused.c_str());
    } else if (action == "scale" && ShowScale(argument)) {
    } else if (action == "mode" && ShowNoteMode(argument)) {
    } else if (action == "dump" && argument == "waveview") {
      Settle(0);
      std::fputs((Waveview_DumpText() + WaveviewWindow_DumpText()).c_str(), Shell_OutputStream());
      std::fflush(Shell_OutputStream());
    } else if (std::string dialog; action == "screenshot" && IsDialogName(argument, &dialog) &&
                                   argument.size() > dialog.size() + 1) {
      // A dialog's picture: of the non-modal one shown now, else of the next one of that name,
      // once its answer has filled it.
      Settle(0);
      const std::string picture = argument.substr(argument.find_first_not_of(' ', dialog.size()));
      if (host::ui::FindShownDialog(dialog) != nullptr) {
        if (!host::ui::CurrentBackend().SaveDialogImage(dialog, picture)) fail("no screenshot was written");
      } else {
        host::ui::Headless_QueueDialogScreenshot(dialog, picture);
      }
    } else if (std::string dialog;
               action == "dump" && IsDialogName(argument, &dialog) && argument == dialog) {
      // The dialog shown, else the last one of that name as it ended.
      const host::ui::DialogForm* form = nullptr;
      const std::vector<host::ui::DialogRecord> records = host::ui::Headless_Dialogs();
      if (const host::ui::ShownDialog* shown = host::ui::FindShownDialog(dialog)) {
        form = &shown->form;
      } else {
        for (auto record = records.rbegin(); record != records.rend() && form == nullptr; ++record)
          if (record->form.name == dialog) form = &record->form;
      }
      if (form == nullptr) {
        fail(("the dialog was not shown: " + dialog).c_str());
      } else {
        std::fputs(host::ui::DialogForm_Dump(*form).c_str(), Shell_OutputStream());
        std::fflush(Shell_OutputStream());
      }
    } else if (action == "dump" && argument == "sidebar") {
      Settle(0);
      std::fputs(Sidebar_DumpText().c_str(), Shell_OutputStream());
      std::fflush(Shell_OutputStream());
    } else if (action == "screenshot" && argument.rfind("sidebar ", 0) == 0) {
      Settle(0);
      if (!Sidebar_SaveImage(argument.substr(argument.find_first_not_of(' ', 8))))
        fail("no screenshot was written");
    } else if (action == "keypad" && !argument.empty()) {
      const std::string refused = KeypadAction(argument);
      if (!refused.empty()) fail(refused.c_str());
    } else if (action == "dump" && argument == "keypad") {
      Settle(0);
      std::fputs(Keypad_DumpText().c_str(), Shell_OutputStream());
      std::fflush(Shell_OutputStream());
    } else if (action == "dump" && argument == "score") {
      Settle(0);
      std::fputs(Shell_DumpScoreWindow().c_str(), Shell_OutputStream());
      std::fflush(Shell_OutputStream());
    } else if (action == "screenshot" && !argument.empty()) {
      // screenshot [WINDOW] FILE: the main window when no window is named.
      Settle(0);
      const std::size_t space = argument.find(' ');
      const HWND named = space != std::string::npos ? WindowNamed(argument.substr(0, space)) : 0;
      const HWND window = named != 0 ? named : g_WaveWindow;
      const std::string file =
          named != 0 ? argument.substr(argument.find_first_not_of(' ', space)) : argument;
      if (!Window_IsReal(window) || !host::ui::CurrentBackend().SaveWindowImage(window, file))
        fail("no screenshot was written");
    } else {
      std::fprintf(err, "melograver: %s:%d: not an action: %s\n", path.c_str(), number, line.c_str());
      return 2;
    }
    Settle(0);
    // A dialog that the action showed and whose scripted answer did not fit it.
    if (std::string why; host::ui::Headless_DialogRefusals(&why) != refusals) {
      refusals = host::ui::Headless_DialogRefusals(nullptr);
      fail(("the dialog answer did not fit: " + why).c_str());
    }
    if (unanswered(number)) return 1;
    // A menu item or key that quit (and whose questions agreed) ends the run as `quit` does.
    if (host::MainLoop_QuitRequested()) break;
  }
  return status;
}
