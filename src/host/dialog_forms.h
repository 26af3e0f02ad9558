// The dialogs as the host shows them: a form of named controls (labels, text fields, check boxes,
// lists, choices, buttons, a picture) that a dialog's model fills and reads, the controller the
// host tells of the user's changes and button presses, and the scripted user's answers to the
// coming dialogs. The headless backend answers a dialog from the queue of answers; the GTK backend
// (host/gtk/gtk_dialogs.h) builds real widgets from the form and, when an answer is queued, fills
// them with it and presses its button.
//
// Threads: main task only, except the answer queue, which is guarded and may be filled from any
// thread.
//
// Global records (dialog_forms.cpp): the queue of scripted dialog answers, the queued screenshots
// of dialogs and a log of the dialogs run since the last reset; `Headless_ResetDialogAnswers`
// empties them. Running a dialog and the shown non-modal dialogs: host/dialog_runs.h.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace host::draw {
class Context;
}

namespace host::ui {

// What kind of control a field is.
enum class DialogFieldKind {
  Label,    // text shown, not editable (`value` is the text; `label` unused)
  Text,     // a one-line text field: `label` before it, `value` its text
  Check,    // a check box titled `label`; `value` "1" ticked or "0"
  List,     // a list of `rows`, one selectable; `value` the selected row's index ("-1": none)
  Choice,   // a pop-up of `rows`; `value` the chosen row's index
  Button,   // a push button titled `label` that does not end the dialog: pressing it is a change
  Image,    // a picture that may be clicked (a change, as a Button's press): `value` the image
            // file's path (a missing file shows nothing)
  Drawing,  // a view of `widthPx` by `heightPx` pixels drawn by the controller
            // (`DialogController::DrawField`); a click is a change whose `value` is the point
            // "X,Y" in the view's pixels from its top left corner
  Stepper,  // up and down arrows beside the text field before it: `value` a whole number within
            // `lowest`..`highest`, which each arrow moves by one (kept within them); a step is
            // a change
};

// One control. Names are the dialog's outlet names ("fromM", "mono"); the scripted user uses them.
struct DialogField {
  std::string name;
  DialogFieldKind kind = DialogFieldKind::Label;
  std::string label;              // UTF-8
  std::string value;              // UTF-8; see the kinds
  std::vector<std::string> rows;  // List and Choice: the rows' texts
  bool enabled = true;
  bool shown = true;
  std::string tab;                // the tab page it sits on; empty: no tabs (all fields of a form agree)
  int widthChars = 0;             // Text: the field's width in characters (0: the toolkit's)
  bool activatesDefault = false;  // List: a double click presses the default button
  int widthPx = 0, heightPx = 0;  // Drawing: the view's size
  int lowest = 0, highest = 0;    // Stepper: its range
  // Text: the selected characters (Unicode characters of `value`, from 0), or the caret alone
  // with a length of 0; a start of -1 is the caret after the last character. The host sets them
  // before it tells the controller of any change; a controller that sets them with a new value
  // places the caret so.
  int selectionStart = -1, selectionLength = 0;
};

// A field made from its usual parts (the rest as the record's defaults).
inline DialogField DialogField_Make(std::string name, DialogFieldKind kind, std::string label,
                                    std::string value, std::vector<std::string> rows = {}) {
  DialogField field;
  field.name = std::move(name);
  field.kind = kind;
  field.label = std::move(label);
  field.value = std::move(value);
  field.rows = std::move(rows);
  return field;
}

// A button of the dialog's action area, left to right. Pressing it asks the controller; the
// dialog ends with `response` when the controller agrees.
struct DialogButton {
  std::string name;   // "ok", "cancel", or the dialog's own verb; the scripted user's word
  std::string title;  // UTF-8
  int response = 0;
  bool isDefault = false;  // pressed by Return
};

// How the dialog is shown (Part of the openers' conventions): a sheet on the main window (a modal
// dialog transient for it), an application-modal window, or an ordinary window.
enum class DialogMode { Sheet, Modal, NonModal };

// The whole dialog. `name` is its nib name ("RipOptionsDialog"), the name that screenshots and
// dumps use.
struct DialogForm {
  std::string name;
  std::string title;  // UTF-8
  DialogMode mode = DialogMode::Modal;
  std::vector<DialogField> fields;
  std::vector<DialogButton> buttons;
  int closeResponse = 0;  // the response when the window is closed without a button
  int width = 0;          // the content's width in pixels (0: as the controls need)
  // Set by the controller during a change (a picture clicked): the window closes as by its close
  // box (`Closing`, then `closeResponse`) as soon as the change returns.
  bool closeRequested = false;

