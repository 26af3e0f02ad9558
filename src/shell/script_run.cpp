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
#include "host/print.h"
#include "host/ui.h"
#include "platform/platform_globals.h"
#include "platform/text/text.h"
#include "platform/windows/scroll_bars.h"
#include "platform/windows/window_table.h"
#include "platform/windows/windows.h"
#include "render/score_printing.h"
#include "shell/context_menus.h"
#include "shell/document_open.h"
#include "shell/keypad_window.h"
#include "shell/main_window_dump.h"
#include "shell/output_window_controller.h"
#include "shell/script_pointer.h"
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

// `WINDOW X Y [REST]`: a window's name and a point in its content, and where what follows begins.
struct WindowPoint {
  std::string window;
  int x = 0, y = 0;
  std::size_t end = 0;   // just after Y
  std::size_t rest = 0;  // the first character after the spaces behind Y; 0 when nothing follows
};

bool ParseWindowPoint(const std::string& argument, WindowPoint* at) {
  int end = 0, rest = 0;
  if (std::sscanf(argument.c_str(), "%*s %d %d%n %n", &at->x, &at->y, &end, &rest) != 2) return false;
  at->window = argument.substr(0, argument.find(' '));
  at->end = static_cast<std::size_t>(end);
  at->rest = static_cast<std::size_t>(rest);
  return true;
}

// The argument from the first character that is not a space at or after `from` on (a line's
// trailing spaces are cut, so one follows every space).
std::string RestAfter(const std::string& argument, std::size_t from) {
  return argument.substr(argument.find_first_not_of(' ', from));
}

// Writes text on the program's output at once.
void WriteOut(const std::string& text) {
  std::fputs(text.c_str(), Shell_OutputStream());
  std::fflush(Shell_OutputStream());
}

// A script run as it stands: the line being run, the status so far and whether the run ends.
struct ScriptRun {
  const std::string& path;
  std::FILE* err;
  int number = 0;              // the line being run; 0 before the first
  int status = 0;              // 1 once an action failed
  bool startUpAnswers = true;  // still in the answers queued before start-up
  bool over = false;           // the run ends after this line, with `status`
  std::size_t refusals = host::ui::Headless_DialogRefusals(nullptr);

  // A line about the line being run on the error stream.
  void Say(const std::string& what) const {
    std::fprintf(err, "melograver: %s:%d: %s\n", path.c_str(), number, what.c_str());
  }
  // The line's action failed: the script goes on, and the run ends with status 1.
  void Fail(const std::string& what) {
    Say(what);
    status = 1;
  }
  // Fails the line with the reason an action refused, when it gave one.
  void FailIf(const std::string& refused) {
    if (!refused.empty()) Fail(refused);
  }
  // A question that the script left without an answer line: no one is there to answer it, so the
  // run ends there with status 1 (start-up's questions and the files' before the first action).
  bool Unanswered() {
    std::string question;
    if (host::ui::Script_UnansweredQuestions(&question) == 0) return false;
    const std::string where =
        number > 0 ? path + ":" + std::to_string(number) : path + ": before the first action";
    std::fprintf(err, "melograver: %s: %s\n", where.c_str(), question.c_str());
    status = 1;
    over = true;
    return true;
  }
};

// An action done whole by a helper that names why it refused ("" when it did not).
template <std::string (*Act)(const std::string&)>
bool Refusable(const std::string& argument, ScriptRun& run) {
  run.FailIf(Act(argument));
  return true;
}

// An action done whole by a helper that says whether the argument fits it.
template <bool (*Act)(const std::string&)>
bool Fitting(const std::string& argument, ScriptRun&) {
  return Act(argument);
}

// `answer BUTTON`; the answers at the top of the script were queued before start-up.
bool QueueAnswer(const std::string& argument, ScriptRun& run) {
  if (!run.startUpAnswers) host::ui::Headless_QueueAnswerByTitle(Str_Utf8ToUtf16(argument));
  return true;
}

