// The host's user interface: what the engine needs of a windowing system, behind one small
// interface with exchangeable backends.
//
// Backends:
//   - headless (the default, used by tests and `--headless`): nothing is drawn; every alert is
//     recorded and answered from a queue of scripted answers, or by its default button when no
//     answer is queued;
//   - a real windowing backend (GTK) is installed with `SetBackend` by the program at start-up.
//
// Threads: alerts run on the main task only (callers make sure of it); the headless records and
// the answer queue are guarded and may be read and filled from any thread.
//
// Global records (ui_headless.cpp): the installed backend, the recorded alerts and the answer
// queue; `UI_ResetForTests` empties them and puts the headless backend back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "host/dialog_forms.h"
#include "host/file_panels.h"
#include "host/print.h"

namespace host::ui {

// The look of an alert: its icon and how strongly it asks for attention.
enum class AlertKind { Informational, Critical, Warning };

// A modal alert as the engine asks for it.
struct Alert {
  std::u16string message;          // the headline
  std::u16string informativeText;  // smaller explanatory text below it; may be empty
  std::u16string title;            // the alert window's title; may be empty
  AlertKind kind = AlertKind::Informational;
  std::vector<std::u16string> buttons;  // left to right in reading order; [0] is the default
  // The button that closing the alert without pressing one (its close box, Escape) counts as.
  int closeAnswer = 0;
};

// An area of a window's content view, y downwards, pixels; `whole` for all of it.
struct ViewArea {
  bool whole = true;
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

// What a window's title bar offers: the Window menu's miniaturise and zoom, and the View menu's
// full screen (entered when the window is not full screen, else left).
// PresentationOn and PresentationOff: full screen with a blank pointer, and back.
enum class WindowCommand { Miniaturize, Zoom, FullScreen, PresentationOn, PresentationOff };
// The frame of a window that lays out parts of its content view itself (the main window): named
// areas (its child windows' parts and its scrollers, named after their outlets), each with its
// rectangle in the content view (y downwards, pixels) and whether it is shown, and its toolbars'
// items. The GTK backend places the interface file's widgets of those names there.
struct FrameArea {
  std::string name;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool shown = false;
};
struct FrameToolbarItem {
  std::string identifier;
  bool shown = true;  // in the toolbar's default set
  bool enabled = false;
  std::string label;  // a label set by the program (UTF-8); empty: the interface file's
};
struct FrameToolbar {
  std::string name;  // the area it sits in ("toolbar" for the window's own)
  std::vector<FrameToolbarItem> items;
};
struct FrameLayout {
  std::vector<FrameArea> areas;
  std::vector<FrameToolbar> toolbars;
};

// Who is told that the content view of a framed window was resized by the desktop (pixels), and
// that a toolbar item was pressed; installed by the shell (null: nobody).
using ContentResizedHandler = void (*)(std::intptr_t window, int width, int height);
using ToolbarItemHandler = void (*)(std::intptr_t window, const std::string& toolbar,
                                    const std::string& identifier);
void SetFrameHandlers(ContentResizedHandler resized, ToolbarItemHandler pressed);
// Who answers whether a window may close when the user asks to close it (its close box): false
// keeps it open. Installed by the shell (null: every window may close).
using CloseRequestHandler = bool (*)(std::intptr_t window);
void SetCloseRequestHandler(CloseRequestHandler handler);
CloseRequestHandler WindowCloseRequestHandler();
// The installed handlers (null when none).
ContentResizedHandler FrameContentResizedHandler();
ToolbarItemHandler FrameToolbarItemHandler();

// A pop-up menu as a window shows it: its items in order, titles in UTF-8.
struct PopUpMenuItem {
  std::string title;
  bool separator = false;
  bool enabled = true;
  bool checked = false;
};
struct PopUpMenu {
  std::vector<PopUpMenuItem> items;
};
// Who is told which item of the shown pop-up menu the user chose (its index); installed by the
// shell (null: nobody). A pop-up closed without a choice tells nobody.
using PopUpChoiceHandler = void (*)(int index);
void SetPopUpChoiceHandler(PopUpChoiceHandler handler);
PopUpChoiceHandler PopUpMenuChoiceHandler();

// A key with its modifiers, as a person presses it: a GDK key name ("o", "comma", "F11").
struct KeyChord {
  std::string key;
  bool control = false;
  bool shift = false;
  bool alt = false;
};
// Reads "ctrl+shift+s", "F11", "alt+comma" (modifiers "ctrl", "shift", "alt", in any order and
// case, joined by "+"); false for an empty key or an unknown modifier.
bool ParseKeyChord(const std::string& text, KeyChord* chord);
// What a key press did.
enum class KeyPressResult {
  MenuItem,          // ran the menu item whose key equivalent it is
  DisabledMenuItem,  // it is a menu item's key equivalent, and the item is disabled now
  Key,               // reached the window as a key (down, then up)
  Unknown,           // a key the program does not know
};

// What a backend does. Each operation is called on the main task.
class Backend {
 public:
  virtual ~Backend() = default;
  // Shows the alert modally and returns when it is closed: the index into `alert.buttons` of
  // the button that closed it (`alert.closeAnswer` when it was closed without a button).
  virtual int RunAlert(const Alert& alert) = 0;
  // Makes this program the one in front of the desktop. The headless program is always in
  // front.
  virtual void ActivateApplication() {}
  // Brings the windows of another program's process `pid` in front of the desktop. False when
  // the window system cannot (none of its windows is known).
  virtual bool ActivateProcess(int pid) {
    (void)pid;
    return false;
  }

