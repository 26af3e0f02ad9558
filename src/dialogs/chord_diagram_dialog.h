// The chord sheet: whether a chord item of the score shows a chord symbol (root, chord type, bass)
// and whether it shows a six-string chord diagram (its frets and base fret, edited by clicks on
// the diagram's view). It edits the caret object's edited copy, committed back by the score
// editor.
//
// Global records (chord_diagram_dialog.cpp): `g_ChordGuitarFrame`, the frame the sheet's view
// draws and edits, and the sheet's slot. Main task only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dialogs/chord_diagram_view.h"
#include "dialogs/dialog_model.h"
#include "dialogs/dialogs_globals.h"

// The chord keys offered for the root and the bass (message keys "CHORDKEY_0".."CHORDKEY_16") and
// the chord types (message keys "CHORDTYPE_0".."CHORDTYPE_48").
inline constexpr int kChordKeyCount = 17;
inline constexpr int kChordTypeCount = 49;
// The diagram view's size in pixels, and the highest base fret (the chord item keeps 4 bits).
inline constexpr int kChordDiagramWidthPx = 180;
inline constexpr int kChordDiagramHeightPx = 144;
inline constexpr int kChordHighestBaseFret = 15;

// The sheet's model (`ChordDiagramDialogWindowController`): the chord symbol's flag and indices,
// the diagram's flag (its frame is `g_ChordGuitarFrame`), and whether the item was just placed
// (the sheet then offers no Cancel).
class ChordDiagramDialogModel : public DialogModel {
 public:
  bool showSymbol = false;
  int root = 0, type = 0, bass = 0;
  bool showDiagram = false;
  bool newItem = false;

  void Load() override;
  host::ui::DialogForm Form() const override;
  void Take(const host::ui::DialogField& field) override;
  void Apply() override;
  void DrawField(const host::ui::DialogForm& form, const std::string& fieldName, host::draw::Context& context,
                 int width, int height) override;
};

// Opens the sheet on the caret object's edited copy; its response (kDialogAccepted or
// kDialogCancelled).
int OpenChordDiagramDialog();

void TLResetChordDiagramDialogForTests();
