// The bar rest sheet's model and opener (bar_rest_dialog.h).
#include "dialogs/bar_rest_dialog.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "platform/system/system_services.h"
#include "score/commands/score_create_commands.h"
#include "score/commands/score_editor.h"
#include "score/score_object.h"

using host::ui::DialogField;
using host::ui::DialogFieldKind;
using host::ui::DialogForm;

// Asks for a bar count and has the score editor create a bar rest of that length. The text in
// `number` is the sheet's single state: both controls are built from it and write back to it. Load
// fills it before the form is built, and Apply parses it only after Validate has accepted it.
int32_t BarRestLastCount = 2;

namespace {
std::unique_ptr<BarRestDialogModel> g_BarRestDialogSlot;
}  // namespace

std::vector<DialogField> SheetNumberFields(const char* label, int widthChars, const std::string& number,
                                           int lowest, int highest) {
  DialogField field = host::ui::DialogField_Make("number", DialogFieldKind::Text, label, number);
  field.widthChars = widthChars;
  field.selectionStart = 0;
  field.selectionLength = static_cast<int>(number.size());
  // Only the stepper is clamped; the text stays as typed for Validate to judge. With 1..1023, an
  // empty field reads as 0 and shows 1, and "2000" shows 1023.
  const long shown = std::clamp<long>(Dialog_FieldNumber(number, kSheetNumberUnits), lowest, highest);
  DialogField stepper =
      host::ui::DialogField_Make("stepper", DialogFieldKind::Stepper, "", std::to_string(shown));
  stepper.lowest = lowest;
  stepper.highest = highest;
  return {field, stepper};
}

// Both controls share one string. OK takes Text fields but not Steppers, so a stepper value
// clamped from the text cannot replace what was typed.
bool TakeSheetNumber(const DialogField& field, std::string* number) {
  if (field.name == "number") {
    *number = field.value;
  } else if (field.name == "stepper") {
    *number = std::to_string(std::atol(field.value.c_str()));
  } else {
    return false;
  }
  return true;
}

void BarRestDialogModel::Load() {
  int staff = 0;
  const uint8_t* object = ScoreCaretObject(&staff);
  // A bar rest at the caret replaces the remembered count at once, even if the sheet is then
  // cancelled.
  if (object != nullptr && IsBarRest(object)) BarRestLastCount = BarRestCount(object);
  number = std::to_string(BarRestLastCount);
}

DialogForm BarRestDialogModel::Form() const {
  DialogForm form = Dialog_NewForm("BarRestDialog", "Multiple Bar Rest", host::ui::DialogMode::Sheet, 300);
  form.fields = SheetNumberFields("Number of bars", 6, number, 1, 1023);
  Dialog_AddOkCancel(form);
  return form;
}

void BarRestDialogModel::Take(const DialogField& field) { TakeSheetNumber(field, &number); }

bool BarRestDialogModel::Validate() {
  const long count = Dialog_FieldNumber(number, kSheetNumberUnits);
  if (count >= 1 && count <= 1023) return true;
  Sys_Beep();
  return false;
}

void BarRestDialogModel::Apply() {
  // Parsed with the same unit limit as in Validate, so the number used is the one checked.
  BarRestLastCount = static_cast<int32_t>(Dialog_FieldNumber(number, kSheetNumberUnits));
  CreateBarRest(BarRestLastCount);
}

void OpenBarRestDialog() { Dialog_RunModel(Dialog_NewInSlot(g_BarRestDialogSlot)); }

void TLResetBarRestDialogForTests() {
  g_BarRestDialogSlot.reset();
  BarRestLastCount = 2;
}
