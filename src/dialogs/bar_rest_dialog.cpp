// The bar rest sheet's model and opener (bar_rest_dialog.h).
#include "dialogs/bar_rest_dialog.h"

#include <memory>

#include "platform/system_services.h"
#include "score/score_create_commands.h"
#include "score/score_editor.h"
#include "score/score_object.h"

using host::ui::DialogField;
using host::ui::DialogFieldKind;
using host::ui::DialogForm;

int32_t BarRestLastCount = 2;

namespace {
std::unique_ptr<BarRestDialogModel> g_BarRestDialogSlot;
}  // namespace

void BarRestDialogModel::Load() {
  int staff = 0;
  const uint8_t* object = ScoreCaretObject(&staff);
  if (object != nullptr && IsBarRest(object)) BarRestLastCount = BarRestCount(object);
  number = std::to_string(BarRestLastCount);
}

DialogForm BarRestDialogModel::Form() const {
  DialogForm form = Dialog_NewForm("BarRestDialog", "Multiple Bar Rest", host::ui::DialogMode::Sheet, 300);
  DialogField field = host::ui::DialogField_Make("number", DialogFieldKind::Text, "Number of bars", number);
  field.widthChars = 6;
  form.fields = {field};
  Dialog_AddOkCancel(form);
  return form;
}

void BarRestDialogModel::Take(const DialogField& field) {
  if (field.name == "number") number = field.value;
}

bool BarRestDialogModel::Validate() {
  const long count = Dialog_FieldNumber(number, kSheetNumberUnits);
  if (count >= 1 && count <= 1023) return true;
  Sys_Beep();
  return false;
}

void BarRestDialogModel::Apply() {
  BarRestLastCount = static_cast<int32_t>(Dialog_FieldNumber(number, kSheetNumberUnits));
  CreateBarRest(BarRestLastCount);
}

void OpenBarRestDialog() { Dialog_RunModel(Dialog_NewInSlot(g_BarRestDialogSlot)); }

void TLResetBarRestDialogForTests() {
  g_BarRestDialogSlot.reset();
  BarRestLastCount = 2;
}
