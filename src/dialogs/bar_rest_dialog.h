// The bar rest sheet: the number of bars of a multi-bar rest, created by the score editor. Its
// number field is read as the add-bars and key-signature sheets read theirs.
//
// Global records (bar_rest_dialog.cpp): `BarRestLastCount` (start 2) and the sheet's slot. Main task
// only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dialogs/dialog_model.h"
#include "dialogs/dialogs_globals.h"

// The sheets' number field: at most 7 units read.
inline constexpr std::size_t kSheetNumberUnits = 8;

// The number-and-stepper pattern of this sheet, the add-bars sheet and the key-signature sheet:
// the text field "number" (labelled `label`, `widthChars` wide, its whole text selected) holding
// `number`, and beside it the stepper "stepper" over `lowest`..`highest`, showing the field's
// number kept within that range (so typing in the field moves the stepper with it).
std::vector<host::ui::DialogField> SheetNumberFields(const char* label, int widthChars,
                                                     const std::string& number, int lowest, int highest);
// Takes a change of either into `number`: the field's text as typed, or the stepper's value
// written with "%d". False for any other field.
bool TakeSheetNumber(const host::ui::DialogField& field, std::string* number);

// The sheet's model (`BarRestDialogWindowController`).
class BarRestDialogModel : public DialogModel {
 public:
  std::string number;

  void Load() override;
  host::ui::DialogForm Form() const override;
  void Take(const host::ui::DialogField& field) override;
  // 1..1023, else a beep and the sheet stays open.
  bool Validate() override;
  void Apply() override;
};

void OpenBarRestDialog();

void TLResetBarRestDialogForTests();