// `quit`: as the user's Quit, whose questions may keep the program running.
bool Quit(const std::string&, ScriptRun& run) {
  const bool ending = Shell_ShouldTerminate();
  if (run.Unanswered()) return true;
  if (ending) {
    run.over = true;
  } else {
    run.Say("the quit was cancelled");
    Script_Settle(0);
  }
  return true;
}

// `dialog ...`: the answer to the next dialog, given before the action that shows it.
bool QueueDialogAnswer(const std::string& argument, ScriptRun&) {
  host::ui::DialogAnswer answer;
  if (!host::ui::ParseDialogAnswer(argument, &answer)) return false;
  host::ui::Headless_QueueDialogAnswer(answer);
  return true;
}

bool Open(const std::string& argument, ScriptRun& run) {
  if (!Shell_OpenDocument(argument)) run.status = 1;
  return true;
}

bool Drop(const std::string& argument, ScriptRun& run) {
  if (!host::ui::DropFiles({argument})) run.Fail("the drop was refused");
  return true;
}

bool Scroll(const std::string& argument, ScriptRun& run) {
  ScrollTarget scroll;
  if (!ParseScroll(argument, &scroll)) return false;
  if (!Window_HandleScrollBarAction(scroll.score ? g_OutputWindow : g_WaveWindow, scroll.control,
                                    scroll.part))
    run.Fail("nothing to scroll");
  return true;
}

// `context WINDOW X Y ITEM`: the item's title may hold spaces.
bool ChooseFromContextMenu(const std::string& argument, ScriptRun& run) {
  WindowPoint at;
  if (!ParseWindowPoint(argument, &at) || at.rest == 0 || at.rest >= argument.size()) return false;
  run.FailIf(ContextMenu_ClickAndChoose(at.window, at.x, at.y, argument.substr(at.rest)));
  return true;
}

// `choose ITEM`: the item of the pop-up menu a key has shown (the score keys K and L).
bool ChooseFromPopUp(const std::string& argument, ScriptRun& run) {
  if (!ContextMenu_Shown().shown) {
    run.Fail("no pop-up menu is shown");
  } else if (!ContextMenu_ChooseItem(argument)) {
    run.Fail("the pop-up menu has no enabled item " + argument);
  }
  return true;
}

// `wait-rips [MS]`: until the workers have ripped everything queued and the rip poll has opened
// the results.
bool WaitForRips(const std::string& argument, ScriptRun& run) {
  const int ms =
      argument.empty() ? kDefaultRipWaitMs : std::clamp(std::atoi(argument.c_str()), 0, kLongestRipWaitMs);
  if (!host::MainLoop_PumpUntil(TLRipsSettled, ms)) {
    run.Fail("the rips did not finish in time");
  } else if (TLRipsLost()) {
    run.Fail("a rip lost its job and was not ripped");
  }
  return true;
}

// `input ...`: the file that plays as the input device from now on, as a microphone plugged in.
bool PlayInputFile(const std::string& argument, ScriptRun&) {
  host::audio::InputFileOptions microphone;
  if (!ParseInput(argument, &microphone)) return false;
  host::audio::Input_SelectBackend(host::audio::InputBackend::kFile, microphone);
  return true;
}

bool Wait(const std::string& argument, ScriptRun&) {
  Script_Settle(std::clamp(std::atoi(argument.c_str()), 0, kLongestWaitMs));
  return true;
}

// `wait-file PATH`: the program runs as the user's hand works it (real pointer and keys from
// outside) until the file PATH appears; "waiting: PATH" tells the hand that it may start.
bool WaitForFile(const std::string& path, ScriptRun& run) {
  host::ui::Script_HandAtWork();
  WriteOut("waiting: " + path + "\n");
  std::error_code error;
  if (!host::MainLoop_PumpUntil([&] { return std::filesystem::exists(path, error); }, kLongestHandMs))
    run.Fail("the file did not appear in time");
  Script_Settle(kHandSettleMs);  // the events the hand sent before the file are handled
  return true;
}

