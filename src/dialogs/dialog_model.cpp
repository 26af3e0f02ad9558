// The dialogs' common conventions (dialog_model.h): changes taken into the model, accept and
// cancel, the modal run of a model.
#include "dialogs/dialog_model.h"

#include "platform/message_tables.h"

using host::ui::DialogField;
using host::ui::DialogFieldKind;
using host::ui::DialogForm;

void DialogModel::FieldChanged(DialogForm& form, const std::string& fieldName) {
  if (const DialogField* field = form.Find(fieldName)) Take(*field);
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
  std::u16string text(static_cast<std::size_t>(units), u'\0');
  Msg_LookupKey(key, text.data(), units);
  text.resize(std::char_traits<char16_t>::length(text.c_str()));
  return text;
}
