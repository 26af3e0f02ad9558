// The fingering sheet: the five finger numbers of a fingering object of the score (the caret
// object's edited copy), committed back by the score editor.
//
// Global records (fingering_dialog.cpp): the sheet's slot. Main task only.
#pragma once

#include <array>
#include <cstdint>

#include "dialogs/dialog_model.h"

// The 4-bit value of finger n (0..4) of a fingering object: byte 2 + n / 2 (plus 1 from format
// version 3), even n in the low four bits, odd n in the high four.
int GetFingerNibble(const uint8_t* object, int n, int version);
// Stores the low four bits of `value` as finger n, leaving the other half of its byte.
void SetFingerNibble(uint8_t* object, int n, int value, int version);

// The sheet's model (`FingeringDialogWindowController`): `items` the selected item of each
// pop-up (f1: value - 1; f2..f5: the value).
class FingeringDialogModel : public DialogModel {
 public:
  std::array<int, 5> items = {};

  void Load() override;
  host::ui::DialogForm Form() const override;
  void Take(const host::ui::DialogField& field) override;
  void Apply() override;
};

// Opens the sheet on the caret object's edited copy; its response (kDialogAccepted or
// kDialogCancelled). On a new fingering not yet in the score its OK places it.
int OpenFingeringDialog();

void TLResetFingeringDialogForTests();