// `menu ACTION`: as a person's choice, through the window's menus: a disabled item cannot be chosen.
bool ChooseMenuItem(const std::string& action, ScriptRun& run) {
  host::ui::MenuItem item;
  if (!host::ui::MenuBar_FindValidated(action, &item)) {
    run.Fail("no such menu item: " + action);
  } else if (!host::ui::CurrentBackend().ChooseMenuItem(action)) {
    run.Fail("the menu item is disabled: " + action);
  }
  return true;
}

// `key waveview KEYS`: the waveform window's keys reach the main window, whose document area it is.
bool PressWaveviewKeys(const host::ui::KeyChord& chord, const std::string& argument, ScriptRun& run) {
  if (!Window_IsVisible(g_WaveWindow)) {
    run.Fail("the waveview window is not shown");
  } else if (host::ui::CurrentBackend().PressKeys(g_WaveWindow, chord) == host::ui::KeyPressResult::Unknown) {
    run.Fail("not a key: " + argument);
  }
  return true;
}

// `key KEYS`: pressed in the key window, as a person's fingers press it.
bool PressKeys(const std::string& argument, ScriptRun& run) {
  if (host::ui::KeyChord chord;
      argument.rfind("waveview ", 0) == 0 && host::ui::ParseKeyChord(RestAfter(argument, 9), &chord))
    return PressWaveviewKeys(chord, argument, run);
  host::ui::KeyChord chord;
  if (!host::ui::ParseKeyChord(argument, &chord)) return false;
  switch (host::ui::CurrentBackend().PressKeys(Window_KeyWindow(), chord)) {
    case host::ui::KeyPressResult::DisabledMenuItem:
      run.Fail("the key's menu item is disabled: " + argument);
      break;
    case host::ui::KeyPressResult::Unknown:
      run.Fail("not a key: " + argument);
      break;
    default:
      break;
  }
  return true;
}

// The score view's pointer actions are named by the score window ("score ...").
bool OnScore(const std::string& argument) { return argument.rfind("score ", 0) == 0; }

// `click WINDOW X Y [MODIFIERS]`: with the modifier keys named after the point held around the click.
bool Click(const std::string& argument, ScriptRun& run) {
  if (OnScore(argument)) {
    run.FailIf(ScriptPointer_OnScore("click", argument));
    return true;
  }
  WindowPoint at;
  if (!ParseWindowPoint(argument, &at)) return false;
  run.FailIf(ScriptPointer_Click(at.window, at.x, at.y, argument.substr(at.end)));
  return true;
}

bool DoubleClick(const std::string& argument, ScriptRun& run) {
  if (!OnScore(argument)) return false;
  run.FailIf(ScriptPointer_OnScore("doubleclick", argument));
  return true;
}

bool Drag(const std::string& argument, ScriptRun& run) {
  run.FailIf(OnScore(argument) ? ScriptPointer_OnScore("drag", argument) : ScriptPointer_Drag(argument));
  return true;
}

bool Point(const std::string& argument, ScriptRun& run) {
  WindowPoint at;
  if (!ParseWindowPoint(argument, &at) || at.end != argument.size()) return false;
  run.FailIf(ScriptPointer_Point(at.window, at.x, at.y));
  return true;
}

// The windows `dump` writes as text, once the main loop has settled.
struct DumpedWindow {
  std::string_view name;
  std::string (*text)();
};
std::string WaveviewText() { return Waveview_DumpText() + WaveviewWindow_DumpText(); }
constexpr DumpedWindow kDumpedWindows[] = {{"main", Shell_DumpMainWindow},
                                           {"waveview", WaveviewText},
                                           {"sidebar", Sidebar_DumpText},
                                           {"keypad", Keypad_DumpText},
                                           {"score", Shell_DumpScoreWindow}};

