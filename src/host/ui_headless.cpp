// The headless user interface: alerts are recorded and answered by a script (a queue of answers
// filled by tests or by the scripted user), otherwise by their default button.
#include <cairo.h>
#include <gdk/gdk.h>
#include <glib.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <mutex>
#include <utility>
#include <variant>

#include "host/cairo_draw.h"
#include "host/dialog_runs.h"
#include "host/gtk/gtk_ui.h"
#include "host/host_globals.h"
#include "host/menu_bar.h"
#include "host/platform_calls.h"
#include "host/ui.h"

namespace host::ui {
namespace {

// A button by index or title, or closing the alert without a button.
struct CloseAnswer {};
using Answer = std::variant<int, std::u16string, CloseAnswer>;

// The invalidation log keeps this many records, the oldest going first.
constexpr std::size_t kInvalidationLogLimit = 1024;

// One mutex guards every field here and is not recursive, so a function that holds it must not
// call another that takes it, such as RecordAlert or Headless_EchoLine. The accessors return
// copies, which a caller can walk after the lock is gone.
struct HeadlessState {
  std::mutex lock;
  std::deque<Answer> answers;
  std::vector<AlertRecord> alerts;
  // Borrowed: never closed here, so the stream has to stay open until it is replaced or set to
  // null.
  std::FILE* echo = nullptr;
  std::deque<InvalidationRecord> invalidations;
  int pointerShape = -1;
  std::vector<WindowCommandRecord> windowCommands;
  std::vector<int> activatedProcesses;
  // Set while a script plays the user; the three fields below only change what happens in that
  // mode.
  bool answersRequired = false;
  bool handAtWork = false;  // a hand outside works the windows: dialogs wait for it
  std::size_t unanswered = 0;
  std::string lastUnanswered;
};

// A function-local static is built on first use and its construction is thread-safe, so code
// running before main may already queue answers.
HeadlessState& Headless() {
  static HeadlessState state;
  return state;
}

// Turns a queued answer into a button index. With the buttons "Save" and "Cancel", the title
// "Cancel" gives 1, the index 5 gives 0 and an unknown title gives 0; of two equal titles the
// leftmost wins. A close passes closeAnswer on unchecked, and host::ui::RunAlert brings it into
// range afterwards.
int ResolveAnswer(const Answer& answer, const Alert& alert) {
  const int count = static_cast<int>(alert.buttons.size());
  if (const int* index = std::get_if<int>(&answer)) {
    return (*index >= 0 && *index < count) ? *index : 0;
  }
  if (std::holds_alternative<CloseAnswer>(answer)) return alert.closeAnswer;
  const std::u16string& title = std::get<std::u16string>(answer);
  for (int i = 0; i < count; ++i) {
    if (alert.buttons[static_cast<std::size_t>(i)] == title) {
      return i;
    }
  }
  return 0;
}

// Records an alert with the answer it got and writes its line to the echo stream.
void RecordAlert(const Alert& alert, int choice) {
  HeadlessState& state = Headless();
  std::lock_guard<std::mutex> guard(state.lock);
  state.alerts.push_back(AlertRecord{alert, choice});
  if (state.echo != nullptr) {
    // Headless_AlertLine takes no lock itself, which is what allows the call while this one is
    // held.
    const std::string line = Headless_AlertLine(alert) + "\n";
    std::fputs(line.c_str(), state.echo);
    // Flushed line by line, so a reader of the stream sees the alert at once and not when the
    // buffer fills.
    std::fflush(state.echo);
  }
}

// A scripted run's alert that its script does not answer: recorded instead of shown, and a
// question counted as unanswered. False when the alert is for the backend to show: a question
// while a hand works the windows is the hand's to answer.
bool TakeUnscriptedAlert(const Alert& alert, int* choice) {
  {
    // The braces end the lock before RecordAlert, which takes the same mutex and would otherwise
    // block on itself.
    HeadlessState& state = Headless();
    std::lock_guard<std::mutex> guard(state.lock);
    // A queued answer leaves the alert to the backend, which then takes that answer from the
    // queue.
    if (!state.answersRequired || !state.answers.empty()) return false;
    // Two buttons or more make a question. A notice with one button or none gets 0 and is not
    // counted, even while a hand works the windows.
    if (alert.buttons.size() >= 2) {
      if (state.handAtWork) return false;
      ++state.unanswered;
      state.lastUnanswered = "a message box had no answer line: " + Headless_AlertLine(alert);
      *choice = alert.closeAnswer;
    } else {
      *choice = 0;
    }
  }
  RecordAlert(alert, *choice);
  return true;
}

class HeadlessBackend final : public Backend {
 public:
  // The choice stays 0, the default button, when the queue is empty. Taking the answer and
  // recording it lock separately, so neither is called with the mutex held.
  int RunAlert(const Alert& alert) override {
    int choice = 0;
    Headless_TakeAnswer(alert, &choice);
    RecordAlert(alert, choice);
    return choice;
  }

