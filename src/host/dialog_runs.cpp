// Running the dialogs: modal runs, the headless answers and the shown non-modal dialogs
// (dialog_runs.h).
#include "host/dialog_runs.h"

#include <map>
#include <utility>

#include "host/ui.h"

namespace host::ui {
namespace {

// The shown non-modal dialogs (main task only).
std::map<std::string, ShownDialog>& Shown() {
  static std::map<std::string, ShownDialog> shown;
  return shown;
}

const DialogButton* DefaultButton(const DialogForm& form) {
  for (const DialogButton& button : form.buttons)
    if (button.isDefault) return &button;
  return form.buttons.empty() ? nullptr : &form.buttons.front();
}

const DialogButton* ButtonNamed(const DialogForm& form, const std::string& name) {
  for (const DialogButton& button : form.buttons)
    if (button.name == name) return &button;
  return nullptr;
}

}  // namespace

void RecordDialogRun(const DialogRecord& record) {
  if (!record.refusal.empty()) Headless_EchoLine(record.form.name + ": " + record.refusal);
  Headless_RecordDialog(record);
}

namespace {

// Presses `button` of `form`: true when the press ends the dialog, with the button's response.
// The press may lay the form out again, which frees its buttons: their name and response are
// copied first.
bool PressButton(DialogController& controller, DialogForm& form, const DialogButton& button, int* response) {
  const std::string name = button.name;
  *response = button.response;
  return controller.ButtonPressed(form, name);
}

}  // namespace

int Headless_RunDialog(DialogForm& form, DialogController& controller) {
  DialogRecord record;
  bool pressedOnce = false;
  for (;;) {
    DialogAnswer answer;
    if (!Headless_TakeDialogAnswer(&answer)) {
      // Nobody to answer: the default button as Return presses it, once; after a refused press
      // the user gives up and closes the dialog.
      const DialogButton* fallback = DefaultButton(form);
      int response = 0;
      if (!pressedOnce && fallback != nullptr && PressButton(controller, form, *fallback, &response)) {
        record.response = response;
        break;
      }
      controller.Closing(form);
      record.response = form.closeResponse;
      break;
    }
    record.answered = true;
    pressedOnce = true;
    std::string why;
    if (!ApplyDialogAnswerValues(form, controller, answer, &why)) {
      record.refusal = why;
      controller.Closing(form);
      record.response = form.closeResponse;
      break;
    }
    if (answer.button == "close" || form.closeRequested) {
      controller.Closing(form);
      record.response = form.closeResponse;
      break;
    }
    const DialogButton* button = ButtonNamed(form, answer.button);
    if (button == nullptr) {
      record.refusal = "the dialog " + form.name + " has no button " + answer.button;
      controller.Closing(form);
      record.response = form.closeResponse;
      break;
    }
    if (int response = 0; PressButton(controller, form, *button, &response)) {
      record.response = response;
      break;
    }
  }
  std::string path;
  if (Headless_TakeDialogScreenshot(form.name, &path)) {
    Headless_EchoLine(form.name + ": no screenshot without windows: " + path);
  }
  record.form = form;
  RecordDialogRun(record);
  return record.response;
}

bool Headless_AnswerShownDialog(const std::string& dialogName) {
  ShownDialog* shown = FindShownDialog(dialogName);
  DialogAnswer answer;
  if (shown == nullptr || !Headless_TakeDialogAnswer(&answer)) return false;
  DialogRecord record;
  record.answered = true;
  std::string why;
  bool close = false;
  if (!ApplyDialogAnswerValues(shown->form, *shown->controller, answer, &why)) {
    record.refusal = why;
  } else if (answer.button == "close" || shown->form.closeRequested) {
    close = true;
  } else if (const DialogButton* button = ButtonNamed(shown->form, answer.button)) {
    int response = 0;
    close = PressButton(*shown->controller, shown->form, *button, &response);
    record.response = response;
  } else if (!shown->form.buttons.empty()) {
    record.refusal = "the dialog " + dialogName + " has no button " + answer.button;
  }
  record.form = shown->form;
  RecordDialogRun(record);
  if (close) CloseNonModalDialog(dialogName);
  return true;
}

void ShowNonModalDialog(const DialogForm& form, std::shared_ptr<DialogController> controller) {
  auto found = Shown().find(form.name);
  if (found == Shown().end()) {
    Shown()[form.name] = ShownDialog{form, std::move(controller)};
  }
  CurrentBackend().DialogShown(form.name);
}

ShownDialog* FindShownDialog(const std::string& dialogName) {
  auto found = Shown().find(dialogName);
  return found == Shown().end() ? nullptr : &found->second;
}

void CloseNonModalDialog(const std::string& dialogName) {
  // A copy: the caller's name may live in the window the backend destroys.
  const std::string name = dialogName;
  auto found = Shown().find(name);
  if (found == Shown().end()) return;
  // Taken out first: a controller that shows the dialog again while closing gets a new one.
  ShownDialog closing = std::move(found->second);
  Shown().erase(found);
  CurrentBackend().DialogClosed(name);
  closing.controller->Closing(closing.form);
}

void RefreshNonModalDialog(const std::string& dialogName) {
  if (FindShownDialog(dialogName) != nullptr) CurrentBackend().DialogChanged(dialogName);
}

int RunModalDialog(DialogForm& form, DialogController& controller) {
  return CurrentBackend().RunDialog(form, controller);
}

void Dialogs_ResetForTests() {
  Headless_ResetDialogAnswers();
  Shown().clear();
}

}  // namespace host::ui