// The form of the dialog shown, else of the last one of that name as it ended (in `records`).
const host::ui::DialogForm* DialogFormNamed(const std::string& dialog,
                                            const std::vector<host::ui::DialogRecord>& records) {
  if (const host::ui::ShownDialog* shown = host::ui::FindShownDialog(dialog)) return &shown->form;
  for (auto record = records.rbegin(); record != records.rend(); ++record)
    if (record->form.name == dialog) return &record->form;
  return nullptr;
}

// `dump WINDOW` or `dump DIALOG`.
bool Dump(const std::string& argument, ScriptRun& run) {
  for (const DumpedWindow& window : kDumpedWindows) {
    if (argument != window.name) continue;
    Script_Settle(0);
    WriteOut(window.text());
    return true;
  }
  std::string dialog;
  if (!IsDialogName(argument, &dialog) || argument != dialog) return false;
  const std::vector<host::ui::DialogRecord> records = host::ui::Headless_Dialogs();
  if (const host::ui::DialogForm* form = DialogFormNamed(dialog, records)) {
    WriteOut(host::ui::DialogForm_Dump(*form));
  } else {
    run.Fail("the dialog was not shown: " + dialog);
  }
  return true;
}

// `screenshot DIALOG FILE`: of the non-modal dialog shown now, else of the next one of that name,
// once its answer has filled it.
bool DialogScreenshot(const std::string& dialog, const std::string& picture, ScriptRun& run) {
  if (host::ui::FindShownDialog(dialog) == nullptr) {
    host::ui::Headless_QueueDialogScreenshot(dialog, picture);
  } else if (!host::ui::CurrentBackend().SaveDialogImage(dialog, picture)) {
    run.Fail("no screenshot was written");
  }
  return true;
}

// `screenshot sidebar FILE`, `screenshot [WINDOW] FILE`: the main window when no window is named.
bool WindowScreenshot(const std::string& argument) {
  if (argument.rfind("sidebar ", 0) == 0) return Sidebar_SaveImage(RestAfter(argument, 8));
  const std::size_t space = argument.find(' ');
  const HWND named = space != std::string::npos ? Script_WindowNamed(argument.substr(0, space)) : 0;
  const HWND window = named != 0 ? named : g_WaveWindow;
  const std::string file = named != 0 ? RestAfter(argument, space) : argument;
  return Window_IsReal(window) && host::ui::CurrentBackend().SaveWindowImage(window, file);
}

// A picture of what is shown once the main loop has settled.
bool Screenshot(const std::string& argument, ScriptRun& run) {
  Script_Settle(0);
  if (std::string dialog; IsDialogName(argument, &dialog) && argument.size() > dialog.size() + 1)
    return DialogScreenshot(dialog, RestAfter(argument, dialog.size()), run);
  if (!WindowScreenshot(argument)) run.Fail("no screenshot was written");
  return true;
}

// What a line's action takes after its word.
enum class Takes {
  kAnything,  // any argument or none: the action decides whether it fits
  kText,      // an argument; a line without one is not an action
};

// What follows a line's action.
enum class Then {
  kNextLine,  // the next line at once: an answer queued for what comes, or a quit
  kSettle,    // the main loop settles, and what the action raised is checked (`SettleAfter`)
};

// One action of the script language: its word, what it takes, what follows it, and the function
// that runs it, false when the argument is not one the action takes (the line is not an action).
struct ScriptAction {
  std::string_view word;
  Takes takes;
  Then then;
  bool (*run)(const std::string& argument, ScriptRun& run);
};

