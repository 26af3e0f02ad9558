// The clef picker: one of 17 clefs from a one-column list and whether the following notes are
// rewritten; OK (or a double click on a row) hands the row to the score editor.
//
// Global records (clef_dialog.cpp): `ClefLastRow` (start 0) and the sheet's slot; the box edits
// the score's rewrite-notes option `g_RewriteNotes` (score/score_globals.h). Main task only.
#pragma once

#include <array>
#include <cstdint>

#include "dialogs/dialog_model.h"
#include "dialogs/dialogs_globals.h"

// A row: its picture's name, its title and the clef object's two bytes.
struct ClefRow {
  const char* image;
  const char* title;
  uint8_t first;
  uint8_t second;
};
inline constexpr std::array<ClefRow, 17> kClefPickerRows = {{
    {"clef_treble", "Treble", 9, 0},
    {"clef_alto", "Alto", 33, 0},
    {"clef_tenor", "Tenor", 41, 0},
    {"clef_bass", "Bass", 57, 0},
    {"clef_trebleup15", "Treble, two octaves up", 9, 4},
    {"clef_trebleup8", "Treble, octave up", 9, 2},
    {"clef_trebledown8", "Treble, octave down", 9, 1},
    {"clef_frenchtreble", "French violin", 1, 0},
    {"clef_soprano", "Soprano", 17, 0},
    {"clef_mezzosoprano", "Mezzo-soprano", 25, 0},
    {"clef_tenordown8", "Tenor, octave down", 41, 1},
    {"clef_bassup8", "Bass, octave up", 57, 2},
    {"clef_bassdown8", "Bass, octave down", 57, 1},
    {"clef_baritone", "Baritone", 49, 0},
    {"clef_tab6", "Tablature, six lines", 73, 0},
    {"clef_tab4", "Tablature, four lines", 65, 0},
    {"clef_percussion", "Percussion", 81, 0},
}};

// The sheet's model (`ClefDialogWindowController`).
class ClefDialogModel : public DialogModel {
 public:
  int row = 0;  // -1: none selected
  bool rewriteNotes = true;

  void Load() override;
  host::ui::DialogForm Form() const override;
  void Take(const host::ui::DialogField& field) override;
  // With no row selected nothing happens and the sheet stays open.
  bool Validate() override { return row >= 0 && row < static_cast<int>(kClefPickerRows.size()); }
  void Apply() override;
};

void OpenClefDialog();

void TLResetClefDialogForTests();
