// The scripted user's actions.
#include "shell/script_run.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <string_view>
#include <vector>

#include "host/dialog_runs.h"
#include "host/main_loop.h"
#include "host/menu_bar.h"
#include "host/platform_calls.h"
#include "host/ui.h"
#include "platform/platform_globals.h"
#include "platform/scroll_bars.h"
#include "platform/text.h"
#include "platform/window_table.h"
#include "platform/windows.h"
#include "shell/context_menus.h"
#include "shell/document_open.h"
#include "shell/main_window_dump.h"
#include "shell/shutdown.h"
#include "song/ripping_jobs.h"
#include "waveview/waveview_window.h"

namespace {

constexpr int kLongestWaitMs = 10000;
// How long `wait-rips` waits at most (milliseconds), and without an argument.
constexpr int kLongestRipWaitMs = 600000;
constexpr int kDefaultRipWaitMs = 180000;

int PartNamed(const std::string& name) {
  if (name == "left") return kPartLineUp;
  if (name == "right") return kPartLineDown;
  if (name == "page-left") return kPartPageUp;
  if (name == "page-right") return kPartPageDown;
  return 0;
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
// ("main"), the score window ("score") or the waveform window ("waveview"), as the desktop hands
// it over: button down, the click, button up. Empty when it was made; otherwise why not.
std::string ClickInWindow(const std::string& window, int x, int y) {
  const HWND handle = window == "score"                            ? g_OutputWindow
                      : (window == "main" || window == "waveview") ? g_WaveWindow
                                                                   : 0;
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
      if (Shell_ShouldTerminate()) break;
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
    } else if (action == "scroll" && PartNamed(argument) != 0) {
      if (!Window_HandleScrollBarAction(g_WaveWindow, kWaveBarTime, PartNamed(argument)))
        fail("nothing to scroll");
    } else if (int x = 0, y = 0, taken = 0;
               action == "context" && std::sscanf(argument.c_str(), "%*s %d %d %n", &x, &y, &taken) == 2 &&
               taken > 0 && argument.size() > static_cast<std::size_t>(taken)) {
      // context WINDOW X Y ITEM: the item's title may hold spaces.
      const std::string refused =
          ContextMenu_ClickAndChoose(argument.substr(0, argument.find(' ')), x, y, argument.substr(taken));
      if (!refused.empty()) fail(refused.c_str());
    } else if (action == "wait-rips") {
      // Until the workers have ripped everything queued and the rip poll has opened the results.
      const int ms = argument.empty() ? kDefaultRipWaitMs
                                      : std::clamp(std::atoi(argument.c_str()), 0, kLongestRipWaitMs);
      if (!host::MainLoop_PumpUntil(TLRipsSettled, ms)) {
        fail("the rips did not finish in time");
      } else if (TLRipsLost()) {
        fail("a rip lost its job and was not ripped");
      }
    } else if (action == "wait") {
      Settle(std::clamp(std::atoi(argument.c_str()), 0, kLongestWaitMs));
    } else if (action == "menu" && !argument.empty()) {
      // As a person's choice, through the window's menus: a disabled item cannot be chosen.
      host::ui::MenuItem item;
      if (!host::ui::MenuBar_FindValidated(argument, &item)) {
        fail(("no such menu item: " + argument).c_str());
      } else if (!host::ui::CurrentBackend().ChooseMenuItem(argument)) {
        fail(("the menu item is disabled: " + argument).c_str());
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
    } else if (int x = 0, y = 0, end = 0; action == "click" &&
                                          std::sscanf(argument.c_str(), "%*s %d %d%n", &x, &y, &end) == 2 &&
                                          static_cast<std::size_t>(end) == argument.size()) {
      const std::string refused = ClickInWindow(argument.substr(0, argument.find(' ')), x, y);
      if (!refused.empty()) fail(refused.c_str());
    } else if (action == "dump" && argument == "main") {
      Settle(0);
      std::fputs(Shell_DumpMainWindow().c_str(), Shell_OutputStream());
      std::fflush(Shell_OutputStream());
    } else if (action == "dump" && argument == "waveview") {
      Settle(0);
      std::fputs(Waveview_DumpText().c_str(), Shell_OutputStream());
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
    } else if (action == "screenshot" && !argument.empty()) {
      Settle(0);
      if (!host::ui::CurrentBackend().SaveWindowImage(g_WaveWindow, argument))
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
    // A menu item or key that quit (and whose questions agreed) ends the run as `quit` does.
    if (host::MainLoop_QuitRequested()) break;
  }
  return status;
}
