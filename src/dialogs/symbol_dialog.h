// The symbol picker: a score symbol chosen from a one-column list; OK (or a double click on a
// row) hands its code to the score editor, which inserts it at the caret or arms its placement.
//
// Global records (symbol_dialog.cpp): the sheet's slot. Main task only.
#pragma once

#include <array>

#include "dialogs/dialog_model.h"

// A row: its picture's name, its title and the code `ApplySymbolDialog` takes.
struct SymbolRow {
  const char* image;
  const char* title;
  int code;
};
inline constexpr std::array<SymbolRow, 9> kSymbolRows = {{
    {"segno", "Segno (D.S. al coda)", 225},
    {"coda", "Coda (To Coda)", 224},
    {"tremelo", "Tremolo", 211},
    {"mordentu", "Upper mordent", 212},
    {"mordentl", "Lower mordent", 213},
    {"turn", "Turn", 214},
    {"turni", "Inverted turn", 215},
    {"pedalon", "Pedal down", 208},
    {"pedaloff", "Pedal up", 209},
}};

// The sheet's model (`SymbolDialogWindowController`): opens on the first row.
class SymbolDialogModel : public DialogModel {
 public:
  int row = 0;  // -1: none selected

  void Load() override { row = 0; }
  host::ui::DialogForm Form() const override;
  void Take(const host::ui::DialogField& field) override;
  // With no row selected nothing happens and the sheet stays open.
  bool Validate() override { return row >= 0 && row < static_cast<int>(kSymbolRows.size()); }
  void Apply() override;
};

void OpenSymbolDialog();

void TLResetSymbolDialogForTests();