constexpr ScriptAction kScriptActions[] = {
    {"answer", Takes::kText, Then::kNextLine, QueueAnswer},
    {"quit", Takes::kAnything, Then::kNextLine, Quit},
    {"dialog", Takes::kAnything, Then::kNextLine, QueueDialogAnswer},
    {"panel", Takes::kAnything, Then::kNextLine, Fitting<QueuePanelAnswer>},
    {"option", Takes::kAnything, Then::kNextLine, Fitting<QueuePanelOption>},
    {"open", Takes::kText, Then::kSettle, Open},
    {"drop", Takes::kText, Then::kSettle, Drop},
    {"scroll", Takes::kAnything, Then::kSettle, Scroll},
    {"context", Takes::kAnything, Then::kSettle, ChooseFromContextMenu},
    {"choose", Takes::kText, Then::kSettle, ChooseFromPopUp},
    {"wait-rips", Takes::kAnything, Then::kSettle, WaitForRips},
    {"print", Takes::kText, Then::kSettle, Refusable<PrintThroughMenu>},
    {"input", Takes::kAnything, Then::kSettle, PlayInputFile},
    {"wait", Takes::kAnything, Then::kSettle, Wait},
    {"wait-file", Takes::kText, Then::kSettle, WaitForFile},
    {"menu", Takes::kText, Then::kSettle, ChooseMenuItem},
    {"key", Takes::kAnything, Then::kSettle, PressKeys},
    {"click", Takes::kAnything, Then::kSettle, Click},
    {"doubleclick", Takes::kAnything, Then::kSettle, DoubleClick},
    {"drag", Takes::kAnything, Then::kSettle, Drag},
    {"point", Takes::kAnything, Then::kSettle, Point},
    {"dump", Takes::kAnything, Then::kSettle, Dump},
    {"wheel", Takes::kText, Then::kSettle, Refusable<ScriptPointer_Wheel>},
    {"scale", Takes::kAnything, Then::kSettle, Fitting<ShowScale>},
    {"mode", Takes::kAnything, Then::kSettle, Fitting<ShowNoteMode>},
    {"screenshot", Takes::kText, Then::kSettle, Screenshot},
    {"keypad", Takes::kText, Then::kSettle, Refusable<KeypadAction>},
};

// After an action: the main loop settles; a dialog that the action showed and whose scripted
// answer did not fit it fails the line; a question left without an answer ends the run, and so
// does a menu item or key that quit (and whose questions agreed), as `quit` does.
void SettleAfter(ScriptRun& run) {
  Script_Settle(0);
  if (std::string why; host::ui::Headless_DialogRefusals(&why) != run.refusals) {
    run.refusals = host::ui::Headless_DialogRefusals(nullptr);
    run.Fail("the dialog answer did not fit: " + why);
  }
  if (!run.Unanswered() && host::MainLoop_QuitRequested()) run.over = true;
}

// Runs a line's action; false when the line is not an action.
bool RunLine(const ScriptLine& line, ScriptRun& run) {
  const auto row = std::find_if(std::begin(kScriptActions), std::end(kScriptActions),
                                [&](const ScriptAction& action) { return action.word == line.action; });
  if (row == std::end(kScriptActions) || (row->takes == Takes::kText && line.argument.empty())) return false;
  if (row->word != "answer") run.startUpAnswers = false;
  if (!row->run(line.argument, run)) return false;
  if (row->then == Then::kSettle) SettleAfter(run);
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

std::vector<std::string_view> Shell_ScriptActionWords() {
  std::vector<std::string_view> words;
  for (const ScriptAction& action : kScriptActions) words.push_back(action.word);
  return words;
}

int Shell_RunScript(const std::string& path, std::FILE* err) {
  std::ifstream file(path);
  if (!file) {
    std::fprintf(err, "melograver: %s: the script cannot be read\n", path.c_str());
    return 2;
  }
  ScriptRun run{path, err};
  if (run.Unanswered()) return 1;
  std::string line;
  for (run.number = 1; !run.over && std::getline(file, line); ++run.number) {
    const ScriptLine parsed = SplitLine(line);
    if (parsed.action.empty()) continue;
    if (!RunLine(parsed, run)) {
      run.Say("not an action: " + line);
      return 2;
    }
  }
  return run.status;
}
