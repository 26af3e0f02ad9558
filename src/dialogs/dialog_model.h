// The dialogs' common shape: each dialog is a plain model (its state, loaded from the engine when
// the window loads, validated and applied when it is accepted) that fills a form of named controls
// (platform/windows/dialog_windows.h) and hears the user's changes through it; and the openers'
// conventions: sheets and modal dialogs run modally and a new model is made at each opening, kept
// in the dialog's slot until the next one; non-modal windows keep theirs while shown.
//
// Global records: none here; each dialog's slot lives with its opener. Main task only.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/windows/dialog_windows.h"

// The buttons' names every dialog uses; a dialog may add its own verbs.
inline constexpr const char* kDialogOk = "ok";
inline constexpr const char* kDialogCancel = "cancel";
// The responses the openers read: accepted 1, cancelled 0.
inline constexpr int kDialogAccepted = 1;
inline constexpr int kDialogCancelled = 0;

class DialogModel : public host::ui::DialogController {
 public:
  // Copies the engine's values into the state (the window loads).
  virtual void Load() = 0;
  // The controls showing the state: name, title, mode, fields and buttons. Called after `Load`
  // and again after each change, so that the window follows the state.
  virtual host::ui::DialogForm Form() const = 0;
  // Takes the new value of one field into the state (the field's action: a selection, a click,
  // an edit). The default takes nothing.
  virtual void Take(const host::ui::DialogField& field) { (void)field; }
  // Checks the state before it is applied; reports a refusal to the user (a message box) and
  // gives false, the dialog then staying open. The default accepts.
  virtual bool Validate() { return true; }
  // Writes the state back through engine operations (the accept action).
  virtual void Apply() = 0;
  // The cancel action; writes nothing unless the dialog's Part says so. The default does nothing.
  virtual void Cancel() {}
  // A button other than "ok" and "cancel" (the dialog's own verb): true ends the dialog. The
  // default ends it without applying.
  virtual bool Press(const std::string& button) {
    (void)button;
    return true;
  }

  // host::ui::DialogController: a field's change is taken and the form shown anew; "ok" takes
  // every field, validates and applies; "cancel" cancels; closing the window cancels.
  void FieldChanged(host::ui::DialogForm& form, const std::string& fieldName) override;
  bool ButtonPressed(host::ui::DialogForm& form, const std::string& buttonName) override;
  void Closing(host::ui::DialogForm& form) override;

  // Takes every changeable field of the form into the state, in order.
  void TakeAll(const host::ui::DialogForm& form);
};

// Loads the model and runs its form modally; the response (kDialogAccepted, kDialogCancelled or
// the dialog's own).
int Dialog_RunModel(DialogModel& model);

// Makes a new model in the dialog's slot, releasing the previous one (the slot is never cleared
// when the dialog ends).
template <class Model>
Model& Dialog_NewInSlot(std::unique_ptr<Model>& slot) {
  slot = std::make_unique<Model>();
  return *slot;
}

// A new form with its nib name, title (UTF-8), mode and content width in pixels (0: as the
// controls need).
host::ui::DialogForm Dialog_NewForm(const char* name, const char* title, host::ui::DialogMode mode,
                                    int width);

// The text of a message key as a label takes it: looked up into a buffer of `units` units (cut
// there, as the dialogs' buffers of 256 or 1024 units do).
std::u16string Dialog_KeyText(const char* key, int units);

// A picker's one-column list "tableView" of `titles` with row `row` selected; a double click
// presses the default button.
host::ui::DialogField Dialog_PickerList(const std::vector<std::string>& titles, int row);

// The OK and Cancel buttons with the standard titles, OK the default (responses 1 and 0).
void Dialog_AddOkCancel(host::ui::DialogForm& form);

// A number field's text read as the sheets read it: at most `units` - 1 units of it (the rest cut),
// then the decimal number it starts with (leading blanks skipped, an optional sign); 0 for an
// empty text or one without digits.
long Dialog_FieldNumber(const std::string& text, std::size_t units);
