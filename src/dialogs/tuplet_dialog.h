// The tuplet sheet: the tuplet number (optionally "count:ratio") and whether tuplets carry a
// bracket, handed to the score editor; its second button sets the bracket of every tuplet of
// the score at once and makes the choice the saved default.
//
// Global records (tuplet_dialog.cpp): `TupletNumber` (start 3), `TupletBracketFlag` (start 1; the
// shell sets it from the setting "Bracket tuplets" at start-up) and the sheet's slot. Main task
// only.
#pragma once

#include <cstdint>
#include <string>

#include "dialogs/dialog_model.h"
#include "dialogs/dialogs_globals.h"

// The button that applies the bracket choice to all tuplets.
inline constexpr const char* kTupletApplyToAll = "applyToAll";

// The field's text (cut to 7 units) read as "count" or "count:ratio" (ratio 0 when not given).
void TupletParse(const std::string& text, int* count, int* ratio);

// The sheet's model (`TupletDialogWindowController`).
class TupletDialogModel : public DialogModel {
 public:
  std::string tuplet;  // the number field's text
  bool bracket = true;

  void Load() override;
  host::ui::DialogForm Form() const override;
  void Take(const host::ui::DialogField& field) override;
  void Apply() override;
  // `applyToAll`: keeps the sheet open.
  bool Press(const std::string& button) override;
};

void OpenTupletDialog();
// The bracket choice that the sheet starts with and Command+2..9 apply.
void SetTupletBracketFlag(bool bracket);

void TLResetTupletDialogForTests();
