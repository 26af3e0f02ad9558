// The open and save panels: what the engine asks of the platform's file choosers, and the
// scripted user's answers to them.
//
// A save panel runs modally: it offers formats (each an extension and a pop-up title), may show a
// "Format:" pop-up with the owner's option buttons above it (an accessory view), and gives back
// the chosen path and the pop-up's index. While it is up the owner answers the pop-up and the
// buttons through a `FilePanelClient`. An open panel is shown without blocking and hands its
// result to a completion handler.
//
// Backends (host/ui.h `Backend`): the headless one answers each panel from a queue of scripted
// answers (`Headless_QueuePanelAnswer`, `Headless_QueuePanelOption`) and cancels it when none is
// queued; the GTK one shows a GtkFileChooserDialog (gtk/gtk_file_panels.cpp), unless the scripted
// user answered beforehand.
//
// Global records (file_panels_headless.cpp): the queued answers and options and the panels shown,
// guarded; `UI_ResetForTests` empties them. Panels run on the main task only.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace host::ui {

// One format a panel offers: its extension without the dot ("mid") and its pop-up title (UTF-8).
struct PanelFormat {
  std::string extension;
  std::string title;
};

// One option button of a save panel's accessory view: a check box, or one of a group of choices
// (radio buttons: the one turned on turns the others of its group off).
enum class PanelOptionKind { kCheckBox, kChoice };
struct PanelOption {
  std::string name;   // the button's outlet name ("optimizeForPlayback")
  std::string label;  // its title (UTF-8)
  PanelOptionKind kind = PanelOptionKind::kCheckBox;
  std::string group;  // the choices' group; empty for a check box
  bool on = false;
  bool enabled = true;
};

// The owner of a save panel's accessory view, asked while the panel is up.
class FilePanelClient {
 public:
  virtual ~FilePanelClient() = default;
  // The "Format:" pop-up chose the format at `index`.
  virtual void SelectFormat(int index) = 0;
  // The user clicked the button `name` and it now shows `on` (a check box flipped, a choice
  // turned on).
  virtual void PressOption(const std::string& name, bool on) = 0;
  // The buttons as they are now, in the view's order.
  virtual std::vector<PanelOption> Options() const = 0;
  // The name field as the owner set it (UTF-8; empty: left as it is).
  virtual std::string NameField() const = 0;
  // The extensions the panel allows now (empty: any).
  virtual std::vector<std::string> AllowedExtensions() const = 0;
};

struct FilePanelRequest {
  bool open = false;   // an open panel (several files, existing ones); else a save panel
  std::string folder;  // starting folder (the file system's bytes); empty: the backend's choice
  std::vector<PanelFormat> formats;
  bool formatPopup = false;           // a save panel with the "Format:" pop-up and the option buttons
  std::string optionView;             // the option buttons' interface file ("TLSaveAsView"); empty: none
  FilePanelClient* client = nullptr;  // the save panel's owner; null for the open panel
};

struct FilePanelResult {
  bool ok = false;                 // false: cancelled
  std::vector<std::string> paths;  // absolute paths in the file system's bytes (not always
                                   // UTF-8), in the panel's order
  int formatIndex = 0;             // the pop-up's selected item
};

// Runs a save panel modally through the installed backend. Main task only.
FilePanelResult RunSavePanel(const FilePanelRequest& request);
// Shows an open panel through the installed backend; `done` runs once, on the main task, with
// the result (the headless backend runs it before returning).
void ShowOpenPanel(const FilePanelRequest& request, std::function<void(const FilePanelResult&)> done);

// ---- Scripted answers (the headless backend, and the GTK one when an answer is queued) --------

// Queues the answer to the next panel: choose `path` (UTF-8; relative to the current folder; an
// empty path cancels) and, when `format` is not empty, the pop-up's format of that extension
// first. Without `format` the pop-up takes the format of the path's extension when it offers
// one, else its first. A save panel hands the path over as given (its owner mends a missing
// extension); an open panel does not choose a file of a type it does not offer.
void Headless_QueuePanelAnswer(const std::string& path, const std::string& format);
// Queues the click of an option button for the next save panel: a check box is set to `on`, a
// choice is turned on (`on` false is refused). A button the panel does not show, or shows
// disabled, is not clicked: the echo stream (`Headless_EchoAlerts`) says so.
void Headless_QueuePanelOption(const std::string& name, bool on);
// Number of panel answers still queued.
std::size_t Headless_QueuedPanelAnswers();
// Answers `request` from the queue (see above); a cancel when none is queued.
FilePanelResult Headless_AnswerPanel(const FilePanelRequest& request);

// One panel as the scripted user saw it when answering.
struct PanelRecord {
  bool open = false;
  std::string folder;
  std::vector<PanelFormat> formats;
  bool formatPopup = false;
  std::string nameField;                     // after the pop-up's first selection
  std::vector<PanelOption> optionsShown;     // the buttons before the user's clicks
  std::vector<PanelOption> optionsAnswered;  // the buttons after them
  FilePanelResult result;
};
// The panels answered since the last reset, oldest first.
std::vector<PanelRecord> Headless_Panels();
// Empties the queues and the records (`UI_ResetForTests` calls it).
void Headless_ResetPanels();

}  // namespace host::ui