  DialogField* Find(const std::string& fieldName);
  const DialogField* Find(const std::string& fieldName) const;
};

// The dialog's logic, told of what the user does. All calls on the main task, while the dialog
// is shown. The controller may change `form` (values, rows, enabled and shown states, labels);
// the host shows the changes when the call returns. Fields and buttons are never added or removed.
class DialogController {
 public:
  virtual ~DialogController() = default;
  // The field `fieldName` was changed by the user (a Button field: pressed); `form` holds the new
  // value.
  virtual void FieldChanged(DialogForm& form, const std::string& fieldName) { (void)form, (void)fieldName; }
  // The button `buttonName` was pressed; true ends the dialog with that button's response, false
  // keeps it open (invalid input, reported by the controller).
  virtual bool ButtonPressed(DialogForm& form, const std::string& buttonName) = 0;
  // The window is closing without a button (its close box, Escape): the dialog ends with
  // `form.closeResponse`, which the controller may set here.
  virtual void Closing(DialogForm& form) { (void)form; }
  // Draws the Drawing field `fieldName` into `context` (view pixels, y down, `width` by `height`).
  virtual void DrawField(const DialogForm& form, const std::string& fieldName, host::draw::Context& context,
                         int width, int height) {
    (void)form, (void)fieldName, (void)context, (void)width, (void)height;
  }
};

// Normalises `text` into the value of `field` as the user would set it: Check takes on, off,
// true, false, yes, no, 1, 0; List and Choice take a row index or a row's exact text; Text takes
// any text; Button and Image any value (a press; the value is left as it was); Drawing a point "X,Y"
// inside the view (a click there); Stepper a whole number within its range (the arrows stepped
// there). False, with the reason in
// `why`, when the value does not fit (unknown row, a disabled or hidden control, a check word not
// understood).
bool DialogField_ValueFromText(const DialogField& field, const std::string& text, std::string* value,
                               std::string* why);

// ---- The scripted user's answers ---------------------------------------------------------------

// The answer to a coming dialog: fields to set, in order, then the button to press ("close":
// closing the window without a button).
struct DialogAnswer {
  std::vector<std::pair<std::string, std::string>> values;
  std::string button = "ok";
};
// Reads "FIELD=VALUE ... BUTTON" (a VALUE may be quoted with double quotes to hold spaces); false
// for an empty line, a word without "=" before the last, or a last word with "=".
bool ParseDialogAnswer(const std::string& text, DialogAnswer* answer);
// Queues the answer to the next dialog shown.
void Headless_QueueDialogAnswer(const DialogAnswer& answer);
std::size_t Headless_QueuedDialogAnswers();
// Takes the first queued answer; false when none is queued.
bool Headless_TakeDialogAnswer(DialogAnswer* answer);
// Sets the answer's values in the form one by one, telling the controller of each change; false,
// with the reason in `why`, at the first value that does not fit (the later ones are not set).
// A change after which the controller asked to close sets no more values.
bool ApplyDialogAnswerValues(DialogForm& form, DialogController& controller, const DialogAnswer& answer,
                             std::string* why);
// Asks for a screenshot of the dialog `dialogName` (PNG at `path`) the next time it shows, taken
// once the scripted answer has filled it and before its button is pressed. The GTK backend takes
// it; the headless backend has no picture and notes that it was not taken.
void Headless_QueueDialogScreenshot(const std::string& dialogName, const std::string& path);
// Takes the queued screenshot path for the dialog; false when none is queued.
bool Headless_TakeDialogScreenshot(const std::string& dialogName, std::string* path);

// One dialog run or shown since the last reset, as it ended (modal) or as it is (non-modal).
struct DialogRecord {
  DialogForm form;
  int response = 0;       // modal: the response it ended with
  bool answered = false;  // a scripted answer was taken for it
  std::string refusal;    // why the scripted answer did not fit; empty when it did
};
std::vector<DialogRecord> Headless_Dialogs();
// Adds a record (the backends' runners do).
void Headless_RecordDialog(const DialogRecord& record);
// The number of scripted answers that did not fit their dialog since the last reset, and the last
// reason; the scripted user fails the action that showed the dialog.
std::size_t Headless_DialogRefusals(std::string* last);

// A dialog's state as text: its name and title, then one line per shown field
// "name: value" (a List or Choice: the row's text; a disabled field marked " (disabled)").
std::string DialogForm_Dump(const DialogForm& form);

// Empties the answer and screenshot queues and the records (`Dialogs_ResetForTests` runs it).
void Headless_ResetDialogAnswers();

}  // namespace host::ui