  // The window layer's records (platform/windows/window_table.h) changed: a window was made, is gone,
  // or its frame, title, visibility, order or scrollers changed. The backend shows the change.
  virtual void WindowCreated(std::intptr_t window) { (void)window; }
  virtual void WindowDestroyed(std::intptr_t window) { (void)window; }
  virtual void WindowChanged(std::intptr_t window) { (void)window; }
  // Marks an area of the window's content view for redrawing (view coordinates, y downwards);
  // `whole` marks all of it.
  virtual void InvalidateView(std::intptr_t window, const ViewArea& area) { (void)window, (void)area; }
  // Makes the pointer shape `cursor` current (a cursor of platform/input/cursors.h; -1 the arrow).
  virtual void SetPointerShape(int cursor) { (void)cursor; }
  // Miniaturises the window, or zooms it (between its own frame and the screen's). The headless
  // backend records the command.
  virtual void PerformWindowCommand(std::intptr_t window, WindowCommand command) {
    (void)window, (void)command;
  }
  // The window's frame was laid out again (see `FrameLayout`).
  virtual void FrameLaidOut(std::intptr_t window, const FrameLayout& layout) { (void)window, (void)layout; }
  // A scroller area of the window's frame (named after its outlet) shows `value` (0..1) with its
  // knob taking `knob` of its slot (0..1).
  virtual void FrameScrollerChanged(std::intptr_t window, const std::string& name, double value,
                                    double knob) {
    (void)window, (void)name, (void)value, (void)knob;
  }
  // Writes what the window shows as a PNG image; false when it cannot. The headless backend
  // draws the window's content through the drawing layer into an image of its content size.
  virtual bool SaveWindowImage(std::intptr_t window, const std::string& path);
  // The same for an area of the window's content view (view coordinates, y downwards; `whole`
  // for all of it), the image the area's size.
  virtual bool SaveWindowAreaImage(std::intptr_t window, const ViewArea& area, const std::string& path);
  // The main menu (host/menu_bar.h) was installed anew: the backend shows its items.
  virtual void MenuBarChanged() {}
  // Chooses the main menu's item `id` as a person does: validated first, run only when enabled.
  // False when there is no such item or it is disabled. The headless backend uses the menu
  // bar's records (`MenuBar_Choose`); a windowed one its menu widgets.
  virtual bool ChooseMenuItem(const std::string& id);
  // Presses the key (down, then up) in the window: a menu key equivalent runs its item when the
  // item is enabled; any other key reaches the window's key state.
  virtual KeyPressResult PressKeys(std::intptr_t window, const KeyChord& chord);
  // Pops the menu up over the window's content at (x, y) (view coordinates, y downwards). The
  // choice reaches the pop-up choice handler; the headless backend shows nothing.
  virtual void PopUpMenu(std::intptr_t window, const PopUpMenu& menu, int x, int y) {
    (void)window, (void)menu, (void)x, (void)y;
  }
  // Closes the pop-up menu shown, if any, without a choice.
  virtual void ClosePopUpMenu() {}
  // Runs a save panel modally; shows an open panel and runs `done` with its result
  // (host/file_panels.h). The headless backend answers both from the scripted answers.
  virtual FilePanelResult RunSavePanel(const FilePanelRequest& request) {
    return Headless_AnswerPanel(request);
  }
  virtual void ShowOpenPanel(const FilePanelRequest& request,
                             std::function<void(const FilePanelResult&)> done) {
    done(Headless_AnswerPanel(request));
  }
  // Runs the print panel and prints (host/print.h). The headless backend answers from the
  // scripted print answers; a windowed one does so too when one is queued, else shows its dialog.
  virtual print::Outcome RunPrint(const print::Request& request) { return print::Headless_RunPrint(request); }
  // Runs a modal dialog or a sheet (a modal dialog transient for the main window) and returns its
  // response (host/dialog_forms.h). The headless backend answers it from the scripted answers.
  virtual int RunDialog(DialogForm& form, DialogController& controller);
  // The non-modal dialog `name` (its form and controller in `FindShownDialog`) was shown, or shown
  // again; the backend shows it (brought to the front) and applies a queued answer. Headless: the
  // answer only.
  virtual void DialogShown(const std::string& name);
  // The shown non-modal dialog's form was changed by its controller or the engine.
  virtual void DialogChanged(const std::string& name) { (void)name; }
  // The non-modal dialog was closed by the program.
  virtual void DialogClosed(const std::string& name) { (void)name; }
  // Writes a PNG image of the shown non-modal dialog; false when it is not shown or has no
  // picture (headless).
  virtual bool SaveDialogImage(const std::string& name, const std::string& path) {
    (void)name, (void)path;
    return false;
  }
};

// Installs a backend; null puts the headless backend back.
void SetBackend(std::unique_ptr<Backend> backend);

// Shows the alert through the installed backend; the index of the chosen button (always within
// `alert.buttons`, 0 when the alert has no buttons). Main task only.
int RunAlert(const Alert& alert);

// Whether the headless backend is installed (no backend was set, or null was). Any thread.
bool IsHeadless();

// Makes this program the one in front (before a question the user must see). Main task only.
void ActivateApplication();

// Brings the windows of another program's process in front through the installed backend;
// false when it could not. Main task only.
bool ActivateProcess(int pid);

// The installed backend, for the window layer's notices. Main task only.
Backend& CurrentBackend();

// Has the installed backend perform a window command on the window. Main task only.
void PerformWindowCommand(std::intptr_t window, WindowCommand command);

// Files dropped on a window, as a desktop's drag hands them over: a "text/uri-list" (one
// address a line, "#" lines are comments). Local file addresses become paths and go to the
// drop model (platform/system/system_services.h `FileDrop_OpenFiles`); other addresses count as
// addresses. True when the drop was taken.
bool DropUriList(const std::string& uriList);
// The same drop for local paths (UTF-8; relative paths are taken from the current folder).
bool DropFiles(const std::vector<std::string>& paths);

// ---- Headless backend ------------------------------------------------------------------------

// One alert shown by the headless backend and the button index it was answered with.
struct AlertRecord {
  Alert alert;
  int answer = 0;
};

// Queues the answer to a coming alert: the button at `buttonIndex` (an index outside the
// alert's buttons answers with the default button).
void Headless_QueueAnswer(int buttonIndex);
// Queues the answer given by a button's title (a title the alert lacks answers with the
// default button).
void Headless_QueueAnswerByTitle(const std::u16string& buttonTitle);
// Queues closing a coming alert without pressing a button (as its close box or Escape do): it
// answers with the alert's `closeAnswer`.
void Headless_QueueClose();
// Number of answers still queued.
std::size_t Headless_QueuedAnswers();
// Takes the first queued answer and gives the index of the button of `alert` it names in
// `choice`; false (`choice` untouched) when none is queued. The headless backend answers every
// alert so; the windowed backend answers so the alerts the scripted user answered beforehand.
bool Headless_TakeAnswer(const Alert& alert, int* choice);
// Every alert shown by the headless backend since the last reset, oldest first.
std::vector<AlertRecord> Headless_Alerts();
// Also writes every alert the headless backend shows to `stream` as one line of UTF-8 text:
// "<title>: <message> <informative text>", line ends turned into spaces, the title and its ": "
// left out when the title is empty. Null stops it (the default).
void Headless_EchoAlerts(std::FILE* stream);
// Writes one line (UTF-8, without its line end) to the echo stream, when one is set.
void Headless_EchoLine(const std::string& line);
// While a script plays the user (`on`), a question (an alert of two buttons or more) that no
// queued answer meets is not shown, since no one is there to answer it: it is recorded and echoed
// as the headless backend does, answered as its close box would, and counted; a notice of one
// button is recorded, echoed and taken as read, on every backend. Off (the default) shows every
// alert as the backend does.
void Script_RequireAnswers(bool on);
// The questions left without an answer since `Script_RequireAnswers(true)`; `lastLine`, when
// not null, receives what the last one was ("a message box had no answer line: " and the alert's
// echo line, or "a dialog had no dialog line: " and the dialog's name).
std::size_t Script_UnansweredQuestions(std::string* lastLine);
// From now on a hand outside works the windows (the script waits for it): a modal dialog that no
// `dialog` line answers, and a question that no queued answer meets, wait for the hand. Cleared
// by `Script_RequireAnswers`.
void Script_HandAtWork();
// A modal dialog shown in windows while a script plays the user, with no `dialog` line queued for
// it and no hand at work: counted as an unanswered question, and true, for the dialog is to be
// closed rather than left waiting for no one. False when a person may answer it.
bool Script_TakeUnscriptedDialog(const std::string& dialogName);
// The line `Headless_EchoAlerts` writes for an alert, without its line end.
std::string Headless_AlertLine(const Alert& alert);

// One view invalidation the headless backend received.
struct InvalidationRecord {
  std::intptr_t window = 0;
  ViewArea area;
};
// The invalidations since the last reset (the last 1024 at most), oldest first.
std::vector<InvalidationRecord> Headless_Invalidations();
// The pointer shape set last (-1 the arrow, the start).
int Headless_PointerShape();

// One window command the headless backend received.
struct WindowCommandRecord {
  std::intptr_t window = 0;
  WindowCommand command = WindowCommand::Miniaturize;
};
// The window commands since the last reset, oldest first.
std::vector<WindowCommandRecord> Headless_WindowCommands();
// The processes the headless backend was asked to bring in front since the last reset, oldest
// first (headless, every such request succeeds).
std::vector<int> Headless_ActivatedProcesses();

// Empties the headless records and answer queue, stops the echo, takes the main menu away
// (host/menu_bar.h) and installs the headless backend.
void UI_ResetForTests();

}  // namespace host::ui
