// The bar rest sheet: the number of bars of a multi-bar rest, created by the score editor. Its
// number field is read as the add-bars and key-signature sheets read theirs.
//
// Global records (bar_rest_dialog.cpp): `BarRestLastCount` (start 2) and the sheet's slot. Main task
// only.
#pragma once

#include <cstdint>
#include <string>

#include "dialogs/dialog_model.h"

extern int32_t BarRestLastCount;

// The sheets' number field: at most 7 units read.
inline constexpr std::size_t kSheetNumberUnits = 8;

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