  void InvalidateView(std::intptr_t window, const ViewArea& area) override {
    HeadlessState& state = Headless();
    std::lock_guard<std::mutex> guard(state.lock);
    // Dropping the oldest before adding keeps the log at its limit: with 1024 records, one goes,
    // one comes, and 1024 remain.
    if (state.invalidations.size() >= kInvalidationLogLimit) state.invalidations.pop_front();
    state.invalidations.push_back(InvalidationRecord{window, area});
  }

  void SetPointerShape(int cursor) override {
    HeadlessState& state = Headless();
    std::lock_guard<std::mutex> guard(state.lock);
    state.pointerShape = cursor;
  }
  void PerformWindowCommand(std::intptr_t window, WindowCommand command) override {
    HeadlessState& state = Headless();
    std::lock_guard<std::mutex> guard(state.lock);
    state.windowCommands.push_back({window, command});
  }
  bool ActivateProcess(int pid) override {
    HeadlessState& state = Headless();
    std::lock_guard<std::mutex> guard(state.lock);
    state.activatedProcesses.push_back(pid);
    // Nothing can fail without a window system, so a caller's success path is the one that runs.
    return true;
  }
};

// The backend in use, under its own mutex, apart from the headless records. The pointer is never
// null, since a headless backend is there from the start and SetBackend replaces null with one, so
// callers use it without a check.
struct Installed {
  std::mutex lock;
  std::shared_ptr<Backend> backend = std::make_shared<HeadlessBackend>();
};

Installed& Current() {
  static Installed installed;
  return installed;
}

}  // namespace

bool Backend::SaveWindowImage(std::intptr_t window, const std::string& path) {
  // A default ViewArea has `whole` set. The call is virtual, so a backend that overrides only the
  // area form gets its own drawing here too.
  return SaveWindowAreaImage(window, ViewArea{}, path);
}

// Draws the full content view into memory and then writes either all of it or the part asked for,
// so an area shows the same pixels as the whole image would.
bool Backend::SaveWindowAreaImage(std::intptr_t window, const ViewArea& area, const std::string& path) {
  WindowView w;
  if (!g_PlatformCalls.findWindow(window, &w)) return false;
  const int width = std::max(1, w.width);
  // The window's height includes its title bar, the image does not: 300 with a title bar of 22
  // gives 278. The lower bound of 1 keeps the surface valid for a window with no content height
  // left.
  const int height = std::max(1, w.height - w.titleBar);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  // A new ARGB surface starts fully transparent; without the white ground, whatever the window
  // leaves unpainted would be see-through in the PNG.
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  {
    // Scoped so that the wrapper is gone before cairo_destroy releases the context it was made
    // from.
    draw::CairoContext context(cr);
    g_PlatformCalls.drawWindow(window, &context, width, height);
  }
  cairo_destroy(cr);
  // Written before the surface is destroyed. The casts cut fractions off, so an x of 10.7 starts
  // at pixel 10.
  const bool written =
      area.whole ? draw::WritePngFile(surface, path)
                 : draw::WritePngArea(surface, static_cast<int>(area.x), static_cast<int>(area.y),
                                      static_cast<int>(area.width), static_cast<int>(area.height), path);
  cairo_surface_destroy(surface);
  return written;
}

// The replaced backend loses this reference while the lock is held. If that was the last one its
// destructor runs here, so it must not call anything that takes this lock, such as IsHeadless or
// CurrentBackend.
void SetBackend(std::unique_ptr<Backend> backend) {
  Installed& installed = Current();
  std::lock_guard<std::mutex> guard(installed.lock);
  if (backend) {
    installed.backend = std::move(backend);
  } else {
    installed.backend = std::make_shared<HeadlessBackend>();
  }
}

// First offers the alert to the script rules, then to the backend. The shared pointer is copied
// and the lock released before the alert runs: a modal alert may last long and may itself lead to
// calls that need the lock, and the copy keeps the backend alive even if another is installed
// meanwhile.
int RunAlert(const Alert& alert) {
  std::shared_ptr<Backend> backend;
  {
    Installed& installed = Current();
    std::lock_guard<std::mutex> guard(installed.lock);
    backend = installed.backend;
  }
  int choice = 0;
  if (!TakeUnscriptedAlert(alert, &choice)) choice = backend->RunAlert(alert);
  const int count = static_cast<int>(alert.buttons.size());
  // Holds for any backend and any closeAnswer: with two buttons, 3 or -1 becomes 0, and an alert
  // without buttons also gives 0.
  return (choice >= 0 && choice < count) ? choice : 0;
}

bool IsHeadless() {
  Installed& installed = Current();
  std::lock_guard<std::mutex> guard(installed.lock);
  // HeadlessBackend is local to this source, so any other class derived from Backend, a test's own
  // included, counts as not headless.
  return dynamic_cast<const HeadlessBackend*>(installed.backend.get()) != nullptr;
}

Backend& CurrentBackend() {
  Installed& installed = Current();
  std::lock_guard<std::mutex> guard(installed.lock);
  return *installed.backend;
}

void ActivateApplication() {
  std::shared_ptr<Backend> backend;
  {
    Installed& installed = Current();
    std::lock_guard<std::mutex> guard(installed.lock);
    backend = installed.backend;
  }
  backend->ActivateApplication();
}

void Headless_QueueAnswer(int buttonIndex) {
  HeadlessState& state = Headless();
  std::lock_guard<std::mutex> guard(state.lock);
  state.answers.emplace_back(buttonIndex);
}

void Headless_QueueClose() {
  HeadlessState& state = Headless();
  std::lock_guard<std::mutex> guard(state.lock);
  state.answers.emplace_back(CloseAnswer{});
}

void Headless_QueueAnswerByTitle(const std::u16string& buttonTitle) {
  HeadlessState& state = Headless();
  std::lock_guard<std::mutex> guard(state.lock);
  state.answers.emplace_back(buttonTitle);
}

// Each call uses up one answer, whether or not it matched a button, so the queue stays in step
// with the alerts shown.
bool Headless_TakeAnswer(const Alert& alert, int* choice) {
  HeadlessState& state = Headless();
  std::lock_guard<std::mutex> guard(state.lock);
  if (state.answers.empty()) return false;
  *choice = ResolveAnswer(state.answers.front(), alert);
  state.answers.pop_front();
  return true;
}

// Turning the mode on or off clears the count, the last line and the hand flag. Read
// Script_UnansweredQuestions before turning it off, and call Script_HandAtWork after turning it
// on.
void Script_RequireAnswers(bool on) {
  HeadlessState& state = Headless();
  std::lock_guard<std::mutex> guard(state.lock);
  state.answersRequired = on;
  state.handAtWork = false;
  state.unanswered = 0;
  state.lastUnanswered.clear();
}

void Script_HandAtWork() {
  HeadlessState& state = Headless();
  std::lock_guard<std::mutex> guard(state.lock);
  state.handAtWork = true;
}

// Does not look at any queue: the caller must have found no `dialog` line first, or an answered
// dialog is counted as unanswered.
bool Script_TakeUnscriptedDialog(const std::string& dialogName) {
  HeadlessState& state = Headless();
  std::lock_guard<std::mutex> guard(state.lock);
  if (!state.answersRequired || state.handAtWork) return false;
  ++state.unanswered;
  state.lastUnanswered = "a dialog had no dialog line: " + dialogName;
  return true;
}

std::size_t Script_UnansweredQuestions(std::string* lastLine) {
  HeadlessState& state = Headless();
  std::lock_guard<std::mutex> guard(state.lock);
  if (lastLine != nullptr) *lastLine = state.lastUnanswered;
  return state.unanswered;
}

std::size_t Headless_QueuedAnswers() {
  HeadlessState& state = Headless();
  std::lock_guard<std::mutex> guard(state.lock);
  return state.answers.size();
}

std::vector<AlertRecord> Headless_Alerts() {
  HeadlessState& state = Headless();
  std::lock_guard<std::mutex> guard(state.lock);
  return state.alerts;
}

void Headless_EchoAlerts(std::FILE* stream) {
  HeadlessState& state = Headless();
  std::lock_guard<std::mutex> guard(state.lock);
  state.echo = stream;
}

void Headless_EchoLine(const std::string& line) {
  HeadlessState& state = Headless();
  std::lock_guard<std::mutex> guard(state.lock);
  if (state.echo == nullptr) return;
  // Text and line end go out in one write under the lock, so lines from several threads do not
  // mix.
  std::fputs((line + "\n").c_str(), state.echo);
  std::fflush(state.echo);
}

// Takes no lock, because RecordAlert and TakeUnscriptedAlert call it while holding the mutex. The
// title "Save" with the message "Keep\nit?" gives "Save: Keep it?"; a CR LF pair becomes two
// spaces.
std::string Headless_AlertLine(const Alert& alert) {
  std::u16string line;
  if (!alert.title.empty()) line = alert.title + u": ";
  line += alert.message;
  if (!alert.informativeText.empty()) line += u" " + alert.informativeText;
  for (char16_t& unit : line) {
    if (unit == u'\n' || unit == u'\r') unit = u' ';
  }
  return g_PlatformCalls.utf16ToUtf8(line);
}

std::vector<InvalidationRecord> Headless_Invalidations() {
  HeadlessState& state = Headless();
  std::lock_guard<std::mutex> guard(state.lock);
  return {state.invalidations.begin(), state.invalidations.end()};
}

int Headless_PointerShape() {
  HeadlessState& state = Headless();
  std::lock_guard<std::mutex> guard(state.lock);
  return state.pointerShape;
}

void PerformWindowCommand(std::intptr_t window, WindowCommand command) {
  CurrentBackend().PerformWindowCommand(window, command);
}

std::vector<WindowCommandRecord> Headless_WindowCommands() {
  HeadlessState& state = Headless();
  std::lock_guard<std::mutex> guard(state.lock);
  return state.windowCommands;
}

bool ActivateProcess(int pid) { return CurrentBackend().ActivateProcess(pid); }

std::vector<int> Headless_ActivatedProcesses() {
  HeadlessState& state = Headless();
  std::lock_guard<std::mutex> guard(state.lock);
  return state.activatedProcesses;
}

int Backend::RunDialog(DialogForm& form, DialogController& controller) {
  return Headless_RunDialog(form, controller);
}

// Only applies a queued answer and draws nothing. An override replaces this wholly, so it has to
// see to the queued answer itself.
void Backend::DialogShown(const std::string& name) { Headless_AnswerShownDialog(name); }

// The headless lock is released before the other modules' resets run, so none of them is called
// with it held.
void UI_ResetForTests() {
  {
    HeadlessState& state = Headless();
    std::lock_guard<std::mutex> guard(state.lock);
    state.answers.clear();
    state.alerts.clear();
    state.echo = nullptr;
    state.invalidations.clear();
    state.pointerShape = -1;
    state.windowCommands.clear();
    state.activatedProcesses.clear();
    state.answersRequired = false;
    state.unanswered = 0;
    state.lastUnanswered.clear();
  }
  Headless_ResetPanels();
  print::Headless_ResetPrintForTests();
  Dialogs_ResetForTests();
  MenuBar_Clear();
  SetBackend(nullptr);
}

FilePanelResult RunSavePanel(const FilePanelRequest& request) {
  return CurrentBackend().RunSavePanel(request);
}

void ShowOpenPanel(const FilePanelRequest& request, std::function<void(const FilePanelResult&)> done) {
  CurrentBackend().ShowOpenPanel(request, std::move(done));
}

namespace {
// Neither mutex covers these handlers, so set and read them on one thread. Readers have to check
// for null.
ContentResizedHandler g_contentResized = nullptr;
ToolbarItemHandler g_toolbarItemPressed = nullptr;
CloseRequestHandler g_closeRequest = nullptr;
PopUpChoiceHandler g_popUpChoice = nullptr;
}  // namespace

void SetPopUpChoiceHandler(PopUpChoiceHandler handler) { g_popUpChoice = handler; }
PopUpChoiceHandler PopUpMenuChoiceHandler() { return g_popUpChoice; }

// Collects into a local chord and copies it out only on success, so `chord` is untouched on false.
// "Ctrl+Shift+s" splits at 4 and 10: two modifiers, then the key "s". "shift+" fails for its empty
// key, and "ctrl++" fails because the part between the two signs is no modifier.
bool ParseKeyChord(const std::string& text, KeyChord* chord) {
  KeyChord parsed;
  std::size_t start = 0;
  while (true) {
    const std::size_t plus = text.find('+', start);
    // A last part is the key ("ctrl++" is not a chord: GDK names the key "plus").
    if (plus == std::string::npos) {
      // The key keeps its case, unlike the modifiers, since GDK key names are case-sensitive
      // ("F11").
      parsed.key = text.substr(start);
      break;
    }
    std::string modifier = text.substr(start, plus - start);
    // The cast to unsigned char matters: tolower is undefined for the negative values that bytes
    // of non-ASCII text may have as char.
    for (char& c : modifier) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (modifier == "ctrl" || modifier == "control") {
      parsed.control = true;
    } else if (modifier == "shift") {
      parsed.shift = true;
    } else if (modifier == "alt") {
      parsed.alt = true;
    } else {
      return false;
    }
    start = plus + 1;
  }
  if (parsed.key.empty()) return false;
  *chord = parsed;
  return true;
}

bool Backend::ChooseMenuItem(const std::string& id) { return MenuBar_Choose(id); }

// The menu comes first, and a disabled item still consumes the chord: the window gets no key then.
// Otherwise the key is played as key state changes around one keyDown call.
KeyPressResult Backend::PressKeys(std::intptr_t window, const KeyChord& chord) {
  const std::string id = MenuBar_ItemWithKey(chord.key, chord.control, chord.shift, chord.alt);
  if (!id.empty()) return MenuBar_Choose(id) ? KeyPressResult::MenuItem : KeyPressResult::DisabledMenuItem;
  // Lowering the value makes "S" and "s" lead to the same key code; an unknown name gives
  // GDK_KEY_VoidSymbol and ends as Unknown before any state changes.
  const unsigned keyval = gdk_keyval_to_lower(gdk_keyval_from_name(chord.key.c_str()));
  const int code = keyval != GDK_KEY_VoidSymbol ? Gtk_VirtualKeyCode(keyval) : -1;
  if (code < 0) return KeyPressResult::Unknown;
  // The modifiers are held around the key, as a person's fingers hold them.
  std::vector<int> held;
  for (const auto& [on, modifier] :
       {std::pair{chord.control, GDK_KEY_Control_L}, std::pair{chord.shift, GDK_KEY_Shift_L},
        std::pair{chord.alt, GDK_KEY_Alt_L}}) {
    // A modifier that is off, or has no code, gives -1 and is left out of `held`, so the releases
    // below match the presses exactly.
    const int modifierCode = on ? Gtk_VirtualKeyCode(modifier) : -1;
    if (modifierCode >= 0) held.push_back(modifierCode);
  }
  for (const int heldCode : held) g_PlatformCalls.setKeyState(heldCode, true);
  g_PlatformCalls.setKeyState(code, true);
  // Any key that is no menu's goes to the window's view, as the GTK window sends it.
  const gunichar character = gdk_keyval_to_unicode(keyval);
  // Window 0 changes the key state only. A character above 0xFFFF does not fit one UTF-16 unit and
  // is passed as 0, leaving the key code to identify the key.
  if (window != 0 && g_PlatformCalls.keyDown != nullptr)
    g_PlatformCalls.keyDown(window, code, character <= 0xFFFF ? static_cast<char16_t>(character) : 0);
  // The key goes up before its modifiers, so it is never seen held without them.
  g_PlatformCalls.setKeyState(code, false);
  for (const int heldCode : held) g_PlatformCalls.setKeyState(heldCode, false);
  return KeyPressResult::Key;
}

void SetCloseRequestHandler(CloseRequestHandler handler) { g_closeRequest = handler; }
CloseRequestHandler WindowCloseRequestHandler() { return g_closeRequest; }

void SetFrameHandlers(ContentResizedHandler resized, ToolbarItemHandler pressed) {
  g_contentResized = resized;
  g_toolbarItemPressed = pressed;
}
ContentResizedHandler FrameContentResizedHandler() { return g_contentResized; }
ToolbarItemHandler FrameToolbarItemHandler() { return g_toolbarItemPressed; }

}  // namespace host::ui
