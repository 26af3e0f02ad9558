// Running the dialogs of host/dialog_forms.h: modal runs through the installed backend, the
// headless way of answering a dialog from the scripted answers, and the register of the shown
// non-modal dialogs (their forms and controllers live here while they are shown).
//
// Global records (dialog_runs.cpp): the shown non-modal dialogs; `Dialogs_ResetForTests` forgets
// them and empties the answers and records (run by `UI_ResetForTests`). Main task only.
#pragma once

#include <memory>
#include <string>

#include "host/dialog_forms.h"

namespace host::ui {

// ---- Running a dialog ----------------------------------------------------------------------------

// Runs the dialog the headless way: the next queued answer's values are set, then its button is
// pressed; a refused press (invalid input) takes the next answer; with no answer left, a modal
// dialog is ended with its default button's press (no answer queued at all) or cancelled (the
// answers ran out on invalid input). The response it ended with.
int Headless_RunDialog(DialogForm& form, DialogController& controller);

// Applies the next queued answer to the shown non-modal dialog the headless way (values, then the
// button; a press the controller agrees to closes it). False when it is not shown or no answer is
// queued.
bool Headless_AnswerShownDialog(const std::string& dialogName);

// The non-modal dialogs shown, by name: the form and controller live here until the dialog closes.
struct ShownDialog {
  DialogForm form;
  std::shared_ptr<DialogController> controller;
};
// Shows a non-modal dialog through the installed backend; one of the same name already shown is
// brought to the front and keeps its form and controller. A queued answer is applied at once.
void ShowNonModalDialog(const DialogForm& form, std::shared_ptr<DialogController> controller);
// The shown non-modal dialog of that name; null when none.
ShownDialog* FindShownDialog(const std::string& dialogName);
// Closes the non-modal dialog (its controller is told `Closing`); nothing when none is shown.
void CloseNonModalDialog(const std::string& dialogName);
// Shows the shown dialog's form again after its controller or the engine changed it.
void RefreshNonModalDialog(const std::string& dialogName);
// Runs a modal dialog (or sheet) through the installed backend; the response.
int RunModalDialog(DialogForm& form, DialogController& controller);

// Empties the records and queues and forgets the shown dialogs.
void Dialogs_ResetForTests();
// Records a run (the runners do), echoing why a scripted answer did not fit.
void RecordDialogRun(const DialogRecord& record);

}  // namespace host::ui
