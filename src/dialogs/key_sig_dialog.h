// The key signature sheet: a number of sharps or flats, set in the score at the caret or, when
// the sheet was opened for the tracks, for every track of the song.
//
// Global records (key_sig_dialog.cpp): `KeySigCount` (start 1), `KeySigSharps` (start 0: flats),
// `KeySigMode` (0 the score, 1 the song's tracks; set by the opener's caller, back to 0 when the
// sheet ends) and the sheet's slot. Main task only.
#pragma once

#include <cstdint>
#include <string>

#include "dialogs/dialog_model.h"
#include "dialogs/dialogs_globals.h"

// The sheet's model (`KeySigDialogWindowController`).
class KeySigDialogModel : public DialogModel {
 public:
  bool sharp = false;  // the sharp radio on; else the flat radio
  std::string number;

  void Load() override;
  host::ui::DialogForm Form() const override;
  void Take(const host::ui::DialogField& field) override;
  // 0..7, else the sheet stays open without a sound.
  bool Validate() override;
  void Apply() override;
  void Cancel() override;
};

void OpenKeySigDialog();
// Runs the sheet with `KeySigMode` set to `mode` (1: the tracks, 0: the score).
void RunKeySigDialog(int32_t mode);

void TLResetKeySigDialogForTests();
