// The dialogs' common conventions (dialog_model.h): changes taken into the model, accept and
// cancel, the modal run of a model.
#include "dialogs/dialog_model.h"

#include <cwchar>

#include "platform/messages/message_tables.h"
#include "platform/text/text.h"

using host::ui::DialogField;
using host::ui::DialogFieldKind;
using host::ui::DialogForm;

// Drives every dialog model through one cycle: load the state, build a form from it, take changes
// back and build the form again. The model holds the truth and the form is replaced after each
// change, so anything not taken into the state is lost from the window. OK applies only what
// Validate accepts.
void DialogModel::FieldChanged(DialogForm& form, const std::string& fieldName) {
  if (const DialogField* field = Dialog_FindField(form, fieldName)) Take(*field);
  form = Form();
}

void DialogModel::TakeAll(const DialogForm& form) {
  for (const DialogField& field : form.fields) {
    // A button's "value" is a press, not state; labels and pictures are not edited.
    if (field.kind == DialogFieldKind::Text || field.kind == DialogFieldKind::Check ||
        field.kind == DialogFieldKind::List || field.kind == DialogFieldKind::Choice)
      Take(field);
  }
}

bool DialogModel::ButtonPressed(DialogForm& form, const std::string& buttonName) {
  if (buttonName == kDialogOk) {
    // Taken before Validate, so the check covers what the form holds now, including edits not yet
    // reported through FieldChanged.
    TakeAll(form);
    if (!Validate()) {
      form = Form();
      return false;
    }
    Apply();
    return true;
  }
  if (buttonName == kDialogCancel) {
    Cancel();
    return true;
  }
  const bool ends = Press(buttonName);
  if (!ends) form = Form();
  return ends;
}

void DialogModel::Closing(DialogForm& form) {
  // Form() builds a fresh form, so the response is saved first and put back afterwards.
  const int response = form.closeResponse;
  Cancel();
  form = Form();
  form.closeResponse = response;
}

int Dialog_RunModel(DialogModel& model) {
  model.Load();
  DialogForm form = model.Form();
  return Dialog_RunModal(form, model);
}

void Dialog_AddOkCancel(DialogForm& form) {
  form.buttons.push_back({kDialogCancel, "Cancel", kDialogCancelled, false});
  form.buttons.push_back({kDialogOk, "OK", kDialogAccepted, true});
}

DialogForm Dialog_NewForm(const char* name, const char* title, host::ui::DialogMode mode, int width) {
  DialogForm form;
  form.name = name;
  form.title = title;
  form.mode = mode;
  form.width = width;
  return form;
}

std::u16string Dialog_KeyText(const char* key, int units) {
  if (units < 1) return u"";
  // The buffer starts zeroed, so a lookup that writes nothing gives an empty text.
  std::u16string text(static_cast<std::size_t>(units), u'\0');
  Msg_LookupKey(key, text.data(), units);
  text.resize(std::char_traits<char16_t>::length(text.c_str()));
  return text;
}

long Dialog_FieldNumber(const std::string& text, std::size_t units) {
  std::u16string cut = Str_Utf8ToUtf16(text);
  // One unit is kept back, as for a terminator: with 8 units, "123456789" is read as 1234567.
  // Passing 0 turns the cut off.
  if (units > 0 && cut.size() >= units) cut.resize(units - 1);
  const std::wstring wide(cut.begin(), cut.end());
  return std::wcstol(wide.c_str(), nullptr, 10);
}

host::ui::DialogField Dialog_PickerList(const std::vector<std::string>& titles, int row) {
  DialogField list =
      host::ui::DialogField_Make("tableView", DialogFieldKind::List, "", std::to_string(row), titles);
  list.activatesDefault = true;
  return list;
}
